// Diagnostics of the emulator modules and two small utilities.
//
// The seven log entry points accept a printf-style message and discard it:
// they sit on hot paths and cost only the call.  Nothing may depend on them.
#pragma once

namespace zevo_log_detail {
// Swallows any argument pack without formatting it.
template <typename... Args> inline void discard(const char*, Args&&...) noexcept {}
}

template <typename... Args> inline void log_level1(const char* fmt, Args&&... a) noexcept { zevo_log_detail::discard(fmt, a...); }
template <typename... Args> inline void log_level2(const char* fmt, Args&&... a) noexcept { zevo_log_detail::discard(fmt, a...); }
template <typename... Args> inline void log_trace(const char* fmt, Args&&... a) noexcept { zevo_log_detail::discard(fmt, a...); }
template <typename... Args> inline void log_info(const char* fmt, Args&&... a) noexcept { zevo_log_detail::discard(fmt, a...); }
template <typename... Args> inline void log_detail(const char* fmt, Args&&... a) noexcept { zevo_log_detail::discard(fmt, a...); }
template <typename... Args> inline void log_warning(const char* fmt, Args&&... a) noexcept { zevo_log_detail::discard(fmt, a...); }
template <typename... Args> inline void log_notice(const char* fmt, Args&&... a) noexcept { zevo_log_detail::discard(fmt, a...); }

// Case-insensitive comparison of ASCII letters; 0 when equal ignoring case.
int util_strcasecmp(const char* a, const char* b);

// Shows the fatal emulation error for a failed assertion.  Nothing calls it.
[[noreturn]] void util_assert_failed(const char* file, int line, const char* expression);
