#include "frontend/datafile.h"

ui_background_t ui_background = {nullptr, 0};
char ui_scroller_text[ui_scroller_capacity];
char ui_credits_text[ui_credits_capacity];
char ui_disclaimer_text[ui_disclaimer_capacity];
