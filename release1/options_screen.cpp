// The first release's Options screen: the region as PAL, NTSC or AUTO, and
// the default region as PAL or NTSC.
#include "frontend/frontend.h"
#include "frontend/menus.h"

namespace {

const char* region_text()
{
    if (frontend_options.region_auto)
        return "Region: AUTO";
    return machine_pal ? "Region: PAL" : "Region: NTSC";
}

const char* default_text()
{
    return frontend_options.default_pal ? "Default Region: PAL" : "Default Region: NTSC";
}

// PAL -> NTSC -> AUTO -> PAL.
void step_region()
{
    if (frontend_options.region_auto) {
        frontend_options.region_auto = 0;
        machine_pal = 1;
    } else if (machine_pal) {
        machine_pal = 0;
    } else {
        frontend_options.region_auto = 1;
    }
}

void step_default() { frontend_options.default_pal ^= 1; }

constexpr ui_options_regions regions = {region_text, default_text, step_region, step_default};

} // namespace

void ui_options_screen() { ui_options_run(regions); }
