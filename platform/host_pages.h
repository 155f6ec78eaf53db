// Zeroed memory straight from the host's virtual memory: an anonymous
// mapping, so that pages the program never touches cost neither time nor
// resident memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct host_pages_unmap {
    std::size_t size;
    void operator()(uint8_t* p) const;
};
using host_pages = std::unique_ptr<uint8_t[], host_pages_unmap>;

// size bytes of zeroed, page-aligned memory; throws std::bad_alloc when the
// host has none left.
host_pages host_pages_zeroed(std::size_t size);
