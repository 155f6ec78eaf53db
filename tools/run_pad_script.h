// The runner's pad script (zevo-run --pad): entries separated by commas,
// each FRAME[-LAST]:BUTTON[+BUTTON...], holding buttons of the first
// emulated pad (A B C UP DOWN LEFT RIGHT START) from frame FRAME to LAST.
// Frames are whole numbers of at most 9 digits.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "frontend/frontend.h"

struct run_pad_step {
    long first, last;
    uint32_t buttons; // bit per pad_button
};

// A whole number of 1 to 9 decimal digits; false for anything else.
inline bool run_parse_count(std::string_view text, long& out)
{
    if (text.empty() || text.size() > 9)
        return false;
    long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// The bit of a button name of the first release's three-button pad; 0 for
// any other name.
inline uint32_t run_pad_button_bit(std::string_view name)
{
    static constexpr struct {
        const char* name;
        pad_button button;
    } names[] = {{"A", PAD_A},       {"B", PAD_B},       {"C", PAD_C},         {"UP", PAD_UP},
                 {"DOWN", PAD_DOWN}, {"LEFT", PAD_LEFT}, {"RIGHT", PAD_RIGHT}, {"START", PAD_START}};
    for (const auto& n : names)
        if (name == n.name)
            return 1u << n.button;
    return 0;
}

// Appends the script's steps to out; false on the first bad entry.
inline bool run_parse_pad_script(std::string_view script, std::vector<run_pad_step>& out)
{
    while (!script.empty()) {
        const size_t comma = script.find(',');
        const std::string_view entry = script.substr(0, comma);
        script = comma == std::string_view::npos ? std::string_view{} : script.substr(comma + 1);
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos)
            return false;
        const std::string_view frames = entry.substr(0, colon);
        std::string_view buttons = entry.substr(colon + 1);
        run_pad_step step{};
        const size_t dash = frames.find('-');
        if (!run_parse_count(frames.substr(0, dash), step.first))
            return false;
        step.last = step.first;
        if (dash != std::string_view::npos &&
            (!run_parse_count(frames.substr(dash + 1), step.last) || step.last < step.first))
            return false;
        while (!buttons.empty()) {
            const size_t plus = buttons.find('+');
            const uint32_t bit = run_pad_button_bit(buttons.substr(0, plus));
            if (bit == 0)
                return false;
            step.buttons |= bit;
            buttons = plus == std::string_view::npos ? std::string_view{} : buttons.substr(plus + 1);
        }
        out.push_back(step);
    }
    return true;
}

// The buttons the script holds in a frame.
inline uint32_t run_pad_held(const std::vector<run_pad_step>& script, long frame)
{
    uint32_t held = 0;
    for (const run_pad_step& s : script)
        if (s.first <= frame && frame <= s.last)
            held |= s.buttons;
    return held;
}
