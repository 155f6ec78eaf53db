// The in-game menu in virtual time with a scripted pad: its item bounds, each
// item's action, the renderer item that keeps the menu open, the first item
// selected on every opening, the waiting message box, the PCM output left
// alone with sound off, and the frozen picture under the menu for both
// renderers and both widths.
#include "screens_support.h"

#include <optional>

#include "core/cart_fixture.h"
#include "core/snapshot.h"
#include "frontend/card.h"
#include "frontend/ingame_menu.h"
#include "frontend/main_loop.h"
#include "platform/iop_memory.h"
#include "platform/pcm_server.h"
#include "platform/sif.h"
#include "sound/vkpcm.h"

using namespace screens_test;

namespace {

class IngameMenu : public ScreenTest {
protected:
    void SetUp() override
    {
        std::vector<uint8_t> image = zevo_test::rom_image(0x1000);
        image[0x200] = 0x60; // a loop
        image[0x201] = 0xFE;
        game_.emplace(image);
    }
    void TearDown() override
    {
        game_.reset();
        game_running = 0;
        ui_quick_slot_valid = 0;
        card_sram_open = 0;
        ScreenTest::TearDown();
    }
    // A game runs: the menu over it opens with `script` on the pad.
    void open(const std::string& script, uint64_t end_after)
    {
        start(script, end_after);
        ui_ingame = {};
        ui_quick_slot_valid = 0;
        game_running = 1;
        ui_upload_menu_pictures();
    }
    // Runs the menu; true when it was left before the run's end.
    static bool left() { return !run([] { ui_ingame_menu(); }); }

