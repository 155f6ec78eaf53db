// The first release's credits: 105 lines.
#include "frontend/datafile.h"
#include "frontend/menus.h"

void ui_draw_credits_text() { ui_draw_text_lines(ui_main_menu_state.credits, ui_credits_text, UI_CREDITS_LINES); }
