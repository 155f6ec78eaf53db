#include "platform/iop_memory.h"

#include <algorithm>
#include <vector>

namespace {

struct iop_block {
    uint32_t address;
    uint32_t size;
};

uint64_t rounded(uint32_t size) { return (uint64_t{size} + 63) & ~uint64_t{63}; }

struct iop_memory_state_t {
    alignas(64) uint8_t ram[iop_memory_size];
    std::vector<iop_block> blocks;  // sorted by address
};
iop_memory_state_t iop_memory;

}  // namespace

uint32_t iop_alloc(uint32_t size)
{
    if (size == 0)
        return 0;
    auto& blocks = iop_memory.blocks;
    const uint64_t need = rounded(size);
    uint64_t at = iop_memory_base;
    auto it = blocks.begin();
    for (; it != blocks.end(); ++it) {
        if (it->address - at >= need)
            break;
        at = it->address + rounded(it->size);
    }
    if (it == blocks.end() && at + need > uint64_t{iop_memory_base} + iop_memory_size)
        return 0;
    const auto address = static_cast<uint32_t>(at);
    blocks.insert(it, {address, size});
    return address;
}

int iop_free(uint32_t address)
{
    auto& blocks = iop_memory.blocks;
    const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const iop_block& b) { return b.address == address; });
    if (it == blocks.end())
        return -1;
    blocks.erase(it);
    return 0;
}

uint8_t* iop_block_pointer(uint32_t address, uint32_t size)
{
    for (const auto& b : iop_memory.blocks) {
        if (address >= b.address && size <= b.size && address - b.address <= b.size - size)
            return iop_memory.ram + (address - iop_memory_base);
    }
    return nullptr;
}

uint32_t iop_address_of(const void* pointer)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    if (p < iop_memory.ram || p >= iop_memory.ram + iop_memory_size)
        return 0;
    return iop_memory_base + static_cast<uint32_t>(p - iop_memory.ram);
}

uint32_t iop_memory_used()
{
    uint64_t used = 0;
    for (const auto& b : iop_memory.blocks)
        used += rounded(b.size);
    return static_cast<uint32_t>(used);
}

void iop_memory_reset() { iop_memory.blocks.clear(); }
