// The error screens: a "Zevo Error" box over the menu background, with the
// message and, unless fatal, a prompt; the box waits for START on the pad in
// port 0, a fatal one stays on screen for good.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "frontend/card.h"
#include "frontend/datafile.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/screen.h"
#include "frontend/text.h"
#include "platform/ee_kernel.h"
#include "platform/pad.h"
#include "sound/vkpcm.h"

uint32_t ui_display_ready = 0;
uint32_t ui_recovery_point_set = 0;

namespace {

constexpr uint32_t MESSAGE_SIZE = 4096;

struct ui_error_state_t {
    char message[MESSAGE_SIZE]; // ui_emulation_error's, cut at 4095 characters
};
ui_error_state_t ui_error;

constexpr const char* prompt_continue = "Press START to continue";
constexpr const char* prompt_main_menu = "Press START to return to the main menu";

// One frame of the box, presented at the next vertical blank.
void draw_box(const char* message, const char* prompt)
{
    gif_packet_buffer* b = &ui_packet_buffer;
    if (ui_background.loaded)
        ui_draw_background();
    gfx_draw_rect(b, ui_px(20), ui_px(100), ui_px(300), ui_px(116), 2, ui_colour::bar);
    gfx_draw_rect(b, ui_px(20), ui_px(116), ui_px(300), ui_px(176), 2, ui_colour::body);
    text_draw_centred(b, &text_font_big, ui_px(20), ui_px(300), ui_px(102), 3, ui_colour::picture, "Zevo Error");
    text_draw_centred(b, &text_font_small, ui_px(20), ui_px(300), ui_px(129), 3, ui_colour::item, "%s", message);
    if (prompt)
        text_draw_centred(b, &text_font_small, ui_px(20), ui_px(300), ui_px(155), 3, ui_colour::item, "%s", prompt);
    ui_present();
}

bool start_pressed()
{
    if (padGetState(0, 0) != PAD_STATE_STABLE)
        return false;
    unsigned char report[PAD_REPORT_SIZE];
    padRead(0, 0, report);
    return (report[2] & 0x08) == 0; // active low
}

// Shows the box until START is pressed; without a prompt, for good (the pads
// are not read).
void show_box(const char* message, const char* prompt)
{
    ee_host_note_box(message);
    ui_menu_active = 1;
    ui_upload_menu_pictures();
    for (;;) {
        draw_box(message, prompt);
        if (prompt && start_pressed())
            return;
    }
}

} // namespace

void ui_show_error(const char* message, int fatal)
{
    if (!ui_display_ready) {
        // No display to draw on: the message goes to the host's terminal.
        std::fprintf(stderr, "Zevo Error: %s\n", message);
        if (fatal)
            std::exit(1);
        return;
    }
    show_box(message, fatal ? nullptr : prompt_continue);
    ui_menu_active = 0;
}

void ui_emulation_error(const char* fmt, ...)
{
    // The game is dead: its SRAM is not written back, neither on the way back
    // to the main menu nor when the console is switched off meanwhile.
    card_sram_open = 0;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(ui_error.message, sizeof ui_error.message, fmt, ap);
    va_end(ap);
    if (ui_display_ready) {
        // Before the main loop has its recovery point there is nothing to go
        // back to: the box is fatal.
        show_box(ui_error.message, ui_recovery_point_set ? prompt_main_menu : nullptr);
        if (frontend_options.sound_on)
            vkpcm_pause();
        ui_menu_active = 0;
    }
    throw EmulationError(ui_error.message);
}
