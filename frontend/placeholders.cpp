// Placeholders for front-end entry points that later work builds.  They do
// nothing observable.
#include <cstdlib>

#include "frontend/console.h"
#include "frontend/frontend.h"
#include "frontend/music.h"
#include "frontend/pads.h"
#include "frontend/video.h"

// Until the menus exist there is nothing to run: the program ends quietly.
void ui_main_loop() { std::exit(0); }
