// The first release's snapshot: the PAL flag and the overseas bit in a byte
// each.
#include "core/snapshot_visit.h"
#include "frontend/frontend.h"

namespace {

struct release1_format : snapshot_layout {
    template <class P> static void region(P& p)
    {
        p.template field<uint8_t>(pal, machine_pal);
        p.template field<uint8_t>(overseas, machine_overseas);
    }
    static uint32_t pal_timing() { return machine_pal; }
    static void sanitise_region()
    {
        machine_pal = snapshot_detail::flag(machine_pal);
        machine_overseas = snapshot_detail::flag(machine_overseas);
    }
};

} // namespace

int snapshot_save() { return snapshot_detail::snapshot_save_as<release1_format>(); }
int snapshot_load() { return snapshot_detail::snapshot_load_as<release1_format>(); }
