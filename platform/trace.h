// The stand-in's record of the console calls that reach it (the IOP's reset
// and module loads, cache write-backs, pad and card library calls, file
// opens, RPC binds and calls), for tests of the order in which the program
// makes them.  Off unless a hook is set; then each traced call is handed to
// the hook before it takes effect, so a hook may also change the console
// under the program (a disc taken out, a server that goes away).
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <vector>

struct platform_call {
    std::string name;              // the call, e.g. "SifLoadModule"
    std::vector<std::string> args; // its arguments as text (integers in decimal)
    bool operator==(const platform_call&) const = default;
};

using platform_trace_hook = std::function<void(const platform_call&)>;
// Sets the hook (an empty one turns tracing off).
void platform_set_trace_hook(platform_trace_hook hook);
bool platform_tracing();
void platform_trace_call(platform_call call);

namespace platform_trace_text {
inline std::string text(const char* s) { return s != nullptr ? s : "(null)"; }
inline std::string text(const std::string& s) { return s; }
inline std::string text(std::integral auto v) { return std::to_string(v); }
} // namespace platform_trace_text

// Traces a call with its arguments; costs one test when tracing is off.
template <typename... Args> void platform_trace(const char* name, const Args&... args)
{
    if (platform_tracing())
        platform_trace_call({name, {platform_trace_text::text(args)...}});
}
