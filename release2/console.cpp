// The second release's console start-up: the default region as a region
// code, its own datafile, the first listing by the folder browser, module
// loads without a cache write-back, and the game's output mode from the
// region code.
#include "frontend/console.h"
#include "frontend/datafile.h"
#include "frontend/frontend.h"
#include "frontend/video.h"
#include "release2/browser.h"
#include "release2/release2.h"

void console_load_modules() { console_load_module_list(nullptr); }

int console_init()
{
    // A PAL console prefers Europe, any other the USA.
    region_default = console_start_display(datafile_shipped_zeros()) == 3 ? 3 : 2;
    console_start_services();
    ui_build_rom_list();
    ui_list_rom_dir(0);
    return 0;
}

void console_apply_game_video_mode() { console_apply_output_for_game((region_code & 1) != 0); }
