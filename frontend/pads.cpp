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

void map_buttons(uint16_t word, uint32_t* flags)
{
    flags[PAD_A] = (word & ps2pad::square) != 0;
    flags[PAD_B] = (word & ps2pad::cross) != 0;
    flags[PAD_C] = (word & ps2pad::circle) != 0;
    flags[PAD_UP] = (word & ps2pad::up) != 0;
    flags[PAD_DOWN] = (word & ps2pad::down) != 0;
    flags[PAD_LEFT] = (word & ps2pad::left) != 0;
    flags[PAD_RIGHT] = (word & ps2pad::right) != 0;
    flags[PAD_START] = (word & ps2pad::start) != 0;
}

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

void pad_ingame_input()
{
    auto& p = pad_input;
    pad_state = {};
    for (int port = 0; port < PAD_PORTS; ++port) {
        if (!p.ready[port])
            continue;
        unsigned char* report = p.report[port];
        padRead(port, 0, report);
        const uint16_t word = pressed(report);
        map_buttons(word, pad_state.pad[port]);
        if (port == 0 && (word & ps2pad::select))
            ui_ingame_menu();
        map_stick(report, pad_state.pad[port]);
    }
    for (int port = 0; port < PAD_PORTS; ++port) {
        if (padGetState(port, 0) == PAD_STATE_STABLE) {
            // A pad that has just become stable is read from the next frame on.
            if (!p.ready[port])
                gfx_wait_vsync(1);
            p.ready[port] = 1;
        } else {
            p.ready[port] = 0;
        }
    }
}
