// The I/O processor's memory in the stand-in: 2 MB addressed by 32-bit IOP
// addresses.  IOP modules allocate blocks from it and free them again; SIF DMA
// writes only inside an allocated block.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t iop_memory_base = 0x00100000;  // first IOP address handed out
inline constexpr uint32_t iop_memory_size = 0x00200000;

// A block of at least size bytes, 64-byte aligned, taken from the lowest gap
// that holds it; 0 when no gap is large enough.
uint32_t iop_alloc(uint32_t size);
// Returns the block that starts at address to the free memory: 0, or -1 when
// no block starts there.
int iop_free(uint32_t address);
// Host pointer of [address, address + size) when it lies inside one allocated
// block, else nullptr.
uint8_t* iop_block_pointer(uint32_t address, uint32_t size);
// The IOP address of a host pointer into IOP memory, 0 for any other pointer.
uint32_t iop_address_of(const void* pointer);
// Bytes held by allocated blocks (each rounded up to 64).
uint32_t iop_memory_used();
// Forgets every block (a reboot of the IOP).
void iop_memory_reset();
