// Placeholders for front-end entry points that later work builds.  They do
// nothing observable.
#include <cstdio>
#include <cstdlib>

#include "frontend/frontend.h"
#include "frontend/music.h"
#include "platform/host_region.h"

// Start-up values: region AUTO, frame counter and sound on, line renderer;
// console_init sets the default region from the console's region.
frontend_options_t frontend_options;
uint32_t machine_pal = 0;
pad_state_t pad_state;
uint32_t ui_menu_active = 0;

int console_init()
{
    frontend_options.default_pal = static_cast<uint32_t>(platform_console_is_pal());
    ui_tune_index = 0;
    return 0;
}
// Until the menus exist there is nothing to run: the program ends quietly.
void ui_main_loop() { std::exit(0); }
void console_apply_game_video_mode() {}

// Until the memory card arrives: no card in the slot, nothing saved.
#include "frontend/card.h"
#include "frontend/rom_list.h"
#include "platform/memcard.h"
void card_save_options() {}
int mcGetInfo(int, int, int*, int*, int*) { return MC_NO_CARD; }
int mcGetDir(int, int, const char*, unsigned, int, mc_dir_entry*) { return MC_NO_CARD; }
int mcDelete(int, int, const char*) { return MC_NO_CARD; }
// The cartridge list comes with console start-up.
ui_rom_list_t ui_rom_list;
