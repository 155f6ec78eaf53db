// The second release's snapshot: the region code in one byte.  A record
// from outside may hold any byte there; only its two region bits are kept.
#include "core/snapshot_visit.h"
#include "release2/card_files.h"
#include "release2/release2.h"

namespace {

struct release2_format : snapshot_layout_release2 {
    template <class P> static void region(P& p) { p.template field<uint8_t>(region_byte, region_code); }
    static uint32_t pal_timing() { return region_code & 1; }
    static void sanitise_region() { region_code &= 3; }
};

} // namespace

int snapshot_save() { return snapshot_detail::snapshot_save_as<release2_format>(); }
int snapshot_load() { return snapshot_detail::snapshot_load_as<release2_format>(); }
