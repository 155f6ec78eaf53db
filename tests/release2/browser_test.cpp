// The second release's ROM browser over a CD folder tree served by the
// CD/DVD file-system module: the rows of each folder, walking into and out
// of folders, the cursor's moves and pages, the screen, and the limits that
// keep the folder path and the table inside their bounds.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/cd_tree.h"
#include "frontend/cdvd.h"
#include "platform/cdvd_server.h"
#include "platform/sif.h"
#include "release2/browser.h"
#include "scratch_folder.h"
#include "screens/screens_support.h"

namespace fs = std::filesystem;
using namespace screens_test;

namespace {

// A row as the test reads it: "name|path", with a '/' before the name of a folder.
std::vector<std::string> rows()
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < ui_rom_browser.count; ++i) {
        const rom_dir_entry& e = ui_rom_browser.table[i];
        out.push_back(std::string(e.directory ? "/" : "") + e.name + "|" + e.path);
    }
    return out;
}

// The folder picture of the build's datafile, read once as start-up reads it.
iif_image* shipped_folder_picture()
{
    static iif_image* const picture = [] {
        SifIopReset(nullptr, 0);
        fio_set_device_root("cdrom0", ZEVO_CD_DIR);
        static const char argument[] = "cdrom0:\\ZEVO.DAT;1";
        EXPECT_GT(SifLoadModule("cdrom0:\\VKDATA.IRX;1", sizeof argument, argument), 0) << "the build's CD folder";
        return datafile_read_picture("vkdata:zevo-folder.iif", 16, 16, "Failed to read folder texture!\n");
    }();
    return picture;
}

class Browser : public ScreenTest {
protected:
    void TearDown() override
    {
        cdvd_server_stop();
        ui_rom_browser.count = 0;
        ScreenTest::TearDown();
    }

    // The console after start-up with the pad on `script`, on a CD holding
    // `entries` (a trailing '/' makes a folder), its ROM folder listed.
    // Returns the fatal box of the listing, "" when it listed.
    std::string start_on(const std::vector<std::string>& entries, const std::string& script = "")
    {
        start(script);
        ui_folder_picture = shipped_folder_picture();
        console_test::serve_cd_tree(root_, entries);
        ee_host.end_after_vblanks = blanks() + 5;
        std::string box;
        if (run([] { ui_build_rom_list(); ui_list_rom_dir(0); }))
            box = ee_host.last_box.empty() ? "(no box)" : ee_host.last_box;
        ee_host.end_after_vblanks = blanks() + 50000;
        return box;
    }

    // Enters the folder row of that name (or ".."): whether it was entered.
    static bool enter(const std::string& name)
    {
        const std::string path = name == ".." ? "" : name;
        for (uint32_t i = 0; i < ui_rom_browser.count; ++i)
            if (ui_rom_browser.table[i].directory && path == ui_rom_browser.table[i].path)
                return ui_rom_browser_enter(ui_rom_browser.table[i]);
        ADD_FAILURE() << "no folder row " << name;
        return false;
    }

    const zevo_test::scratch_folder scratch_;
    const fs::path root_ = scratch_.path();
};

