#include "frontend/cdvd.h"
#include "frontend/frontend.h"
#include "frontend/main_loop.h"

// The CD/DVD module hears of each cartridge loaded before its game starts.
void ui_main_loop() { ui_main_loop_run([] { cdvd_request_4(); }); }
