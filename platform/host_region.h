// The console's own region, which the console reads from its boot ROM (the
// region letter, ee_host.region_letter).  One host setting feeds it: the
// environment's ZEVO_REGION=PAL or NTSC (the default) gives its start-up
// value, and the display's --pal / --ntsc options replace it.
#pragma once

// The boot ROM's region letter that ZEVO_REGION asks for: 'E' (a European,
// PAL console) for PAL, else 'A'.
char platform_region_letter_from_environment();

// 1 when the console is a PAL one (its region letter is 'E').
int platform_console_is_pal();