TEST_F(Browser, FoldersComeBeforeImagesAndDotDotLeadsBackUp)
{
    ASSERT_EQ(start_on({"RoMs/", "RoMs/Zeta/", "RoMs/b_game.bin", "RoMs/Alpha/", "RoMs/notes.txt", "RoMs/Road_Race.smd",
                        "RoMs/Alpha/Inner.bin", "RoMs/Alpha/Deep/", "RoMs/Alpha/Cold/", "RoMs/Alpha/C.bin",
                        "RoMs/Alpha/A.smd", "RoMs/Alpha/Deep/x.BIN", "RoMs/Zeta/Empty/"}),
              "");
    struct Step {
        const char* enter;   // the folder row entered before looking
        std::vector<std::string> rows;
        const char* path;
        uint32_t depth;
    };
    const std::vector<std::string> root = {"/Alpha|Alpha", "/Zeta|Zeta", "b game|/RoMs/b_game.bin",
                                           "Road Race|/RoMs/Road_Race.smd"};
    const std::vector<std::string> alpha = {"/..|", "/Cold|Cold", "/Deep|Deep", "A|/RoMs/Alpha/A.smd",
                                            "C|/RoMs/Alpha/C.bin", "Inner|/RoMs/Alpha/Inner.bin"};
    const Step steps[] = {
        {nullptr, root, "/RoMs", 0},
        {"Alpha", alpha, "/RoMs/Alpha", 1},
        {"Deep", {"/..|", "x|/RoMs/Alpha/Deep/x.BIN"}, "/RoMs/Alpha/Deep", 2},
        {"..", alpha, "/RoMs/Alpha", 1},
        {"Cold", {"/..|"}, "/RoMs/Alpha/Cold", 2}, // an empty folder shows ".." alone
        {"..", alpha, "/RoMs/Alpha", 1},
        {"..", root, "/RoMs", 0},
        {"Zeta", {"/..|", "/Empty|Empty"}, "/RoMs/Zeta", 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.enter ? s.enter : "(root)");
        ui_rom_list_screen_state.cursor = {3, 3, 0, 0, 0};
        if (s.enter != nullptr) {
            ASSERT_TRUE(enter(s.enter));
            EXPECT_EQ(ui_rom_list_screen_state.cursor.selected, 0u) << "the cursor starts on the first row";
            EXPECT_EQ(ui_rom_list_screen_state.cursor.first, 0u);
        }
        EXPECT_EQ(rows(), s.rows);
        EXPECT_STREQ(ui_rom_browser.path, s.path);
        EXPECT_EQ(ui_rom_browser.depth, s.depth);
    }
}

TEST_F(Browser, NamesAndPathsOfImages)
{
    const std::string long_name = std::string(66, 'L') + "_end"; // 70 characters and ".bin"
    ASSERT_EQ(start_on({"roms/", "roms/Space_Race_2.bin", "roms/.bin", "roms/" + long_name + ".bin", "roms/__x_.smd"}),
              "");
    EXPECT_EQ(rows(), (std::vector<std::string>{"|/roms/.bin", std::string(63, 'L') + "|/roms/" + long_name + ".bin",
                                                "Space Race 2|/roms/Space_Race_2.bin", "  x |/roms/__x_.smd"}))
        << "the ROM folder's name as the CD spells it; every listed path opens";
}

