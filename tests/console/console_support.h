// Shared set-up of the console start-up tests: a powered-on console, headless,
// with its display up and pads driven by a script, and a run that a fatal box
// ends at a chosen vertical blank.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display/display_support.h"
#include "frontend/frontend.h"
#include "frontend/pads.h"
#include "platform/ee_memory.h"
#include "platform/ee_kernel.h"
#include "platform/pad.h"
#include "platform/trace.h"

// A traced call as gtest prints it: name(arg, ...), each argument quoted,
// zero bytes shown as \0.
inline void PrintTo(const platform_call& call, std::ostream* out)
{
    *out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i) {
        *out << (i ? ", \"" : "\"");
        for (const char c : call.args[i])
            *out << (c != 0 ? std::string(1, c) : std::string("\\0"));
        *out << "\"";
    }
    *out << ")";
}

namespace console_test {

struct run_ended {};
[[noreturn]] inline void end_run() { throw run_ended{}; }

// Powers the console on with the pads on `script` (checked) and the display
// up, so that error boxes draw; a run ends by throwing run_ended.
inline void power_on(const std::string& script = "", char region = 'A')
{
    std::string error;
    ASSERT_TRUE(pad_host_check_script(script, error)) << error;
    pad_host_start({script, 2, false}, false);
    display_test::power_on(region);
    ui_display_ready = 1;
    ui_recovery_point_set = 0;
    ee_host.end_handler = end_run;
    ee_host.end_after_vblanks = 0;
    ee_host.last_box.clear();
    ee_host.boxes_shown = 0;
}

// Opens both pad ports as start-up does, each on its buffer for good.
inline void open_pad_ports()
{
    static void* buffers[PAD_PORTS] = {ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT),
                                       ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT)};
    padInit(0);
    for (int port = 0; port < PAD_PORTS; ++port)
        pad_open_port(port, 0, buffers[port]);
}

inline void power_off()
{
    ui_display_ready = 0;
    ui_menu_active = 0;
    ee_host.end_handler = nullptr;
    ee_host.end_after_vblanks = 0;
    pad_host_start({}, false);
}

inline uint64_t blanks() { return ee_kernel_stats().vblanks; }

// Runs f; a fatal box must stop it.  Returns the box's message ("" when f
// returned or no box was shown).  The run ends `grace` blanks after f starts.
template <typename F> std::string fatal_message(F&& f, uint64_t grace = 20)
{
    ee_host.end_after_vblanks = blanks() + grace;
    ee_host.last_box.clear();
    try {
        f();
    } catch (const run_ended&) {
        return ee_host.last_box.empty() ? "(no box: the run ended)" : ee_host.last_box;
    }
    ee_host.end_after_vblanks = 0;
    return "";
}

} // namespace console_test
