#include "platform/iop_memory.h"

#include <vector>

namespace {

struct iop_block {
    uint32_t address;
    uint32_t size;
};

struct iop_memory_state_t {
    alignas(64) uint8_t ram[iop_memory_size];
    uint32_t next = iop_memory_base;
    std::vector<iop_block> blocks;
};
iop_memory_state_t iop_memory;

}  // namespace

uint32_t iop_alloc(uint32_t size)
{
    auto& m = iop_memory;
    const uint64_t rounded = (static_cast<uint64_t>(size) + 63) & ~uint64_t{63};
    if (size == 0 || m.next - iop_memory_base + rounded > iop_memory_size)
        return 0;
    const uint32_t address = m.next;
    m.next += static_cast<uint32_t>(rounded);
    m.blocks.push_back({address, size});
    return address;
}

uint8_t* iop_block_pointer(uint32_t address, uint32_t size)
{
    for (const auto& b : iop_memory.blocks) {
        if (address >= b.address && size <= b.size && address - b.address <= b.size - size)
            return iop_memory.ram + (address - iop_memory_base);
    }
    return nullptr;
}

void iop_memory_reset()
{
    iop_memory.next = iop_memory_base;
    iop_memory.blocks.clear();
}