    std::optional<zevo_test::started_image> game_;
};

TEST_F(IngameMenu, SelectionStopsAtTheFirstAndLastItems)
{
    struct Case {
        std::vector<std::string> buttons;
        uint32_t selected;
    };
    const std::vector<std::string> eight_downs(8, "DOWN");
    std::vector<std::string> down_then_up = eight_downs;
    down_then_up.push_back("UP");
    const Case cases[] = {
        {{}, 0}, {{"UP"}, 0}, {{"DOWN"}, 1}, {{"DOWN", "DOWN", "UP"}, 1}, {eight_downs, 7}, {down_then_up, 6},
    };
    for (const Case& c : cases) {
        open(ingame_presses(c.buttons), ingame_first_press + 4 * 10);
        EXPECT_FALSE(left());
        EXPECT_EQ(ui_ingame.selected, c.selected) << ingame_presses(c.buttons);
        EXPECT_EQ(ui_menu_active, 1u) << "the menu owns the display while it is open";
    }
}

TEST_F(IngameMenu, ItemActions)
{
    // Work RAM marks the machine: a quick save keeps 0x11, a load brings it back.
    const auto mark = [](uint8_t v) { zevo_test::write68k(1, 0xFF0000, v); };
    const auto marked = [] { return zevo_test::read68k(1, 0xFF0000); };
    struct Case {
        const char* what;
        std::vector<std::string> buttons;
        uint32_t slot_valid_before;
        bool leaves;
        const char* box;        // the last error box, or ""
        uint32_t slot_valid_after;
        uint32_t running_after;
        uint32_t renderer_after;
    };
    const Case cases[] = {
        {"return to the game", {"CROSS"}, 0, true, "", 0, 1, 0},
        {"quick save", {"DOWN", "CROSS"}, 0, true, "", 1, 1, 0},
        {"quick load, empty slot", {"DOWN", "DOWN", "CROSS", "START"}, 0, true, "No state in buffer.", 0, 1, 0},
        {"quick load", {"DOWN", "DOWN", "CROSS"}, 1, true, "", 1, 1, 0},
        {"renderer", {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "CROSS"}, 0, false, "", 0, 1, 1},
        {"main menu", {"UP", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "CROSS"}, 0, true, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        open(ingame_presses(c.buttons), 600);
        mark(0x11);
        snapshot_save();
        mark(0x22);
        ui_quick_slot_valid = c.slot_valid_before;
        ee_host.last_box.clear();
        EXPECT_EQ(left(), c.leaves) << c.what;
        EXPECT_EQ(ee_host.last_box, c.box) << c.what;
        EXPECT_EQ(ui_quick_slot_valid, c.slot_valid_after) << c.what;
        EXPECT_EQ(game_running, c.running_after) << c.what;
        EXPECT_EQ(frontend_options.renderer, c.renderer_after) << c.what;
        const bool loaded = std::string(c.what) == "quick load";
        EXPECT_EQ(marked(), loaded ? 0x11u : 0x22u) << c.what;
        if (c.leaves) {
            EXPECT_EQ(ui_ingame.selected, 0u) << c.what << ": the next opening starts on the first item";
            EXPECT_EQ(ui_menu_active, 0u) << c.what;
        }
    }
}

// An error box that an item opens gives the display back when it closes:
// the menu takes it again for its closing animation and gives it back only
// when it is left.  Boxes: the quick load's with an empty slot, and the SRAM
// flush's on a card that cannot be written (taken out after the game opened
// its SRAM file).
TEST_F(IngameMenu, AfterAnErrorBoxTheMenuOwnsTheDisplayUntilItIsLeft)
{
    struct Case {
        const char* box;
        std::vector<std::string> buttons; // the box opens at the last, START closes it
    };
    const Case cases[] = {
        {"No state in buffer.", {"DOWN", "DOWN", "CROSS"}},
        {"Unable to write SRAM save!", {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "CROSS"}},
    };
    std::vector<uint8_t> image = zevo_test::rom_image(0x1000);
    image[0x200] = 0x60; // a loop
    image[0x201] = 0xFE;
    zevo_test::put_sram(image, 0x200001, 0x203FFF);
    game_.emplace(image);
    scratch_card card;
    for (const Case& c : cases) {
        std::vector<std::string> buttons = c.buttons;
        buttons.push_back("START");
        const int closed = ingame_first_press + 4 * static_cast<int>(buttons.size());
        // The run ends a few blanks after the box, in the closing animation,
        // then once the menu has been left.
        for (const int end : {closed + 6, closed + 200}) {
            open(ingame_presses(buttons), static_cast<uint64_t>(end));
            fio_set_medium("mc0", {true, 8192 * 1024, true});
            card_sram_open = 0;
            card_open_sram();
            ASSERT_EQ(card_sram_open, 1u) << "the game's SRAM file is open";
            fio_set_medium("mc0", {false, 8192 * 1024, true});
            ee_host.last_box.clear();
            const bool was_left = left();
            EXPECT_EQ(ee_host.last_box, c.box);
            EXPECT_EQ(was_left, end > closed + 6) << c.box;
            EXPECT_EQ(ui_menu_active, was_left ? 0u : 1u) << c.box << (was_left ? ", left" : ", closing");
        }
    }
    fio_set_medium("mc0", {true, 8192 * 1024, true});
    ee_host.last_box.clear();
}

TEST_F(IngameMenu, QuickSaveThenLoadInALaterOpening)
{
    open(ingame_presses({"DOWN", "CROSS"}), 600);
    zevo_test::write68k(1, 0xFF0000, 0x33);
    EXPECT_TRUE(left());
    zevo_test::write68k(1, 0xFF0000, 0x44);
    ee_host.end_after_vblanks = blanks() + 400;
    drive_pad(ingame_presses({"DOWN", "DOWN", "CROSS"}, static_cast<int>(blanks()) + ingame_first_press));
    EXPECT_TRUE(left());
    EXPECT_EQ(zevo_test::read68k(1, 0xFF0000), 0x33u);
}

TEST_F(IngameMenu, WaitingBoxOpenedWithCrossHeldWaitsForANewPress)
{
    struct Case {
        const char* script;
        bool returns;
    };
    const Case cases[] = {
        {"0-50:CROSS", false},          // held from before the box: no new press
        {"0-50:CROSS,60:CROSS", true},  // released, then pressed again
        {"60:CROSS", true},
    };
    for (const Case& c : cases) {
        open(c.script, 100);
        gfx_wait_vsync(10);
        ui_ingame.previous = pad_read_menu();
        EXPECT_EQ(!run([] { ui_show_message_wait_x("Saving..."); }), c.returns) << c.script;
    }
}

TEST_F(IngameMenu, SoundOffSendsNeitherPauseNorPlay)
{
    for (const uint32_t sound : {0u, 1u}) {
        open(ingame_presses({"CROSS"}), 600);
        frontend_options.sound_on = sound;
        iop_memory_reset();
        SifInitRpc(0);
        ASSERT_EQ(pcm_server_start(), 0);
        ASSERT_EQ(vkpcm_init(), 0);
        std::vector<sif_rpc_call> calls;
        sif_trace_calls(&calls);
        EXPECT_TRUE(left());
        sif_trace_calls(nullptr);
        vkpcm_quit();
        std::vector<int> functions;
        for (const sif_rpc_call& call : calls)
            if (call.server_id == vkpcm_server_id)
                functions.push_back(call.function);
        const int pause = 4, play = 3;
        const std::vector<int> expected = sound ? std::vector<int>{pause, play} : std::vector<int>{};
        EXPECT_EQ(functions, expected) << "sound " << sound;
    }
}

// The frozen picture: slot 0 holds a test card at the place each renderer
// writes it (a white edge round the visible part, red outside it), so a right
// picture shows the card to the screen's edges with no red.
TEST_F(IngameMenu, MenuOverTheFrozenPicture)
{
    struct Case {
        const char* name;
        uint32_t renderer;
        bool wide;
        uint32_t lines;
    };
    const Case cases[] = {
        {"ingame_line_40", 0, true, 224},
        {"ingame_cell_32", 1, false, 224},
        {"ingame_line_32_v30", 0, false, 240},
        {"ingame_cell_40_v30", 1, true, 240},
    };
    for (const Case& c : cases) {
        open("", ingame_first_press + 10); // the highlight well lit
        frontend_options.renderer = c.renderer;
        vdp_state.regs[12] = c.wide ? 0x81 : 0x00;
        vdp_timing.visible_lines = c.lines;
        const int width = c.wide ? 320 : 256;
        const int tx0 = c.renderer == 0 ? (c.wide ? 16 : 48) : 0, ty0 = c.renderer == 0 ? 8 : 0;
        uint16_t* palette = frame_ring.palettes[0];
        palette[0] = 0x001F;  // red (PSMCT16: R in bits 0-4)
        palette[1] = 0x7FFF;  // white
        for (int i = 2; i < 256; ++i)
            palette[i] = static_cast<uint16_t>((i & 31) << 10 | ((i >> 3) & 31) << 5 | 4);
        uint8_t* pixels = frame_ring.pixels[0];
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x) {
                const int u = x - tx0, v = y - ty0;
                const bool inside = u >= 0 && u < width && v >= 0 && v < static_cast<int>(c.lines);
                const bool edge = u == 0 || v == 0 || u == width - 1 || v == static_cast<int>(c.lines) - 1;
                pixels[y * 512 + x] = !inside ? 0 : edge ? 1 : static_cast<uint8_t>(2 + ((u / 16 + v / 16) & 1) * 64 + v / 4);
            }
        EXPECT_FALSE(left());
        expect_reference(gs_read_display(), c.name);
        vdp_timing.visible_lines = 224;
        vdp_state.regs[12] = 0x81;
    }
}

} // namespace
