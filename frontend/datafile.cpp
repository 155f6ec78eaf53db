#include "frontend/datafile.h"

ui_background_t ui_background = {nullptr, 0};
