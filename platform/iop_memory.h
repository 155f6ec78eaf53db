// The I/O processor's memory in the stand-in: 2 MB addressed by 32-bit IOP
// addresses.  IOP modules allocate blocks from it and give them back; SIF DMA
// writes only inside an allocated block.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t iop_memory_base = 0x00100000;  // first IOP address handed out
inline constexpr uint32_t iop_memory_size = 0x00200000;

// A block of at least size bytes, 64-byte aligned, taken from the lowest free
// range that holds it; 0 when no free range is large enough.
uint32_t iop_alloc(uint32_t size);
// Gives back the block that starts at address: 0, or -1 when no block starts
// there (nothing changes then).
int iop_free(uint32_t address);
// Host pointer of [address, address + size) when it lies inside one allocated
// block, else nullptr.
uint8_t* iop_block_pointer(uint32_t address, uint32_t size);
// The IOP address of a host pointer into IOP memory, 0 for any other pointer.
uint32_t iop_address_of(const void* pointer);
// The bytes from address to the end of the allocated block that holds it;
// 0 when no block holds it.
uint32_t iop_block_span(uint32_t address);
// Bytes in allocated blocks (rounded to 64 each).
uint32_t iop_memory_used();
// Forgets every block (a reboot of the IOP).
void iop_memory_reset();