TEST_F(Browser, StartUpNeedsARomFolderThatListsSomething)
{
    struct Case {
        std::vector<std::string> cd;
        const char* box;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {{"Games/", "Games/a.bin", "RoMs.bin"}, "Failed to find rom directory", {}},
        {{"RoMs/"}, "No roms found on CD", {}},
        {{"RoMs/", "RoMs/a.txt"}, "No roms found on CD", {}},
        {{"RoMs/", "RoMs/One/", "RoMs/One/a.bin"}, "", {"/One|One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(start_on(c.cd), c.box);
        if (!*c.box) {
            EXPECT_EQ(rows(), c.rows);
        }
    }
}

TEST_F(Browser, AFolderPathPast255CharactersIsNotEntered)
{
    // "/RoMs" and three folders of 80 characters make 248; with its '/' a
    // folder of 6 characters reaches 255, one of 7 would pass it.
    const std::string a(80, 'a'), b(80, 'b'), c(80, 'c');
    const std::string deep = "RoMs/" + a + "/" + b + "/" + c + "/";
    ASSERT_EQ(start_on({"RoMs/", "RoMs/" + a + "/", deep, deep + "Six_66/", deep + "Seven_7/", deep + "game.bin"}), "");
    ASSERT_TRUE(enter(a));
    ASSERT_TRUE(enter(b));
    ASSERT_TRUE(enter(c));
    ASSERT_EQ(std::strlen(ui_rom_browser.path), 248u);
    // The image's whole path would not fit a row: it is not listed.
    EXPECT_EQ(rows(), (std::vector<std::string>{"/..|", "/Seven_7|Seven_7", "/Six_66|Six_66"}));

    ui_rom_list_screen_state.cursor = {1, 1, 0, 0, 0};
    const std::string before_path = ui_rom_browser.path;
    EXPECT_FALSE(enter("Seven_7"));
    EXPECT_EQ(ui_rom_browser.path, before_path) << "the list stays as it is";
    EXPECT_EQ(ui_rom_browser.depth, 3u);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(ui_rom_list_screen_state.cursor.selected, 1u);

    EXPECT_TRUE(enter("Six_66"));
    EXPECT_EQ(std::strlen(ui_rom_browser.path), 255u);
    EXPECT_EQ(rows(), std::vector<std::string>{"/..|"});
    EXPECT_TRUE(enter(".."));
    EXPECT_EQ(ui_rom_browser.path, before_path);
}

TEST_F(Browser, AFullFolderKeepsRoomForDotDot)
{
    std::vector<std::string> cd = {"RoMs/", "RoMs/Full/"};
    for (int i = 0; i < ROM_DIR_ENTRIES + 1; ++i)
        cd.push_back("RoMs/Full/g" + std::to_string(10000 + i) + ".bin");
    ASSERT_EQ(start_on(cd), "");
    ASSERT_TRUE(enter("Full"));
    ASSERT_EQ(ui_rom_browser.count, static_cast<uint32_t>(ROM_DIR_ENTRIES));
    EXPECT_STREQ(ui_rom_browser.table[0].name, "..");
    EXPECT_STREQ(ui_rom_browser.table[1].name, "g10000");
    EXPECT_STREQ(ui_rom_browser.table[ROM_DIR_ENTRIES - 1].name, "g13998") << "3999 entries after \"..\"";
}

// The cursor over a folder of `count` rows, pad word held from blank 0.
class BrowserInput : public Browser {
protected:
    void with_rows(uint32_t count, const std::string& held)
    {
        start("0-:" + held);
        static std::vector<rom_dir_entry> table(ROM_DIR_ENTRIES);
        ui_rom_browser.table = table.data();
        ui_rom_browser.count = count;
    }
};

TEST_F(BrowserInput, MovesWrapAndJumpAndPage)
{
    struct Case {
        uint32_t count;
        const char* held;
        ui_list_cursor before;
        uint32_t selected, row, first; // after one frame
    };
    const Case cases[] = {
        {25, "DOWN", {24, 9, 15, 0, 0}, 0, 0, 0},    // past the last row: the first
        {25, "UP", {0, 0, 0, 0, 0}, 24, 9, 15},      // before the first: the last
        {5, "UP", {0, 0, 0, 0, 0}, 4, 4, 0},
        {25, "DOWN", {9, 9, 0, 0, 0}, 10, 9, 1},     // scrolls
        {25, "UP", {10, 0, 10, 0, 0}, 9, 0, 9},
        {25, "L2", {3, 3, 0, 0, 0}, 24, 9, 15},
        {10, "L2", {3, 3, 0, 0, 0}, 9, 9, 0},
        {11, "L2", {3, 3, 0, 0, 0}, 10, 9, 1},
        {25, "L1", {17, 7, 10, 0, 0}, 0, 0, 0},
        {25, "L1+L2", {3, 3, 0, 0, 0}, 24, 9, 15},   // L2 first
        {25, "L2", {3, 3, 0, 5, 0}, 24, 9, 15},      // jumps need no delay
        {25, "RIGHT", {2, 2, 0, 0, 0}, 12, 2, 10},   // count - 20 = 5: from top 0 ...
        {25, "RIGHT", {12, 2, 10, 0, 0}, 12, 2, 10}, // ... but not from top 10
        {25, "LEFT", {15, 5, 10, 0, 0}, 15, 5, 10},  // LEFT only from a top of 11 or more
        {25, "LEFT", {16, 5, 11, 0, 0}, 6, 5, 1},
        {25, "DOWN", {3, 3, 0, 2, 0}, 3, 3, 0},      // not yet due
        {0, "DOWN", {0, 0, 0, 0, 0}, 0, 0, 0},       // nothing to move over
        {0, "L2", {0, 0, 0, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + c.held + " from " + std::to_string(c.before.selected));
        with_rows(c.count, c.held);
        ui_rom_list_screen_state.cursor = c.before;
        EXPECT_EQ(ui_rom_list_input(), 0);
        const ui_list_cursor& after = ui_rom_list_screen_state.cursor;
        EXPECT_EQ(after.selected, c.selected);
        EXPECT_EQ(after.row, c.row);
        EXPECT_EQ(after.first, c.first);
    }
}

TEST_F(BrowserInput, AHeldDirectionRepeatsAndWraps)
{
    with_rows(3, "DOWN");
    std::vector<uint32_t> seen;
    for (int frame = 0; frame < 45; ++frame) {
        ui_rom_list_input();
        if (seen.empty() || seen.back() != ui_rom_list_screen_state.cursor.selected)
            seen.push_back(ui_rom_list_screen_state.cursor.selected);
        gfx_wait_vsync(1);
    }
    // Moves at frames 0, 10, 20, 30, 40, then every 2 frames.
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 0, 1, 2, 0, 1}));
}

