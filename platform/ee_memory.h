// The EE's main memory as DMA sees it.  Everything handed to DMA (packet
// buffers, pictures, palettes) lives in this arena: it has 32-bit EE
// addresses that fit in DMA tags and channel registers.  Host pointers into
// it and EE addresses convert both ways.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t EE_RAM_BASE = 0x00100000; // first byte a program may use
inline constexpr uint32_t EE_RAM_SIZE = 32u << 20;  // 32 MB of main memory
inline constexpr uint32_t EE_RAM_END = EE_RAM_SIZE;

// Allocates size bytes at an alignment (a power of two, at least 16) from the
// arena; nullptr when it is exhausted.  The memory is zeroed.
void* ee_alloc(std::size_t size, std::size_t alignment = 64);
// Returns a block of ee_alloc to the arena (nullptr is ignored).
void ee_free(void* block);

// The EE address of a host pointer into the arena; 0 for a pointer outside it.
uint32_t ee_addr(const void* p);
// The host pointer of an EE address range; nullptr when [address,
// address + length) is not main memory.  Bit 31 (the cached segment) is
// ignored, as the DMA ignores it.
uint8_t* ee_ptr(uint32_t address, uint32_t length = 1);

template <typename T> T* ee_new_array(std::size_t count, std::size_t alignment = 64)
{
    return static_cast<T*>(ee_alloc(count * sizeof(T), alignment));
}
