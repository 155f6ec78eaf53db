/*
 * Maps ZEVO_REGION to a region letter (PAL in any case gives 'E', anything else or unset 'A') and
 * tests the console's letter.
 */
#include "platform/host_region.h"

#include <strings.h>

#include <cstdlib>

#include "platform/ee_kernel.h"

char platform_region_letter_from_environment()
{
    const char* region = std::getenv("ZEVO_REGION");
    return region != nullptr && strcasecmp(region, "PAL") == 0 ? 'E' : 'A';
}

int platform_console_is_pal() { return ee_host.region_letter == 'E' ? 1 : 0; }
