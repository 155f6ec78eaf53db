// The console's video output mode (PAL 320x256 at 50 Hz or NTSC 320x240 at
// 60 Hz), the console's region, and the bring-up of the display path.
#pragma once

#include <cstdint>

struct console_video_mode_t {
    uint32_t refresh;  // frames per second: 50 or 60
    uint32_t width;    // 320
    uint32_t height;   // 256 or 240
    uint32_t ntsc;     // 1 for NTSC output
};
extern console_video_mode_t console_video_mode;

// The display position of each output mode, in 320-pixel-mode pixels and
// lines (the Options screen moves them).
struct console_screen_offsets_t {
    uint32_t pal_x = 80;
    uint32_t pal_y = 40;
    uint32_t ntsc_x = 80;
    uint32_t ntsc_y = 26;
};
extern console_screen_offsets_t console_screen_offsets;

// 3 for a PAL console (region letter 'E' in the boot ROM), else 2.
int console_region();
void console_set_pal_mode();
void console_set_ntsc_mode();
// With MultiMode TV on, the output mode of a game with PAL timing or not
// (and both frame buffers set up again); otherwise nothing.
void console_apply_output_for_game(bool pal);

// Makes the program's global data reachable from interrupt context; nothing
// to do on this host.
void console_restore_gp();

// The display part of console start-up, in its order: DMA and vector unit 0
// reset, the output
// mode of the console's region (returns console_region's answer; the caller
// sets the default region from it), the two frame buffers and the depth
// buffer, the vertical-blank handler, the menus' packet buffer, the frame
// ring and the fonts.  After it a headless run presents ring frames at each
// vertical blank.
int console_init_video();
