// The console's own region, which the console reads from its boot ROM; here a
// host option: ZEVO_REGION=PAL or NTSC (the default).
#pragma once

// 1 when the console is a PAL one.
int platform_console_is_pal();