TEST_F(BrowserInput, OnlyANewPressChoosesOrLeaves)
{
    for (const char* button : {"CROSS", "TRIANGLE"}) {
        with_rows(3, button);
        const int action = button[0] == 'C' ? 1 : 2;
        EXPECT_EQ(ui_rom_list_input(), action) << button;
        gfx_wait_vsync(1);
        EXPECT_EQ(ui_rom_list_input(), 0) << button << " still held";
    }
}

TEST_F(Browser, TheScreenWalksFoldersAndReturnsTheChosenPath)
{
    // The window is open from blank 35.  Into "Alpha" (its first row), down
    // to "Deep" and into it, back up with "..", then down to "Inner.bin".  A
    // name from the CD is drawn as text, never used as a format.
    const std::vector<std::string> cd = {"RoMs/", "RoMs/Alpha/", "RoMs/Zeta/", "RoMs/Top.bin", "RoMs/%n%s%n.bin",
                                         "RoMs/Alpha/Deep/",
                                         "RoMs/Alpha/Inner.bin", "RoMs/Alpha/Deep/x.bin"};
    ASSERT_EQ(start_on(cd, "40:CROSS,44:DOWN,48:CROSS,52:CROSS,56:L2,60:CROSS"), "");
    EXPECT_STREQ(ui_rom_list_screen(), "/RoMs/Alpha/Inner.bin");
    EXPECT_EQ(ui_rom_list_reopen, 1u);

    // TRIANGLE leaves where the list is; the next visit starts there.
    ASSERT_EQ(start_on(cd, "40:CROSS,44:DOWN,48:TRIANGLE"), "");
    EXPECT_EQ(ui_rom_list_screen(), nullptr);
    EXPECT_EQ(ui_rom_list_reopen, 0u);
    EXPECT_STREQ(ui_rom_browser.path, "/RoMs/Alpha");
    EXPECT_EQ(ui_rom_list_screen_state.cursor.selected, 1u);
}

// The browser as a person sees it (tests/display/ref/screen_rom_browser.png):
// the ROM folder's three subfolders under the folder picture, then its
// images, the second row highlighted.
TEST_F(Browser, PictureOfAFolderList)
{
    ASSERT_EQ(start_on({"RoMs/", "RoMs/Action/", "RoMs/Puzzle/", "RoMs/Homebrew/", "RoMs/Road_Racer.bin",
                        "RoMs/Star_Pilot.smd", "RoMs/Zevo_Demo.bin"},
                       "50:DOWN"),
              "");
    ee_host.end_after_vblanks = 81;
    ASSERT_TRUE(run(ui_rom_list_screen)) << "the screen ended before the picture";
    expect_reference(gs_read_display(), "screen_rom_browser");
}

} // namespace
