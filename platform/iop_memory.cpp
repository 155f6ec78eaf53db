/*
 * Keeps the IOP's RAM as one static array with a first-fit allocator. Blocks stay sorted by
 * address, each reserving its size rounded up to 64 bytes, and IOP addresses map to array offsets
 * from iop_memory_base. holder finds the block covering an address by binary search, which
 * iop_block_pointer and iop_block_span use to bound accesses by the size asked, not the reserve.
 */
#include "platform/iop_memory.h"

#include <algorithm>
#include <vector>

namespace {

struct iop_block {
    uint32_t address;
    uint32_t size;      // as asked
    uint32_t reserved;  // rounded up to 64
};

struct iop_memory_state_t {
    alignas(64) uint8_t ram[iop_memory_size];
    std::vector<iop_block> blocks;  // by rising address
};
iop_memory_state_t iop_memory;

// The block that holds address, or null.
const iop_block* holder(uint32_t address)
{
    const auto& v = iop_memory.blocks;
    auto it = std::upper_bound(v.begin(), v.end(), address,
                               [](uint32_t a, const iop_block& b) { return a < b.address; });
    if (it == v.begin())
        return nullptr;
    --it;
    // Unsigned difference: an address below the block start wraps high and fails. A block at
    // base+64 of size 10 holds base+64..base+73, not base+74, although 64 bytes are reserved.
    return address - it->address < it->size ? &*it : nullptr;
}

}  // namespace

uint32_t iop_alloc(uint32_t size)
{
    auto& v = iop_memory.blocks;
    // 64-bit so a size near 4 GiB cannot wrap to 0; 100 rounds to 128.
    const uint64_t rounded = (static_cast<uint64_t>(size) + 63) & ~uint64_t{63};
    if (size == 0 || rounded > iop_memory_size)
        return 0;
    uint64_t at = iop_memory_base;
    auto it = v.begin();
    for (; it != v.end(); ++it) {
        // First fit: the first gap between the previous block's reserve end and this block's start
        // that is large enough wins.
        if (it->address - at >= rounded)
            break;
        at = uint64_t{it->address} + it->reserved;
    }
    // Past the last block, the gap runs to the end of RAM.
    if (it == v.end() && iop_memory_base + uint64_t{iop_memory_size} - at < rounded)
        return 0;
    // Inserting before it keeps blocks sorted by address.
    v.insert(it, {static_cast<uint32_t>(at), size, static_cast<uint32_t>(rounded)});
    return static_cast<uint32_t>(at);
}

int iop_free(uint32_t address)
{
    auto& v = iop_memory.blocks;
    // Only a block's start address frees it; an address inside a block answers -1.
    const auto it = std::find_if(v.begin(), v.end(), [&](const iop_block& b) { return b.address == address; });
    if (it == v.end())
        return -1;
    v.erase(it);
    return 0;
}

uint8_t* iop_block_pointer(uint32_t address, uint32_t size)
{
    const iop_block* b = holder(address);
    // The span runs from address to the end of the asked size: 32 bytes into a 100-byte block
    // leaves 68.
    if (b == nullptr || size > b->size - (address - b->address))
        return nullptr;
    return iop_memory.ram + (address - iop_memory_base);
}

uint32_t iop_address_of(const void* pointer)
{
    const auto* p = static_cast<const uint8_t*>(pointer);
    if (p < iop_memory.ram || p >= iop_memory.ram + iop_memory_size)
        return 0;
    return iop_memory_base + static_cast<uint32_t>(p - iop_memory.ram);
}

uint32_t iop_block_span(uint32_t address)
{
    const iop_block* b = holder(address);
    return b != nullptr ? b->size - (address - b->address) : 0;
}

uint32_t iop_memory_used()
{
    uint32_t used = 0;
    for (const auto& b : iop_memory.blocks)
        used += b.reserved;
    return used;
}

// Forgets every block without clearing the bytes, and iop_alloc does not zero, so new blocks may
// hold old data.
void iop_memory_reset() { iop_memory.blocks.clear(); }
