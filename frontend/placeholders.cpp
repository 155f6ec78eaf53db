// Placeholders for front-end entry points that later work builds.  They do
// nothing observable.
#include <cstdio>
#include <cstdlib>

#include "frontend/frontend.h"
#include "frontend/music.h"
#include "platform/host_region.h"

int console_init()
{
    frontend_options.default_pal = static_cast<uint32_t>(platform_console_is_pal());
    ui_tune_index = 0;
    return 0;
}
// Until the menus exist there is nothing to run: the program ends quietly.
void ui_main_loop() { std::exit(0); }
void console_apply_game_video_mode() {}

// The cartridge list comes with console start-up.
#include "frontend/rom_list.h"
ui_rom_list_t ui_rom_list;
