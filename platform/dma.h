// The EE DMA controller as far as the display path uses it: the common
// registers, the GIF channel (normal and source-chain mode) feeding the GS,
// and the VIF1 channel reading the GS back into memory.  A started transfer runs at the next poll point (dma_service), so the
// channel's busy bit can be seen until then.
#pragma once

#include <cstdint>

void dma_write32(uint32_t address, uint32_t value);
uint32_t dma_read32(uint32_t address);

// Runs the started transfers; true when there was one.
bool dma_service();
// True while a started transfer waits to run.
bool dma_pending();

void dma_power_on();

struct dma_stats_t {
    uint32_t gif_transfers;  // completed GIF transfers
    uint64_t gif_qwords;     // quadwords sent to the GIF
    uint32_t errors;         // transfers stopped by a bad tag or address
};
const dma_stats_t& dma_stats();
