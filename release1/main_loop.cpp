// The first release's main loop: nothing to tell the CD/DVD module before a game.
#include "frontend/frontend.h"
#include "frontend/main_loop.h"

void ui_main_loop() { ui_main_loop_run(nullptr); }
