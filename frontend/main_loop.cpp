// The main loop and the start and stop of a game.
#include "frontend/main_loop.h"

uint32_t game_running = 0;
