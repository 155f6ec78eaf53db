#include "platform/host_region.h"

#include <strings.h>

#include <cstdlib>

int platform_console_is_pal()
{
    const char* region = std::getenv("ZEVO_REGION");
    return region != nullptr && strcasecmp(region, "PAL") == 0 ? 1 : 0;
}
