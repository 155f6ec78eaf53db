// The main loop with its recovery point, and the start and stop of a game.
#include "frontend/main_loop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cart.h"
#include "core/frame_ring.h"
#include "core/sched.h"
#include "frontend/card.h"
#include "frontend/console.h"
#include "frontend/frontend.h"
#include "frontend/menus.h"
#include "frontend/music.h"
#include "frontend/pads.h"
#include "frontend/video.h"
#include "sound/vkpcm.h"

uint32_t game_running = 0;

namespace {

constexpr char cd_prefix[] = "cdfs:";

// After an emulation error the game is gone without game_stop: what points at
// it must not reach the next game (ui_emulation_error has closed its SRAM
// file, so the changes since the last flush are lost; the output mode stays
// as it was).
void forget_failed_game()
{
    game_running = 0;
    ui_quick_slot_valid = 0;
    frame_ring_reset();
}

[[noreturn]] void run(void (*after_load)())
{
    ui_stop_music();
    ui_pcm_stop();
    ui_start_music();
    card_load_options();
    char path[256];
    for (;;) {
        std::strcpy(path, cd_prefix);
        ui_menu_active = 1;
        std::snprintf(path + sizeof cd_prefix - 1, sizeof path - (sizeof cd_prefix - 1), "%s", ui_main_menu());
        cart_load_file(path);
        if (after_load != nullptr)
            after_load();
        game_start();
        ui_menu_active = 0;
        while (game_running) {
            frame_pace();
            sched_run_frame();
            pad_ingame_input();
        }
        game_stop();
    }
}

} // namespace

int game_start()
{
    ui_stop_music();
    ui_pcm_start();
    if (cart_sram.length != 0)
        card_open_sram();
    if (frontend_options.sound_on)
        vkpcm_play();
    game_running = 1;
    return 1;
}

void game_stop()
{
    if (frontend_options.sound_on)
        vkpcm_pause();
    card_flush_sram();
    frame_ring_reset();
    card_sram_open = 0;
    ui_quick_slot_valid = 0;
    if (frontend_options.multimode_tv) {
        if (console_pal == 1)
            console_set_pal_mode();
        else
            console_set_ntsc_mode();
    }
    ui_pcm_stop();
    ui_start_music();
}

void ui_main_loop_run(void (*after_load)())
{
    if (!ui_display_ready) {
        // The console's start-up did not bring the display up: no screen can be shown.
        std::fprintf(stderr, "zevo: the console's display and fonts are not set up; nothing can be shown\n");
        std::exit(1);
    }
    ui_recovery_point_set = 1;
    for (;;) {
        try {
            run(after_load);
        } catch (const EmulationError&) {
            forget_failed_game();
        }
    }
}

int game_power_off()
{
    // The SRAM is written while its file is open: also while "Return to Main
    // Menu" closes the game, never after the game died.
    return card_flush_sram_at_power_off() ? 0 : 1;
}

void game_print_rom_info()
{
    const cart_info_t& c = cart_info;
    std::printf("\n\nNames:\t\t\"%s\" / \"%s\"\n", c.name_domestic, c.name_overseas);
    std::printf("Checksum:\t0x%X\n", c.checksum);
    std::printf("Region:\t\t%s\n", c.japan ? "Japan" : c.usa ? "USA" : c.europe ? "Europe" : "UNKNOWN");
    std::printf("Region 2:\t%s\n", c.country);
    std::printf("SRAM Active:\t%d\n\n", static_cast<int>(cart_sram.mapped));
}
