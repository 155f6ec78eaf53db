// Diagnostics of the emulator modules and two small utilities.
//
// Seven printf-style log entry points, one per severity.  They are quiet
// unless a sink is installed and the message's channel is selected: the
// shipped program never installs one, so a message costs one test of
// log_state.channels.  A trace (zevo-run --trace=vdp,68k) or a test installs
// a sink and selects channels; the sink then receives each formatted message.
//
// A message's channel is the module that logs it, found from its source file:
// vdp/ gives "vdp", core/cpu68k, core/reg68k and m68k/ give "68k", and so on
// (log_channel_names lists them).  The format is checked against the
// arguments when the program is compiled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

enum log_level : int { LOG_LEVEL1, LOG_LEVEL2, LOG_TRACE, LOG_INFO, LOG_DETAIL, LOG_WARNING, LOG_NOTICE };

// The channels, one bit each; log_channel_names[i] names bit i.
enum log_channel : uint32_t {
    LOG_68K = 1u << 0,
    LOG_Z80 = 1u << 1,
    LOG_VDP = 1u << 2,
    LOG_MEM = 1u << 3,
    LOG_IO = 1u << 4,
    LOG_SOUND = 1u << 5,
    LOG_CART = 1u << 6,
    LOG_CORE = 1u << 7,
    LOG_ALL_CHANNELS = (1u << 8) - 1,
};
inline constexpr const char* log_channel_names[] = {"68k", "z80", "vdp", "mem", "io", "sound", "cart", "core"};

// Receives one formatted message (without a line end).
using log_sink_fn = void (*)(void* context, log_level level, log_channel channel, const char* message);

struct log_state_t {
    log_sink_fn sink = nullptr;
    void* context = nullptr;
    uint32_t channels = 0; // the selected log_channel bits; 0: quiet
};
extern log_state_t log_state;

// Parses a comma-separated list of channel names ("vdp,68k", or "all") into
// channel bits; 0 when a name is unknown or the list is empty.
uint32_t log_parse_channels(const char* names);
// The channel of a source file's messages.
log_channel log_channel_of(const char* file);
// Formats and delivers a message whose channel is selected.
void log_emit(log_level level, const char* file, const char* fmt, ...);

namespace zevo_log_detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A width or precision: digits, or '*', which takes an argument.
consteval void skip_count(const char*& f, int& n)
{
    if (*f == '*') {
        ++n;
        ++f;
    }
    while (is_digit(*f))
        ++f;
}

// The number of arguments a printf format consumes (a '*' width or precision
// takes one, "%%" none).
consteval int arguments_of(const char* f)
{
    int n = 0;
    while (*f != 0) {
        if (*f++ != '%')
            continue;
        if (*f == '%') {
            ++f;
            continue;
        }
        while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0')
            ++f;
        skip_count(f, n);
        if (*f == '.')
            skip_count(++f, n);
        while (*f == 'h' || *f == 'l' || *f == 'j' || *f == 'z' || *f == 't' || *f == 'L')
            ++f;
        if (*f == 0)
            throw "a log format ends inside a conversion";
        ++f;
        ++n;
    }
    return n;
}

// A message format checked against its arguments, with the place it comes from.
template <typename... Args> struct format {
    const char* text;
    const char* file; // the source file of the call (__builtin_FILE serves every
                      // compiler the build takes, std::source_location not clang 14)

    template <std::size_t N>
    consteval format(const char (&s)[N], const char* f = __builtin_FILE()) : text(s), file(f)
    {
        if (arguments_of(s) != static_cast<int>(sizeof...(Args)))
            throw "the log message's arguments do not match its format";
    }
};

template <typename T>
inline constexpr bool printable = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> ||
                                  std::is_array_v<T>;

template <typename... Args> inline void log(log_level level, const char* file, const char* text,
                                            const Args&... a)
{
    static_assert((printable<Args> && ...), "log arguments are numbers and C strings");
    if (log_state.channels == 0) [[likely]]
        return;
    if constexpr (sizeof...(Args) == 0)
        log_emit(level, file, "%s", text);
    else
        log_emit(level, file, text, a...);
}

} // namespace zevo_log_detail

template <typename... Args> using log_format = zevo_log_detail::format<std::type_identity_t<Args>...>;

template <typename... Args> inline void log_level1(log_format<Args...> f, Args&&... a) { zevo_log_detail::log(LOG_LEVEL1, f.file, f.text, a...); }
template <typename... Args> inline void log_level2(log_format<Args...> f, Args&&... a) { zevo_log_detail::log(LOG_LEVEL2, f.file, f.text, a...); }
template <typename... Args> inline void log_trace(log_format<Args...> f, Args&&... a) { zevo_log_detail::log(LOG_TRACE, f.file, f.text, a...); }
template <typename... Args> inline void log_info(log_format<Args...> f, Args&&... a) { zevo_log_detail::log(LOG_INFO, f.file, f.text, a...); }
template <typename... Args> inline void log_detail(log_format<Args...> f, Args&&... a) { zevo_log_detail::log(LOG_DETAIL, f.file, f.text, a...); }
template <typename... Args> inline void log_warning(log_format<Args...> f, Args&&... a) { zevo_log_detail::log(LOG_WARNING, f.file, f.text, a...); }
template <typename... Args> inline void log_notice(log_format<Args...> f, Args&&... a) { zevo_log_detail::log(LOG_NOTICE, f.file, f.text, a...); }

// Case-insensitive comparison of ASCII letters; 0 when equal ignoring case.
int util_strcasecmp(const char* a, const char* b);

// Shows the fatal emulation error for a failed assertion.  Nothing calls it.
[[noreturn]] void util_assert_failed(const char* file, int line, const char* expression);
