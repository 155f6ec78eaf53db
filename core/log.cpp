/*
 * Sends formatted messages to a sink chosen by the caller, filtered by a channel bit mask. The
 * channel comes from the calling source's path. It also has helpers to parse channel lists,
 * compare strings without case and report failed assertions.
 */
#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "frontend/frontend.h"

log_state_t log_state;

namespace {

unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// The channel of each module's sources, by the end of the path before the
// file name's extension; the first match wins.
struct channel_source {
    const char* path;
    log_channel channel;
};
constexpr channel_source channel_sources[] = {
    {"vdp/", LOG_VDP},          {"m68k/", LOG_68K},        {"z80/", LOG_Z80},
    {"sound/", LOG_SOUND},      {"core/cpu68k", LOG_68K},  {"core/reg68k", LOG_68K},
    {"core/mem68k", LOG_MEM},   {"core/memz80", LOG_Z80},  {"core/io", LOG_IO},
    {"core/cart", LOG_CART},
};

} // namespace

log_channel log_channel_of(const char* file)
{
    const std::string_view path = file;
    for (const channel_source& s : channel_sources) {
        // Takes the last occurrence. For "src/core/io.cpp", "core/io" is at 4 after a '/', with no
        // '/' after it, giving LOG_IO.
        const size_t at = path.rfind(s.path);
        // The module's folder or file must be the last two parts of the path.
        if (at != std::string_view::npos && (at == 0 || path[at - 1] == '/') &&
            path.find('/', at + std::strlen(s.path)) == std::string_view::npos)
            return s.channel;
    }
    return LOG_CORE;
}

uint32_t log_parse_channels(const char* names)
{
    uint32_t channels = 0;
    std::string_view rest = names;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        // Names are comma separated and compared with their case kept. An unknown or empty name,
        // as in "vdp,,z80", makes the whole list 0.
        const std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        uint32_t bit = 0;
        if (name == "all")
            bit = LOG_ALL_CHANNELS;
        for (uint32_t i = 0; i < std::size(log_channel_names); ++i)
            if (name == log_channel_names[i])
                bit = 1u << i;
        if (bit == 0)
            return 0;
        channels |= bit;
    }
    return channels;
}

void log_emit(log_level level, const char* file, const char* fmt, ...)
{
    const log_channel channel = log_channel_of(file);
    // The filter runs before formatting, so dropped messages are never formatted.
    if (log_state.sink == nullptr || (log_state.channels & channel) == 0)
        return;
    char message[512];
    va_list args;
    va_start(args, fmt);
    // Longer messages are cut to 511 characters.
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    log_state.sink(log_state.context, level, channel, message);
}

int util_strcasecmp(const char* a, const char* b)
{
    auto pa = reinterpret_cast<const unsigned char*>(a);
    auto pb = reinterpret_cast<const unsigned char*>(b);
    while (*pa != 0 && lower(*pa) == lower(*pb)) {
        ++pa;
        ++pb;
    }
    // Only ASCII letters are folded. For "ab" against "abc", the result is 0 minus 'c', which is
    // negative.
    return static_cast<int>(lower(*pa)) - static_cast<int>(lower(*pb));
}

void util_assert_failed(const char* file, int line, const char* expression)
{
    ui_emulation_error("assertion \"%s\" failed: file \"%s\", line %d\n", expression, file, line);
}
