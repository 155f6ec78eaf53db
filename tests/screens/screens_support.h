// Shared set-up of the menu screen tests: a console after start-up, headless
// in virtual time, with the pad in port 0 driven by a script, the menu
// background and texts in place and every screen's state at power-on; runs
// that end at a chosen vertical blank; and readers of what a screen drew.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "display/display_support.h"
#include "frontend/datafile.h"
#include "frontend/menus.h"
#include "platform/fileio.h"
#include "platform/iop.h"
#include "platform/memcard.h"
#include "platform/pad.h"
#include "platform/pcm_output.h"
#include "scratch_folder.h"

namespace screens_test {

using namespace display_test;

struct run_ended {};
[[noreturn]] inline void end_run() { throw run_ended{}; }

// The menu's background picture and texts, read once out of the build's
// datafile as console start-up reads them.
struct shipped_menu_t {
    ui_background_t background;
    std::string scroller, credits, disclaimer;
};

inline const shipped_menu_t& shipped_menu()
{
    static const shipped_menu_t menu = [] {
        SifIopReset(nullptr, 0);
        fio_set_device_root("cdrom0", ZEVO_CD_DIR);
        static const char argument[] = "cdrom0:\\ZEVO.DAT;1";
        EXPECT_GT(SifLoadModule("cdrom0:\\VKDATA.IRX;1", sizeof argument, argument), 0) << "the build's CD folder";
        ui_background = {};
        datafile_load_pictures();
        datafile_load_texts();
        return shipped_menu_t{ui_background, std::string(ui_scroller_text, sizeof ui_scroller_text),
                              std::string(ui_credits_text, sizeof ui_credits_text),
                              std::string(ui_disclaimer_text, sizeof ui_disclaimer_text)};
    }();
    return menu;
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

// A memory card on a scratch folder in the slot of port 0, holding the save
// folder's files given.
class scratch_card {
public:
    scratch_card()
    {
        fio_set_device_root("mc0", root_.c_str());
        fio_set_medium("mc0", {true, 8192 * 1024, true});
        mcInit(0);
    }

    void put(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::filesystem::create_directories(root_ / "zevo");
        std::ofstream(root_ / "zevo" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    bool has(const std::string& name) const { return std::filesystem::exists(root_ / "zevo" / name); }
    std::filesystem::path folder() const { return root_ / "zevo"; }

private:
    const zevo_test::scratch_folder scratch_;
    const std::filesystem::path root_ = scratch_.path();
};

// A file of the save folder: the game name at its place (0 in an SRAM file,
// 2 in a saved state), padded with zeros to `size` bytes.
inline std::vector<uint8_t> save_file(bool state, const std::string& game, size_t size)
{
    std::vector<uint8_t> bytes(size);
    const size_t at = state ? 2 : 0;
    for (size_t i = 0; i < game.size() && at + i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(game[i]);
    if (state && size > 1)
        bytes[1] = 8;
    return bytes;
}

class ScreenTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ui_display_ready = 0;
        ui_menu_active = 0; // the emulated pictures are shown again

        ui_background = {nullptr, 0};
        ee_host.end_handler = nullptr;
        ee_host.end_after_vblanks = 0;
        pad_host_start({}, false);
    }

    // The console after start-up: the pad in port 0 open (analog with
    // `analog`) and driven by `script`, the menu's pictures and texts in
    // place, every screen as at power-on, its sound dropped as a headless
    // run without a WAV file drops it (never the host's sound device); a run
    // ends at blank `end_after` (by default long after any test's last frame,
    // so that a screen that never returns fails instead of hanging).
    void start(const std::string& script, uint64_t end_after = 50000)
    {
        power_on();
        pcm_output_set_wav_path("");
        ui_display_ready = 1;
        ui_menu_active = 1;
        drive_pad(script);
        ee_host.end_handler = end_run;
        ee_host.end_after_vblanks = end_after;
        const shipped_menu_t& menu = shipped_menu();
        ui_background = menu.background;
        put_text(ui_scroller_text, sizeof ui_scroller_text, menu.scroller);
        put_text(ui_credits_text, sizeof ui_credits_text, menu.credits);
        put_text(ui_disclaimer_text, sizeof ui_disclaimer_text, menu.disclaimer);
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

// The in-game menu reads the pad from the end of its opening animation on;
// presses in the scripts start well after it, 4 blanks apart.
inline constexpr int ingame_first_press = 60;

inline std::string ingame_presses(const std::vector<std::string>& buttons, int from = ingame_first_press)
{
    std::string script;
    for (const std::string& b : buttons) {
        script += (script.empty() ? "" : ",") + std::to_string(from) + ":" + b;
        from += 4;
    }
    return script;
}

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
