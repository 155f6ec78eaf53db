// Deferred fills of the GS stand-in, surface by surface: writing a surface's
// fills, settling those that lie in a range of local memory, and choosing the
// surface whose fills a primitive defers.
#include "platform/gs/deferred.h"

namespace gs_internal {

namespace {

// The bytes a surface's fills may cover.
uint64_t pending_end(const pending_surface_t& s)
{
    return s.base + uint64_t(s.last + 1) * s.width * s.bytes;
}

} // namespace

// Writes a surface's fills; the surface keeps its place.
void settle(pending_surface_t& s)
{
    for (int32_t y = s.first; y <= s.last; ++y)
        settle_row(s, y);
    s.first = static_cast<int32_t>(PENDING_ROWS);
    s.last = -1;
}

// Settles the fills that may lie in bytes [lo, hi) of local memory.
void settle_range(uint64_t lo, uint64_t hi)
{
    if (!synth.pending_any)
        return;
    if (hi > GS_LOCAL_MEMORY_SIZE) { // addresses wrap around
        settle_all();
        return;
    }
    bool any = false;
    for (pending_surface_t& s : synth.pending) {
        if (s.last >= s.first && s.base < hi && lo < pending_end(s))
            settle(s);
        any = any || s.last >= s.first;
    }
    synth.pending_any = any;
}

// The surface whose fills a fast primitive defers, for rows below rows_end:
// fills of any other surface in those bytes are settled first.  keep is a
// surface the same primitive already claimed.
pending_surface_t* claim(uint32_t base, uint32_t width, uint32_t bytes, uint32_t rows_end, const pending_surface_t* keep)
{
    const uint64_t end = base + uint64_t{rows_end} * width * bytes;
    pending_surface_t* match = nullptr;
    for (pending_surface_t& s : synth.pending) {
        if (s.bytes == bytes && s.base == base && s.width == width)
            match = &s;
        else if (s.last >= s.first && s.base < end && base < pending_end(s))
            settle(s);
    }
    if (match)
        return match;
    pending_surface_t* slot = nullptr;
    for (pending_surface_t& s : synth.pending)
        if (&s != keep && (!slot || s.last < s.first))
            slot = &s;
    settle(*slot);
    slot->base = base;
    slot->width = width;
    slot->bytes = bytes;
    return slot;
}

} // namespace gs_internal
