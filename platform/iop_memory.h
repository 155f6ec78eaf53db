// The I/O processor's memory in the stand-in: 2 MB addressed by 32-bit IOP
// addresses.  IOP modules allocate blocks from it; SIF DMA writes only inside
// an allocated block.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t iop_memory_base = 0x00100000;  // first IOP address handed out
inline constexpr uint32_t iop_memory_size = 0x00200000;

// A block of at least size bytes, 64-byte aligned; 0 when the memory is used up.
uint32_t iop_alloc(uint32_t size);
// Host pointer of [address, address + size) when it lies inside one allocated
// block, else nullptr.
uint8_t* iop_block_pointer(uint32_t address, uint32_t size);
// Forgets every block (a reboot of the IOP).
void iop_memory_reset();
