// A flat 64 KB Z80 memory with its own page table, for the core's tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "z80/z80.h"

namespace z80_test {

struct flat_memory {
    static inline std::array<uint8_t, 0x10000> bytes{};
    static inline unsigned stores = 0; // number of store calls

    static uint8_t fetch(uint16_t a) { return bytes[a]; }
    static void store(uint16_t a, uint8_t v)
    {
        bytes[a] = v;
        ++stores;
    }
    static constexpr auto fetch_pages = [] {
        std::array<z80_fetch_fn, 256> t{};
        t.fill(fetch);
        return t;
    }();
    static constexpr auto store_pages = [] {
        std::array<z80_store_fn, 256> t{};
        t.fill(store);
        return t;
    }();

    // Clears memory, attaches it and resets the core.
    static void reset()
    {
        bytes.fill(0);
        stores = 0;
        z80_attach_memory(fetch_pages.data(), store_pages.data());
        z80_init(nullptr);
        z80_after_ei = 0;
    }
    static void load(uint16_t at, std::initializer_list<uint8_t> code)
    {
        for (uint8_t b : code)
            bytes[at++] = b;
    }
};

} // namespace z80_test
