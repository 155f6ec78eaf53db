#include "frontend/pads.h"

#include <cstring>

#include "frontend/frontend.h"
#include "frontend/gfx.h"

pad_input_state_t pad_input;

namespace {

constexpr int open_polls = 51;
constexpr int stick_low = 64;   // below: left or up
constexpr int stick_high = 192; // above: right or down

// The pressed word of a report: buttons are active low.
uint16_t pressed(const unsigned char* report)
{
    return static_cast<uint16_t>(~(report[2] << 8 | report[3]));
}

bool answered_state(int state) { return (state & 2) != 0; } // 2, 3, 6 or 7

// An analog pad's left stick adds directions; it never takes one away.
void map_stick(const unsigned char* report, uint32_t* flags)
{
    if (report[1] >> 4 != PAD_KIND_ANALOG)
        return;
    const int x = report[6], y = report[7];
    flags[PAD_LEFT] |= x < stick_low;
    flags[PAD_RIGHT] |= x > stick_high;
    flags[PAD_UP] |= y < stick_low;
    flags[PAD_DOWN] |= y > stick_high;
}

} // namespace

int pad_open_port(int port, int slot, void* buffer)
{
    if (padPortOpen(port, slot, buffer) == 0)
        ui_show_error("Failed to open pad port.", 1);
    int state = padGetState(port, slot);
    for (int poll = 1; poll < open_polls && !answered_state(state); ++poll) {
        gfx_wait_vsync(1);
        state = padGetState(port, slot);
    }
    if (state == PAD_STATE_STABLE)
        padSetMainMode(port, slot, 1, 0);
    return 0;
}

void pad_ingame_map(std::span<const pad_button_map> buttons, bool (*ready)(int state))
{
    auto& p = pad_input;
    pad_state = {};
    for (int port = 0; port < PAD_PORTS; ++port) {
        if (!p.ready[port])
            continue;
        unsigned char* report = p.report[port];
        padRead(port, 0, report);
        const uint16_t word = pressed(report);
        uint32_t* flags = pad_state.pad[port];
        for (const pad_button_map& m : buttons)
            flags[m.button] = (word & m.ps2) != 0;
        if (port == 0 && (word & ps2pad::select))
            ui_ingame_menu();
        map_stick(report, flags);
    }
    for (int port = 0; port < PAD_PORTS; ++port) {
        if (ready(padGetState(port, 0))) {
            // A pad that has just become ready is read from the next frame on.
            if (!p.ready[port])
                gfx_wait_vsync(1);
            p.ready[port] = 1;
        } else {
            p.ready[port] = 0;
        }
    }
}
