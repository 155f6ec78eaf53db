// Shared set-up of the menu screen tests: a console after start-up, headless
// in virtual time, with the pad in port 0 driven by a script, the menu
// background and texts in place and every screen's state at power-on; runs
// that end at a chosen vertical blank; and readers of what a screen drew.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "display/display_support.h"
#include "frontend/datafile.h"
#include "frontend/menus.h"
#include "platform/pad.h"

namespace screens_test {

using namespace display_test;

struct run_ended {};
[[noreturn]] inline void end_run() { throw run_ended{}; }

// A 320x240 picture in place of the datafile's background: a calm diagonal
// gradient from deep blue to teal with a lighter band.
inline iif_image* test_background()
{
    static iif_image* image = nullptr;
    if (image)
        return image;
    image = static_cast<iif_image*>(ee_alloc(sizeof(iif_image) + 320 * 240 * 4, 16));
    std::memcpy(image->magic, "IIF1", 4);
    image->width = 320;
    image->height = 240;
    image->format = 0;
    auto* p = const_cast<uint8_t*>(image->pixels());
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x, p += 4) {
            const uint32_t t = (x + 2 * y) * 255 / 800;
            const uint32_t band = (x + 2 * y) % 160 < 20 ? 24 : 0;
            p[0] = static_cast<uint8_t>(20 + t / 6 + band);
            p[1] = static_cast<uint8_t>(40 + t / 2 + band);
            p[2] = static_cast<uint8_t>(110 + t / 3 + band);
            p[3] = 0x80;
        }
    return image;
}

inline void put_text(char* buffer, size_t capacity, const std::string& text)
{
    std::memset(buffer, 0, capacity);
    std::memcpy(buffer, text.data(), std::min(text.size(), capacity));
}

// Fills the 40-byte records of the credits or the disclaimer.
inline void put_records(char* buffer, size_t capacity, const std::vector<std::string>& lines)
{
    std::memset(buffer, 0, capacity);
    for (size_t i = 0; i < lines.size() && (i + 1) * UI_TEXT_RECORD <= capacity; ++i)
        std::memcpy(buffer + i * UI_TEXT_RECORD, lines[i].data(), std::min<size_t>(lines[i].size(), UI_TEXT_RECORD));
}

class ScreenTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ui_display_ready = 0;
        ui_background = {nullptr, 0};
        ee_host.end_handler = nullptr;
        ee_host.end_after_vblanks = 0;
        pad_host_start({}, false);
    }

    // The console after start-up: the pad in port 0 open (analog with
    // `analog`) and driven by `script`, the menu's pictures and texts in
    // place, every screen as at power-on; a run ends at blank `end_after`.
    void start(const std::string& script, uint64_t end_after = 0)
    {
        power_on();
        ui_display_ready = 1;
        ui_menu_active = 1;
        drive_pad(script);
        ee_host.end_handler = end_run;
        ee_host.end_after_vblanks = end_after;
        ui_background = {test_background(), 1};
        put_text(ui_scroller_text, sizeof ui_scroller_text,
                 "Welcome to Zevo, the Sega Mega Drive emulator for your console.   Pick a cartridge "
                 "from the ROM list and enjoy the show...   ");
        ui_screen = {};
        ui_main_menu_state = {};
        ui_rom_list_screen_state = {};
        ui_options_state = {};
        ui_card_browser_state = {};
        machine_pal = 0;
    }

    // The pad in port 0 from now on driven by `script` (blanks counted from
    // power-on), open and in analog mode as start-up leaves it.
    static void drive_pad(const std::string& script)
    {
        std::string error;
        ASSERT_TRUE(pad_host_check_script(script, error)) << error;
        pad_host_start({script, 2, false}, false);
        static void* pad_buffer = ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT);
        ASSERT_EQ(padPortOpen(0, 0, pad_buffer), 1);
        padSetMainMode(0, 0, 1, 0);
    }

    static uint64_t blanks() { return ee_kernel_stats().vblanks; }

    // Runs a screen until the run's end; true when the end came first.
    template <typename F>
    static bool run(F&& f)
    {
        try {
            f();
        } catch (const run_ended&) {
            return true;
        }
        return false;
    }
};

// A flat rectangle as gfx_draw_rect emits it (12.4 values) with its colour.
struct rect {
    int x0, y0, x1, y1;
    uint32_t colour;
    bool operator==(const rect&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const rect& r)
    {
        return o << "(" << r.x0 << ", " << r.y0 << ")-(" << r.x1 << ", " << r.y1 << ") " << std::hex << r.colour
                 << std::dec;
    }
};

inline std::vector<rect> rects_in(const gif_packet_buffer& b)
{
    std::vector<rect> out;
    const auto writes = read_packet(b).writes;
    for (size_t i = 0; i + 5 < writes.size(); ++i) {
        if (writes[i].reg != gs::PRIM || writes[i].value != 0x44)
            continue;
        auto x = [](uint64_t v) { return static_cast<int>(v & 0xFFFF); };
        auto y = [](uint64_t v) { return static_cast<int>((v >> 16) & 0xFFFF); };
        out.push_back({x(writes[i + 2].value), y(writes[i + 2].value), x(writes[i + 5].value), y(writes[i + 5].value),
                       static_cast<uint32_t>(writes[i + 1].value)});
    }
    return out;
}

// Pixel rectangle of 12.4 values.
inline rect pixels(const rect& r) { return {r.x0 / 16, r.y0 / 16, r.x1 / 16, r.y1 / 16, r.colour}; }

} // namespace screens_test
