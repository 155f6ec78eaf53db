// The main loop: the main menu and one game, for ever.
#pragma once

#include <cstdint>

// 1 while a game runs: set when a game starts, cleared by the in-game menu's
// "Return to Main Menu".
extern uint32_t game_running;
