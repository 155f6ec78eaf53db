// The memory-card browser on a scratch card: the listing with its names,
// sizes and totals (damaged files included), scrolling through 12 files,
// the delete question and the messages that end a visit.
#include "screens_support.h"

using namespace screens_test;

namespace {

// The visit's loop reads the pad from blank 37 on (35 opening frames, the
// "Reading Memory Card..." frame, one blank's wait for the newly stable pad).
std::string at(int frame) { return std::to_string(36 + frame); }

class CardBrowser : public ScreenTest {
protected:
    scratch_card card_;
};

TEST_F(CardBrowser, ListsEveryFileWithItsGameNameAndSize)
{
    start("");
    const std::string long_name(70, 'A'); // no zero within the 64 bytes read
    card_.put("100.zvr", save_file(false, "DRAGON'S CASTLE", 64 + 8192));
    card_.put("100.zvs", save_file(true, "DRAGON'S CASTLE", 30000));
    card_.put("7.zvs", save_file(true, "SHORT", 65));     // shorter than a state's header
    card_.put("8.zvr", save_file(false, "SHORT", 40));    // shorter than an SRAM header
    card_.put("9.zvs", save_file(true, long_name, 5000));
    card_.put("options.cfg", std::vector<uint8_t>(16));   // not a save: not listed
    ASSERT_EQ(ui_card_read_list(), 0);

    const ui_card_browser_state_t& s = ui_card_browser_state;
    struct Row {
        const char* name;
        const char* path;
        uint32_t size, type;
    };
    const Row rows[] = {
        {"(SR) DRAGON'S CASTLE", "mc0:/zevo/100.zvr", 8, CARD_FILE_SRAM},
        {"DRAGON'S CASTLE", "mc0:/zevo/100.zvs", 29, CARD_FILE_STATE},
        {"7.zvs (damaged)", "mc0:/zevo/7.zvs", 0, CARD_FILE_STATE},
        {"8.zvr (damaged)", "mc0:/zevo/8.zvr", 0, CARD_FILE_SRAM},
        {nullptr, "mc0:/zevo/9.zvs", 4, CARD_FILE_STATE},
    };
    ASSERT_EQ(s.count, std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const card_file_entry& e = s.files[i];
        EXPECT_EQ(std::string(e.name), rows[i].name ? rows[i].name : long_name.substr(0, 49)) << i;
        EXPECT_STREQ(e.path, rows[i].path) << i;
        EXPECT_EQ(e.size, rows[i].size) << i;
        EXPECT_EQ(e.type, rows[i].type) << i;
    }
    EXPECT_EQ(s.usage, 8u + 29 + 4);
    int type, free, format;
    ASSERT_EQ(mcGetInfo(0, 0, &type, &free, &format), 0);
    EXPECT_EQ(s.free, free - 2);
    EXPECT_EQ(s.cursor.selected, 0u);
}

TEST_F(CardBrowser, HeldDownScrollsTwelveFilesEightRowsAtATime)
{
    start("0-:DOWN");
    for (int i = 0; i < 12; ++i)
        card_.put(std::to_string(10 + i) + ".zvs", save_file(true, "GAME " + std::to_string(i), 200));
    ASSERT_EQ(ui_card_read_list(), 0);
    std::vector<ui_list_cursor> after;
    for (int frame = 0; frame <= 60; ++frame) {
        EXPECT_EQ(ui_card_browser_input(), 0);
        after.push_back(ui_card_browser_state.cursor);
        gfx_wait_vsync(1);
    }
    auto where = [](const ui_list_cursor& c) { return std::vector<uint32_t>{c.selected, c.row, c.first}; };
    EXPECT_EQ(where(after[0]), (std::vector<uint32_t>{1, 1, 0}));
    EXPECT_EQ(where(after[30]), (std::vector<uint32_t>{4, 4, 0}));
    EXPECT_EQ(where(after[44]), (std::vector<uint32_t>{7, 7, 0}));
    EXPECT_EQ(where(after[46]), (std::vector<uint32_t>{8, 7, 1})) << "the eighth row shows first + 7";
    EXPECT_EQ(where(after[60]), (std::vector<uint32_t>{11, 7, 4})) << "and stops at the last file";
}

TEST_F(CardBrowser, DeletesAfterYesAndKeepsAfterNo)
{
    struct Case {
        std::vector<std::string> answer; // pressed in the question, No first
        bool deleted;
    };
    const Case cases[] = {{{}, false}, {{"RIGHT"}, true}, {{"LEFT"}, true}, {{"LEFT", "RIGHT"}, false}};
    for (const Case& c : cases) {
        card_.put("100.zvs", save_file(true, "DRAGON'S CASTLE", 3000));
        card_.put("7.zvs", save_file(true, "", 10)); // damaged: deletable all the same
        // DOWN to the damaged file; CROSS asks; the answer; CROSS answers and
        // closes the message at once; TRIANGLE leaves.
        std::string script = at(5) + ":DOWN," + at(10) + ":CROSS,";
        int frame = 15;
        for (const std::string& press : c.answer) {
            script += at(frame) + ":" + press + ",";
            frame += 3;
        }
        script += at(frame) + "-" + at(frame + 3) + ":CROSS," + at(frame + 10) + ":TRIANGLE";
        start(script);
        ui_card_browser();
        EXPECT_EQ(card_.has("7.zvs"), !c.deleted) << c.answer.size();
        EXPECT_TRUE(card_.has("100.zvs")) << c.answer.size();
        EXPECT_EQ(ui_card_browser_state.count, c.deleted ? 1u : 2u) << c.answer.size();
        EXPECT_EQ(ui_card_browser_state.cursor.selected, c.deleted ? 0u : 1u) << c.answer.size();
    }
}

TEST_F(CardBrowser, TheQuestionWaitsForANewPressOfCross)
{
    card_.put("100.zvs", save_file(true, "DRAGON'S CASTLE", 3000));
    // CROSS held from the question's opening: not an answer.  RIGHT (Yes),
    // then CROSS pressed anew.
    start(at(10) + "-" + at(20) + ":CROSS," + at(25) + ":RIGHT," + at(30) + "-" + at(32) + ":CROSS," + at(40) +
          ":TRIANGLE");
    ui_card_browser();
    EXPECT_FALSE(card_.has("100.zvs"));
    EXPECT_EQ(ui_card_browser_state.count, 0u) << "the last file gone: an empty list";
    EXPECT_EQ(ui_card_browser_state.cursor.selected, 0u);
}

TEST_F(CardBrowser, FailuresEndTheVisitAfterTheirMessage)
{
    struct Case {
        const char* name;
        bool card, folder;
    };
    const Case cases[] = {{"no card", false, true}, {"no save folder", true, false}, {"empty folder", true, true}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(card_.folder());
        if (c.folder)
            std::filesystem::create_directories(card_.folder());
        fio_set_medium("mc0", {c.card, 8192 * 1024, true});
        // The message waits for CROSS at loop frame 20; an empty list takes
        // no CROSS and stays until TRIANGLE.
        start(at(20) + ":CROSS+DOWN," + at(30) + ":TRIANGLE");
        ui_card_browser();
        const bool failed = !c.card || !c.folder;
        EXPECT_EQ(blanks(), 36u + (failed ? 20 : 30) + 35) << c.name;
        if (!failed) {
            EXPECT_EQ(ui_card_browser_state.count, 0u);
            EXPECT_EQ(ui_card_browser_state.usage, 0u);
        }
    }
}

} // namespace
