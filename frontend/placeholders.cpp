// Placeholders for front-end entry points that later work builds.  They do
// nothing observable.
#include "frontend/frontend.h"

frontend_options_t frontend_options;
uint32_t machine_pal = 0;
pad_state_t pad_state;
uint32_t ui_menu_active = 0;

int console_init() { return 0; }
void ui_main_loop()
{
    for (;;) {
    }
}
void frame_render_line(int32_t) {}
void frame_finish() {}
void console_apply_game_video_mode() {}
