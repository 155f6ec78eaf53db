// Placeholders for front-end entry points that later work builds.  They do
// nothing observable.
#include "frontend/console.h"
#include "frontend/frontend.h"
#include "frontend/music.h"
#include "frontend/video.h"

// The default region until the console's start-up can load the IOP's modules.
int console_init()
{
    ui_menu_active = 1; // a front-end screen owns the display from power-on
    console_pal = console_region() == 3 ? 1 : 0;
    frontend_options.default_pal = console_pal;
    ui_tune_index = 0;
    return 0;
}
