/*
 * Checks that ZEVO_REGION chooses the console region. "PAL" in any letter case gives the boot ROM
 * letter 'E', PAL mode and console_region 3. Unset, "NTSC", empty or any other text gives 'A' and
 * 2. The region letter and the variable are restored afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "platform/host_region.h"

TEST(HostRegion, ConsoleRegionFromTheEnvironment)
{
    struct Case { const char* value; int pal; };
    // "PALX" shows that the whole value must match, not just a prefix.
    const Case cases[] = {{nullptr, 0}, {"PAL", 1}, {"pal", 1}, {"NTSC", 0}, {"", 0}, {"PALX", 0}};
    const char letter = ee_host.region_letter;
    const char* saved = std::getenv("ZEVO_REGION");
    // setenv may invalidate the pointer getenv returned, so the value is copied before the loop
    // changes the variable.
    const std::string kept = saved != nullptr ? saved : "";
    for (const auto& c : cases) {
        if (c.value == nullptr)
            unsetenv("ZEVO_REGION");
        else
            setenv("ZEVO_REGION", c.value, 1);
        // The environment gives the boot ROM's region letter, which is the
        // one console region setting.
        ee_host.region_letter = platform_region_letter_from_environment();
        EXPECT_EQ(ee_host.region_letter, c.pal ? 'E' : 'A') << (c.value ? c.value : "(unset)");
        EXPECT_EQ(platform_console_is_pal(), c.pal) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(console_region(), c.pal ? 3 : 2);
    }
    ee_host.region_letter = letter;
    if (saved != nullptr)
        setenv("ZEVO_REGION", kept.c_str(), 1);
    else
        unsetenv("ZEVO_REGION");
}
