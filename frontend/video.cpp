/*
 * Switches the console's output between PAL 320x256 at 50 Hz and NTSC 320x240 at 60 Hz, keeping
 * console_video_mode and the sound's refresh rate in step with the GS mode. console_init_video
 * picks the mode from the boot ROM's region letter, then sets up the buffers, vertical-blank
 * handler, menu packet buffer, frame ring and fonts. console_apply_output_for_game switches the
 * mode later, and only with MultiMode TV on.
 */
#include "frontend/video.h"

#include "core/frame_ring.h"
#include "frontend/console.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/text.h"
#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/gs_regs.h"
#include "sound/sound.h"

// NTSC at 60 Hz until one of the set-mode functions runs.
console_video_mode_t console_video_mode = {60, 320, 240, 1};
console_screen_offsets_t console_screen_offsets;

int console_region() { return ee_read8(BOOT_ROM_REGION) == 'E' ? 3 : 2; }

void console_set_pal_mode()
{
    gfx_set_video_mode(3, 0);
    console_video_mode.refresh = 50;
    console_video_mode.width = 320;
    console_video_mode.height = 256;
    console_video_mode.ntsc = 0;
    sound_set_console_refresh(console_video_mode.refresh); // read by the next sound_init
    gfx_set_display(console_screen_offsets.pal_x, console_screen_offsets.pal_y, 320, 256);
}

void console_set_ntsc_mode()
{
    gfx_set_video_mode(2, 0);
    console_video_mode.height = 240;
    console_video_mode.width = 320;
    console_video_mode.ntsc = 1;
    console_video_mode.refresh = 60;
    sound_set_console_refresh(console_video_mode.refresh);
    gfx_set_display(console_screen_offsets.ntsc_x, console_screen_offsets.ntsc_y, 320, 240);
}

void console_apply_output_for_game(bool pal)
{
    if (!frontend_options.multimode_tv)
        return;
    if (pal)
        console_set_pal_mode();
    else
        console_set_ntsc_mode();
    // The mode change resets the GS: both frame buffers need their drawing
    // environment again.
    gfx_draw_to_buffer(1);
    gfx_draw_to_buffer(0);
    // Shows buffer 1 once both drawing environments are set.
    gfx_show_buffer(1);
}

void console_restore_gp() {}

int console_init_video()
{
    gfx_dma_reset();
    console_vu0_reset();
    const int region = console_region();
    if (region == 3)
        console_set_pal_mode();
    else
        console_set_ntsc_mode();
    // Sized for 256 lines, PAL's height, so the same buffers serve either mode.
    gfx_setup_buffers(320, 256, GS_FRAME0, GS_FRAME1, gs::PSMCT32, GS_DEPTH, gs::PSMZ16S);
    gfx_install_vblank_handler();
    // Static, so a second call reuses the 256 KB block instead of allocating another.
    static void* ui_block = nullptr;
    if (!ui_block)
        ui_block = ee_alloc(262144, 16);
    gfx_packet_init(&ui_packet_buffer, ui_block, 262144);
    frame_ring_init();
    text_init_fonts();
    return region;
}
