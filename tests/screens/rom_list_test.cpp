// The ROM list's input: the auto-repeat of a held direction, the bounds of
// moves and pages, and the choice.
#include "screens_support.h"

#include "frontend/rom_list.h"

using namespace screens_test;

namespace {

// Fixture that gives the ROM list a table of entries held in entries_; ui_rom_list points into
// that vector, so the pointer is valid only while entries_ lives and is unchanged.
class RomList : public ScreenTest {
protected:
    void TearDown() override
    {
        // Cleared before the base teardown so that ui_rom_list keeps no pointer into entries_ once
        // the fixture is destroyed.
        ui_rom_list = {};
        ScreenTest::TearDown();
    }
    void with_entries(uint32_t count)
    {
        // assign replaces any earlier table and may move its storage, which is why ui_rom_list is
        // set again below rather than kept from an earlier call.
        entries_.assign(count, rom_entry{});
        for (uint32_t i = 0; i < count; ++i) {
            std::snprintf(entries_[i].name, sizeof entries_[i].name, "Game %u", i);
            // Entry i gets the path "/RoMs/Game_i.bin", which the choice test matches for entry 2.
            std::snprintf(entries_[i].path, sizeof entries_[i].path, "/RoMs/Game_%u.bin", i);
        }
        ui_rom_list = {entries_.data(), count};
    }

    std::vector<rom_entry> entries_;
};

TEST_F(RomList, HeldDirectionRepeatsAfter10FramesThenEvery2)
{
    for (const char* direction : {"DOWN", "UP"}) {
        start(std::string("0-:") + direction);
        with_entries(100);
        const bool down = direction[0] == 'D';
        // Going up starts on the last of 100 entries at the bottom row: first 90 plus row 9 gives
        // selected 99.
        ui_rom_list_screen_state.cursor = down ? ui_list_cursor{} : ui_list_cursor{99, 9, 90, 0, 0};
        std::vector<int> moves;
        for (int frame = 0; frame < 60; ++frame) {
            const uint32_t before = ui_rom_list_screen_state.cursor.selected;
            EXPECT_EQ(ui_rom_list_input(), 0);
            if (ui_rom_list_screen_state.cursor.selected != before)
                moves.push_back(frame);
            gfx_wait_vsync(1);
        }
        // A move on the first frame, then one every 10 frames up to frame 30, then one every 2
        // frames from 40 to 58: 4 + 10 = 14 moves in 60 frames.
        std::vector<int> expected = {0, 10, 20, 30};
        for (int f = 40; f < 60; f += 2)
            expected.push_back(f);
        EXPECT_EQ(moves, expected) << direction;
        // 14 moves: the cursor stops at the edge row and the list scrolls.
        const ui_list_cursor& c = ui_rom_list_screen_state.cursor;
        // Down from 0, 14 moves give selected 14; the row stops at 9, so first is 14 - 9 = 5. Up
        // from 99 gives 85 at row 0, so first is also 85.
        EXPECT_EQ(c.selected, down ? 14u : 85u) << direction;
        EXPECT_EQ(c.row, down ? 9u : 0u) << direction;
        EXPECT_EQ(c.first, down ? 5u : 85u) << direction;
    }
}

TEST_F(RomList, MovesAndPagesStayInsideTheTable)
{
    struct Case {
        uint32_t count;
        const char* held;
        ui_list_cursor before;
        uint32_t selected, row, first; // after one frame
    };
    // Left and right move by pages of 10: from 13 right gives 23 with first 23, and from 16 left
    // gives 6 with first 1, the row unchanged; a page that does not fit leaves the cursor where it
    // was.
    const Case cases[] = {
        {30, "RIGHT", {22, 9, 13, 0, 0}, 22, 9, 13}, // the selection would pass the last entry
        {30, "RIGHT", {13, 0, 13, 0, 0}, 23, 0, 23},
        {30, "RIGHT", {14, 0, 14, 0, 0}, 14, 0, 14}, // the page would start past count - 16
        {100, "LEFT", {15, 5, 10, 0, 0}, 15, 5, 10}, // the first page is out of reach from 10
        {100, "LEFT", {16, 5, 11, 0, 0}, 6, 5, 1},
        {100, "RIGHT", {16, 5, 11, 3, 0}, 16, 5, 11}, // not yet due
        {5, "DOWN", {3, 3, 0, 0, 0}, 4, 4, 0},
        {5, "DOWN", {4, 4, 0, 0, 0}, 4, 4, 0},
        {5, "UP", {0, 0, 0, 0, 0}, 0, 0, 0},
        {5, "LEFT", {2, 2, 0, 0, 0}, 2, 2, 0},
        {5, "RIGHT", {2, 2, 0, 0, 0}, 2, 2, 0},
        {12, "UP", {10, 0, 10, 0, 0}, 9, 0, 9}, // scrolls back up
    };
    for (const Case& c : cases) {
        start(std::string("0-:") + c.held);
        with_entries(c.count);
        ui_rom_list_screen_state.cursor = c.before;
        EXPECT_EQ(ui_rom_list_input(), 0);
        const ui_list_cursor& after = ui_rom_list_screen_state.cursor;
        EXPECT_EQ(after.selected, c.selected) << c.count << " " << c.held << " " << c.before.selected;
        EXPECT_EQ(after.row, c.row) << c.count << " " << c.held << " " << c.before.selected;
        EXPECT_EQ(after.first, c.first) << c.count << " " << c.held << " " << c.before.selected;
    }
}

TEST_F(RomList, CrossChoosesTriangleLeaves)
{
    struct Case {
        const char* script;
        int action;
    };
    // When cross and triangle are held together, cross wins and gives 1; an empty script holds
    // nothing and gives 0.
    const Case cases[] = {{"0-:CROSS+DOWN", 1}, {"0-:TRIANGLE+DOWN", 2}, {"0-:CROSS+TRIANGLE", 1}, {"", 0}};
    for (const Case& c : cases) {
        start(c.script);
        with_entries(3);
        EXPECT_EQ(ui_rom_list_input(), c.action) << c.script;
        // A frame that returns a choice leaves the cursor alone, even with down held alongside.
        EXPECT_EQ(ui_rom_list_screen_state.cursor.selected, 0u) << "no move on a choice";
    }

    // On screen: the chosen path comes back, and the list reopens at it.
    start("150-:CROSS");
    with_entries(3);
    // Entry 2 is selected, so choosing it returns that entry's path.
    ui_rom_list_screen_state.cursor = {2, 2, 0, 0, 0};
    EXPECT_STREQ(ui_rom_list_screen(), "/RoMs/Game_2.bin");
    // The reopen flag is 1 after cross chose a ROM and 0 after triangle left the list.
    EXPECT_EQ(ui_rom_list_reopen, 1u);
    start("150-:TRIANGLE");
    with_entries(3);
    EXPECT_EQ(ui_rom_list_screen(), nullptr);
    EXPECT_EQ(ui_rom_list_reopen, 0u);
}

} // namespace
