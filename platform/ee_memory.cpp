/*
 * Keeps the EE arena as one zeroed host block indexed by EE address, so an address is just an
 * offset from its base. ee_alloc carves blocks from a first-fit free list and ee_free returns and
 * merges them, while ee_addr and ee_ptr convert between host pointers and addresses. The arena is
 * created by the first of these calls; the bytes below EE_RAM_BASE are never handed out.
 */
#include "platform/ee_memory.h"

#include <cstring>
#include <map>

#include "platform/host_pages.h"

namespace {

// First-fit allocator over the arena.  Allocation happens at start-up and
// when pictures are loaded, never on a per-frame path.
struct ee_memory_t {
    host_pages bytes;
    // ee_free merges neighbouring free blocks, and the map is ordered by offset, so the first
    // block that fits is the lowest one.
    std::map<uint32_t, uint32_t> free_blocks; // offset -> length
    std::map<uint32_t, uint32_t> used_blocks; // offset -> length
};
ee_memory_t ee_memory;

uint8_t* arena()
{
    if (!ee_memory.bytes) {
        // Pages the program never touches cost nothing.
        ee_memory.bytes = host_pages_zeroed(EE_RAM_END);
        // The free list starts as one block from EE_RAM_BASE, so no block gets address 0, which
        // ee_addr returns for "outside".
        ee_memory.free_blocks[EE_RAM_BASE] = EE_RAM_END - EE_RAM_BASE;
    }
    return ee_memory.bytes.get();
}

} // namespace

void* ee_alloc(std::size_t size, std::size_t alignment)
{
    uint8_t* base = arena();
    // The size limit also keeps the rounding below from overflowing the 32-bit cast.
    if (alignment < 16 || (alignment & (alignment - 1)) || size == 0 || size > EE_RAM_END)
        return nullptr;
    // Rounds up to 16 bytes: a size of 20 takes 32.
    const uint32_t length = static_cast<uint32_t>((size + 15) & ~std::size_t{15});
    for (auto it = ee_memory.free_blocks.begin(); it != ee_memory.free_blocks.end(); ++it) {
        const uint32_t start = it->first, end = it->first + it->second;
        // A block at 0x100010 with alignment 64 is used from 0x100040.
        const uint32_t aligned = static_cast<uint32_t>((start + alignment - 1) & ~(alignment - 1));
        // The first test keeps end - aligned from wrapping.
        if (aligned >= end || end - aligned < length)
            continue;
        ee_memory.free_blocks.erase(it);
        // The unused head and tail of the block stay free.
        if (aligned > start)
            ee_memory.free_blocks[start] = aligned - start;
        if (aligned + length < end)
            ee_memory.free_blocks[aligned + length] = end - (aligned + length);
        ee_memory.used_blocks[aligned] = length;
        // Zeroed on every allocation, because freed blocks keep their old bytes.
        std::memset(base + aligned, 0, length);
        return base + aligned;
    }
    return nullptr;
}

void ee_free(void* block)
{
    if (!block)
        return;
    const uint32_t offset = ee_addr(block);
    const auto used = ee_memory.used_blocks.find(offset);
    // Pointers that are not the start of a used block are ignored.
    if (used == ee_memory.used_blocks.end())
        return;
    uint32_t start = offset, length = used->second;
    ee_memory.used_blocks.erase(used);
    // Merge with the free neighbours on both sides.
    auto next = ee_memory.free_blocks.lower_bound(start);
    if (next != ee_memory.free_blocks.end() && next->first == start + length) {
        length += next->second;
        next = ee_memory.free_blocks.erase(next);
    }
    if (next != ee_memory.free_blocks.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            length += prev->second;
            ee_memory.free_blocks.erase(prev);
        }
    }
    ee_memory.free_blocks[start] = length;
}

uint32_t ee_addr(const void* p)
{
    const auto* byte = static_cast<const uint8_t*>(p);
    const uint8_t* base = arena();
    if (byte < base + EE_RAM_BASE || byte >= base + EE_RAM_END)
        return 0;
    return static_cast<uint32_t>(byte - base);
}

uint8_t* ee_ptr(uint32_t address, uint32_t length)
{
    address &= 0x7FFFFFFF;
    // The length is compared by subtraction so that address + length cannot wrap.
    if (address < EE_RAM_BASE || address >= EE_RAM_END || length > EE_RAM_END - address)
        return nullptr;
    return arena() + address;
}
