/*
 * Sets the game's output from whether machine_pal is exactly 1.
 */
#include "frontend/frontend.h"
#include "frontend/video.h"

void console_apply_game_video_mode() { console_apply_output_for_game(machine_pal == 1); }
