// The first release's console start-up: the default region as the PAL flag,
// its own datafile, the flat ROM listing, a write-back of the data cache
// after each module load, and the game's output mode from the PAL flag.
#include "frontend/console.h"
#include "frontend/datafile.h"
#include "frontend/frontend.h"
#include "frontend/rom_list.h"
#include "frontend/video.h"

// Each module load is followed by a write-back of the data cache.
void console_load_modules() { console_load_module_list(console_flush_cache); }

int console_init()
{
    console_start_display(datafile_shipped_zeros());
    frontend_options.default_pal = console_pal;
    console_start_services();
    ui_build_rom_list();
    return 0;
}

void console_apply_game_video_mode() { console_apply_output_for_game(machine_pal == 1); }
