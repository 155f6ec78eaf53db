#include "core/log.h"

#include "frontend/frontend.h"

namespace {
unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }
}

int util_strcasecmp(const char* a, const char* b)
{
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa != 0 && lower(*pa) == lower(*pb)) {
        ++pa;
        ++pb;
    }
    return static_cast<int>(lower(*pa)) - static_cast<int>(lower(*pb));
}

void util_assert_failed(const char* file, int line, const char* expression)
{
    ui_emulation_error("assertion \"%s\" failed: file \"%s\", line %d\n", expression, file, line);
}
