/*
 * Keeps one trace hook in file-local state; each traced call is handed to a copy of whatever hook
 * is set.
 */
#include "platform/trace.h"

#include <utility>

namespace {
struct trace_state_t {
    platform_trace_hook hook;
};
trace_state_t trace_state;
} // namespace

void platform_set_trace_hook(platform_trace_hook hook) { trace_state.hook = std::move(hook); }

// An empty std::function converts to false.
bool platform_tracing() { return static_cast<bool>(trace_state.hook); }

void platform_trace_call(platform_call call)
{
    // A copy: the hook may replace itself.
    const platform_trace_hook hook = trace_state.hook;
    if (hook)
        hook(call);
}
