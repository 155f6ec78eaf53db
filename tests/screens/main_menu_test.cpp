// The main menu, the credits and the disclaimer run in virtual time with a
// scripted pad: their item bounds, the disclaimer's wait before its prompt,
// the credits' wrap, and the ways between the menu and the ROM list.
#include "screens_support.h"

#include "frontend/rom_list.h"

using namespace screens_test;

namespace {

// Blanks of the presented frames: the fade, a window animation.
constexpr uint64_t fade = 64, animation = 35;

class MainMenu : public ScreenTest {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            std::snprintf(entries_[i].name, sizeof entries_[i].name, "Game %d", i);
            std::snprintf(entries_[i].path, sizeof entries_[i].path, "/RoMs/Game_%d.bin", i);
        }
    }
    void TearDown() override
    {
        ui_rom_list = {};
        ScreenTest::TearDown();
    }
    void with_roms() { ui_rom_list = {entries_, 3}; }

    rom_entry entries_[3] = {};
};

TEST_F(MainMenu, ItemsStopAtTheirEnds)
{
    // The menu's loop reads the pad from blank fade + animation + 1 on.
    struct Case {
        const char* script;
        uint32_t selected;
    };
    const Case cases[] = {
        {"", 0},
        {"105:UP", 0},
        {"105:DOWN", 1},
        {"105:DOWN,108:DOWN,111:UP", 1},
        {"105-106:DOWN", 1}, // held: one press
        {"105:DOWN,108:DOWN,111:DOWN,114:DOWN,117:DOWN", 3},
    };
    for (const Case& c : cases) {
        start(c.script, 130);
        ui_disclaimer_pending = 0;
        EXPECT_TRUE(run([] { ui_main_menu(); })) << c.script;
        EXPECT_EQ(ui_main_menu_state.selected, c.selected) << c.script;
    }
}

// Over a thousand frames per case: left out of the sanitizer run.
using MainMenuLongTest = MainMenu;

TEST_F(MainMenuLongTest, DisclaimerPromptsAfter1044FramesAndClosesOnCross)
{
    // Opening: 35 frames; the first read of the pad waits one blank; the
    // 1044th frame of text is the first with the prompt.
    constexpr uint64_t prompt_frame = animation + 1 + 1044;
    struct Case {
        const char* script;
        uint64_t end;
        uint32_t reached;
        uint64_t returned_at; // 0: still running
    };
    const Case cases[] = {
        {"", prompt_frame, 1, 0},
        {"0-:CROSS", 0, 1, prompt_frame + animation},
        {"500:CROSS,1500-:CROSS", 0, 1, 1500 + 1 + animation}, // read after blank 1500, one more frame
    };
    for (const Case& c : cases) {
        start(c.script, c.end);
        const bool ended = run([] { ui_disclaimer_screen(); });
        EXPECT_EQ(ended, c.returned_at == 0) << c.script;
        EXPECT_EQ(ui_main_menu_state.disclaimer.reached, c.reached) << c.script << " " << c.end;
        if (c.returned_at) {
            EXPECT_EQ(blanks(), c.returned_at) << c.script;
        }
    }
}

TEST_F(MainMenu, ScrollingTextsWrapAfterTheirLastLine)
{
    struct Case {
        bool credits;
        int32_t top;
        int32_t top_after;   // after one more line has passed
        int lines_drawn;     // of ten, before the step
    };
    const Case cases[] = {
        {true, 0, 1, 10}, {true, 95, 96, 10}, {true, 100, 101, 5}, {true, 104, 0, 1},
        {false, 28, 29, 10}, {false, 37, 0, 1},
    };
    std::vector<std::string> lines;
    for (int i = 0; i < UI_CREDITS_LINES; ++i)
        lines.push_back("Line " + std::to_string(i));
    for (const Case& c : cases) {
        start("");
        put_records(ui_credits_text, sizeof ui_credits_text, lines);
        put_records(ui_disclaimer_text, sizeof ui_disclaimer_text, lines);
        ui_text_scroll& s = c.credits ? ui_main_menu_state.credits : ui_main_menu_state.disclaimer;
        s.top_line = c.top;
        s.reached = c.top == 37; // once reached, for good
        s.offset = 1;
        s.counter = 0;
        uint32_t reached = c.credits ? 0 : ui_draw_disclaimer_text();
        if (c.credits)
            ui_draw_credits_text();
        size_t glyphs = 0;
        for (int i = 0; i < c.lines_drawn; ++i)
            glyphs += lines[c.top + i].size();
        EXPECT_EQ(sprites_in(ui_packet_buffer).size(), glyphs) << c.credits << " " << c.top;
        EXPECT_EQ(s.top_line, c.top_after) << c.credits << " " << c.top;
        EXPECT_EQ(s.offset, 12);
        EXPECT_EQ(s.counter, 2);
        if (!c.credits) {
            EXPECT_EQ(reached, c.top >= 28 ? 1u : 0u) << "the flag comes with the 29th line and stays";
        }
        send_menu_packets();
    }
}

TEST_F(MainMenu, CreditsCloseOnTriangleAndGoOnWhereTheyStopped)
{
    start("0-:TRIANGLE");
    ui_credits_screen();
    EXPECT_EQ(blanks(), 2 * animation + 1) << "TRIANGLE held when the window opens closes it at once";

    start("200-:TRIANGLE");
    ui_credits_screen();
    const ui_text_scroll after = ui_main_menu_state.credits;
    EXPECT_EQ(after.top_line, 4) << "163 frames of text: a pixel every third frame";
    ui_screen = {};
    start("300-:TRIANGLE");
    ui_main_menu_state.credits = after;
    ui_credits_screen();
    EXPECT_EQ(ui_main_menu_state.credits.top_line, 4 + 7) << "the text goes on from there";
}

TEST_F(MainMenu, ChosenRomIsReturnedAndTheListReopensAfterTheGame)
{
    with_roms();
    // Power-on: the disclaimer, then the menu; CROSS on "Rom List", still held
    // when the list has opened, chooses its first entry.
    start("1100-1105:CROSS,1250-1400:CROSS");
    const char* path = ui_main_menu();
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "/RoMs/Game_0.bin");
    EXPECT_EQ(ui_rom_list_reopen, 1u);
    EXPECT_EQ(ui_disclaimer_pending, 0u);

    // After the game: fade, then the list at once; DOWN and CROSS.
    const uint64_t back = blanks();
    const std::string script = std::to_string(back + 110) + ":DOWN," + std::to_string(back + 115) + "-:CROSS";
    drive_pad(script);
    path = ui_main_menu();
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "/RoMs/Game_1.bin");
    EXPECT_LT(blanks() - back, fade + 3 * animation + 20) << "no main-menu window on the way";
}

TEST_F(MainMenu, TriangleInTheReopenedListLeadsToTheMenuWithItsItem)
{
    with_roms();
    start("110-112:TRIANGLE", 200);
    ui_disclaimer_pending = 0;
    ui_rom_list_reopen = 1;
    ui_main_menu_state.selected = 2;
    EXPECT_TRUE(run([] { ui_main_menu(); }));
    EXPECT_EQ(ui_rom_list_reopen, 0u);
    EXPECT_EQ(ui_main_menu_state.selected, 2u);
    // The list left at blank 110 and closed; the menu window has opened.
    EXPECT_EQ(ui_screen.open_v, 0);
}

} // namespace
