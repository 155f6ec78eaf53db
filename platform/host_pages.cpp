/*
 * Hands out zeroed memory from an anonymous private mapping whose deleter unmaps the size it was
 * mapped with.
 */
#include "platform/host_pages.h"

#include <sys/mman.h>

#include <new>

void host_pages_unmap::operator()(uint8_t* p) const { munmap(p, size); }

host_pages host_pages_zeroed(std::size_t size)
{
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return host_pages(static_cast<uint8_t*>(p), host_pages_unmap{size});
}
