#include <cstdarg>
#include <cstdio>

#include "frontend/frontend.h"

void ui_emulation_error(const char* fmt, ...)
{
    char message[4096];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(message, sizeof message, fmt, ap);
    va_end(ap);
    throw EmulationError(message);
}
