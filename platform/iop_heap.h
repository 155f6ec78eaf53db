// The EE's client of the IOP heap: blocks of IOP memory that the EE asks for,
// fills by SIF DMA and gives back.  It shares the IOP's one allocator with the
// modules' own allocations, so every block given back can be handed out again.
#pragma once

#include <cstdint>

// 0 once the SIF RPC layer is up, -1 before SifInitRpc.
int SifInitIopHeap();
// IOP address of a new block of size bytes (64-byte aligned); 0 when the heap
// client is not set up, size is below 1 or the IOP memory has no room.
uint32_t SifAllocIopHeap(int size);
// Gives back the block at address: 0, or negative when no block starts there.
int SifFreeIopHeap(uint32_t address);
