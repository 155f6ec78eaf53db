// The console's power switch in the built program: pressed on every screen
// (the headless end of the run at a chosen blank) with a writable, a
// read-only and a full card, and given as SIGTERM or SIGINT.  The switch
// always ends the program; a game's SRAM reaches the card exactly while its
// file is open and the game has not died; a write that fails leaves the
// previous file, says so on the standard error and ends with status 1.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "core/cart.h"
#include "platform/fileio.h"
#include "runner_support.h"
#include "testroms/sram/sram.h"

using namespace runner_test;

namespace {

using bytes = std::vector<uint8_t>;

bytes read_bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& file, const bytes& b)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// One of the two SRAM cartridges on the scratch CD, with its SRAM file as the
// card holds it before the run and as the game leaves it.
struct sram_cartridge {
    std::string rom;   // the file below RoMs
    std::string file;  // the SRAM file's name on the card
    bytes previous;    // a save of an earlier session
    bytes written;     // that save with the game's writes
};

sram_cartridge make_cartridge(const std::string& testrom, const std::string& rom)
{
    const bytes image = read_bytes(std::string(ZEVO_TESTROMS) + "/" + testrom + ".bin");
    if (image.size() <= 0x200) {
        ADD_FAILURE() << testrom << " is not a cartridge";
        return {};
    }
    char name[49] = {};
    cart_clean_text(name, image.data() + 0x120, 48);
    sram_cartridge c{rom, std::to_string(cart_checksum(image.data() + 0x200, uint32_t(image.size() - 0x200))) + ".zvr",
                     bytes(SRAM_FILE_HEADER_SIZE + 1024, 0xA5), {}};
    std::fill_n(c.previous.begin(), SRAM_FILE_HEADER_SIZE, 0);
    std::memcpy(c.previous.data(), name, std::strlen(name));
    c.written = c.previous;
    std::memcpy(c.written.data() + SRAM_FILE_HEADER_SIZE, SRAM_TEXT, std::strlen(SRAM_TEXT));
    return c;
}

constexpr fs::perms everyone_reads = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms everyone_enters = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

enum class card_kind { writable, read_only, full };
const char* card_name(card_kind k)
{
    return k == card_kind::writable ? "writable" : k == card_kind::read_only ? "read-only" : "full";
}

struct program_run {
    int status = -1; // exit status; -1 when the program died on a signal
    std::string output;
};

class PowerSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(program("zevo-rc1")) || !fs::exists(std::string(ZEVO_CD_DIR) + "/ZEVO.DAT") ||
            !fs::exists(std::string(ZEVO_TESTROMS) + "/sram_illegal.bin"))
            GTEST_SKIP() << "zevo-rc1, its CD folder or the SRAM cartridges are not built";
        // The unprivileged runs start in this folder and reach the program,
        // its CD and the card through it alone, whatever the umask.
        fs::permissions(dir_, fs::perms::owner_all | everyone_reads | everyone_enters);
        game_ = make_cartridge("sram", "Sram_Test.bin");
        dying_ = make_cartridge("sram_illegal", "Sram_Then_Illegal.bin");
    }

    void unlock_card() const
    {
        std::error_code ignored;
        fs::permissions(dir_ / "card", fs::perms::all, ignored);
        fs::permissions(dir_ / "card/zevo", fs::perms::all, ignored);
    }

    static std::string program(const std::string& name) { return std::string(ZEVO_TESTROMS) + "/../" + name; }

    // A copy of the built program in the scratch folder that every user may
    // run: the build folder may sit where the unprivileged user cannot go
    // (root's home, say), and its files may be root's alone.
    void copy_program(const std::string& name) const
    {
        const fs::path copy = dir_ / name;
        if (!fs::exists(copy)) {
            fs::copy_file(program(name), copy);
            fs::permissions(copy, everyone_reads | everyone_enters, fs::perm_options::add);
        }
    }

    // The CD folder "cd" of the scratch folder: copies of the program's own
    // datafile and drivers, with the two SRAM cartridges as its ROMs.
    void make_cd(const std::string& shipped_cd) const
    {
        const fs::path cd = dir_ / "cd";
        fs::remove_all(cd);
        fs::create_directories(cd / "RoMs");
        for (const char* f : {"ZEVO.DAT", "VKDATA.IRX", "LIBSD.IRX"})
            fs::copy_file(fs::path(shipped_cd) / f, cd / f);
        fs::copy_file(std::string(ZEVO_TESTROMS) + "/sram.bin", cd / "RoMs" / game_.rom);
        fs::copy_file(std::string(ZEVO_TESTROMS) + "/sram_illegal.bin", cd / "RoMs" / dying_.rom);
        fs::permissions(cd, everyone_reads | everyone_enters, fs::perm_options::add);
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(cd))
            fs::permissions(e.path(), e.is_directory() ? everyone_reads | everyone_enters : everyone_reads,
                            fs::perm_options::add);
    }

    // A card holding both cartridges' earlier saves; the card's size in KB
    // for the program (0: the default).
    uint64_t make_card(card_kind kind) const
    {
        const fs::path card = dir_ / "card";
        unlock_card();
        fs::remove_all(card);
        fs::create_directories(card / "zevo");
        for (const sram_cartridge* c : {&game_, &dying_})
            write_bytes(card / "zevo" / c->file, c->previous);
        if (kind == card_kind::read_only) {
            for (const sram_cartridge* c : {&game_, &dying_})
                fs::permissions(card / "zevo" / c->file, everyone_reads);
            fs::permissions(card / "zevo", everyone_reads | everyone_enters);
            fs::permissions(card, everyone_reads | everyone_enters);
        }
        if (kind != card_kind::full)
            return 0;
        // Exactly as large as what it holds: not one cluster free.
        EXPECT_EQ(fio_set_device_root("mc0", card.c_str()), 0);
        return fio_device_usage("mc0") / 1024;
    }

    // Starts a copy of a program headless in the scratch folder, on its CD
    // and card folders; as an unprivileged user when asked (a read-only
    // folder stops nobody who runs as root).  The child enters the scratch
    // folder before it drops its privileges and names what it holds by
    // relative paths, so the folders above it (a private temporary folder,
    // say) need not let that user through.  Its output goes to a file of the
    // scratch folder; after five minutes SIGALRM ends it.
    pid_t start(const std::string& name, uint64_t card_kb, const std::string& script, uint64_t end,
                const std::string& shots, bool unprivileged) const
    {
        const std::vector<std::string> environment = {
            "ZEVO_HEADLESS=1",
            "ZEVO_CDROM0_ROOT=cd",
            "ZEVO_CDFS_ROOT=cd",
            "ZEVO_MC0_ROOT=card",
            "ZEVO_MC0_SIZE_KB=" + std::to_string(card_kb ? card_kb : 8192),
            "ZEVO_PAD_SCRIPT=" + script,
            "ZEVO_END_AFTER_VBLANKS=" + std::to_string(end),
            "ZEVO_SHOTS=" + shots,
        };
        copy_program(name);
        const std::string folder = dir_.string(), path = "./" + name;
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = chdir(folder.c_str()) == 0 ? open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1;
            if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
                _exit(126);
            if (unprivileged && geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(126);
            alarm(300); // a run that never ends is ended (and fails)
            std::vector<char*> env;
            for (const std::string& e : environment)
                env.push_back(const_cast<char*>(e.c_str()));
            env.push_back(nullptr);
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            execve(path.c_str(), argv, env.data());
            _exit(127);
        }
        return pid;
    }

    program_run finish(pid_t pid) const
    {
        program_run r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const bytes out = read_bytes(dir_ / "output.txt");
        r.output.assign(out.begin(), out.end());
        return r;
    }

    const scratch_folder scratch_;
    const fs::path dir_ = scratch_.path();
    sram_cartridge game_, dying_;
};

// Where the switch is pressed: the pad script that leads there from power-on
// and the blank of the switch.  Whether the game's SRAM file is open then,
// and the box on screen.
struct screen_case {
    const char* name;
    std::string script;
    uint64_t blank;
    bool sram_open;
    const char* box; // the start of its message; nullptr: none
};

// The disclaimer lets the main menu take the pad at blank 1145; the main
// menu's items and the ROM list take a press each 70 to 80 blanks apart.
const std::string to_rom_list = "1160:CROSS,1230:CROSS";
const std::string to_game = to_rom_list + ",1310:CROSS";
const std::string to_ingame_menu = to_game + ",1400:SELECT";

const screen_case screens[] = {
    {"disclaimer", "", 600, false, nullptr},
    {"main menu", "1160:CROSS", 1220, false, nullptr},
    {"ROM list", to_rom_list, 1300, false, nullptr},
    {"game", to_game, 1400, true, nullptr},
    {"in-game menu", to_ingame_menu, 1460, true, nullptr},
    // "Return to Main Menu" at 1485: the window closes, then the picture fades to white.
    {"close and fade",
     to_ingame_menu + ",1450:DOWN,1454:DOWN,1458:DOWN,1462:DOWN,1466:DOWN,1470:DOWN,1474:DOWN,1485:CROSS", 1530, true,
     nullptr},
    // The dying cartridge writes its SRAM, runs into ILLEGAL at about 1440.
    {"emulation error box", to_rom_list + ",1300:DOWN,1310:CROSS", 1500, false, "Illegal instruction @ "},
    {"card browser", "1160:CROSS,1230:DOWN,1234:DOWN,1240:CROSS", 1340, false, nullptr},
};

TEST_F(PowerSwitch, OnEveryScreenWithEveryCard)
{
    make_cd(ZEVO_CD_DIR);
    for (const screen_case& s : screens) {
        for (const card_kind kind : {card_kind::writable, card_kind::read_only, card_kind::full}) {
            const std::string what = std::string(s.name) + ", " + card_name(kind) + " card";
            const uint64_t kb = make_card(kind);
            const program_run r =
                finish(start("zevo-rc1", kb, s.script, s.blank, "", kind == card_kind::read_only));
            const bool fails = s.sram_open && kind == card_kind::read_only;
            const std::string failure = "Unable to write SRAM save! (mc0:zevo/" + game_.file + ")";
            EXPECT_EQ(r.status, fails ? 1 : 0) << what << "\n" << r.output;
            EXPECT_EQ(count(r.output, "zevo: end at vertical blank " + std::to_string(s.blank) + "\n"), 1u)
                << what << "\n" << r.output;
            const std::string last = fails ? "zevo: last box: " + failure + "\n"
                                     : s.box ? std::string("zevo: last box: ") + s.box
                                             : "zevo: no box shown\n";
            EXPECT_EQ(count(r.output, last), 1u) << what << "\n" << r.output;
            EXPECT_EQ(count(r.output, "Zevo Error: "), size_t(fails) + (s.box != nullptr))
                << what << ": no box on the way out\n" << r.output;
            EXPECT_EQ(count(r.output, "Zevo Error: " + failure + "\n"), size_t(fails)) << what << "\n" << r.output;
            const bool written = s.sram_open && !fails;
            EXPECT_EQ(read_bytes(dir_ / "card/zevo" / game_.file), written ? game_.written : game_.previous) << what;
            EXPECT_EQ(read_bytes(dir_ / "card/zevo" / dying_.file), dying_.previous)
                << what << ": the dead game's SRAM is not written";
        }
    }
}

// A card folder that is not there yet is made at power-on, as an empty card:
// the game's save reaches it at switch-off.
TEST_F(PowerSwitch, ACardFolderNotThereYetIsMade)
{
    make_cd(ZEVO_CD_DIR);
    unlock_card();
    fs::remove_all(dir_ / "card");
    const program_run r = finish(start("zevo-rc1", 0, to_game, 1400, "", false));
    EXPECT_EQ(r.status, 0) << r.output;
    const bytes save = read_bytes(dir_ / "card/zevo" / game_.file);
    const std::string text = "SAVED BY THE GAME";
    EXPECT_NE(std::search(save.begin(), save.end(), text.begin(), text.end()), save.end()) << r.output;
}

// SIGTERM and SIGINT switch the console off as the window's close button
// does, in either program: the game's SRAM is written and the run ends.
TEST_F(PowerSwitch, SignalsDuringAGame)
{
    struct Case {
        const char* program;
        const char* shipped_cd;
        int signal;
    };
    const Case cases[] = {{"zevo-rc1", ZEVO_CD_DIR, SIGTERM}, {"zevo-rc2", ZEVO_CD_DIR "-rc2", SIGINT}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.program) + ", " + strsignal(c.signal);
        if (!fs::exists(program(c.program)) || !fs::exists(fs::path(c.shipped_cd) / "ZEVO.DAT")) {
            ADD_FAILURE() << what << ": the program or its CD is not built";
            continue;
        }
        make_cd(c.shipped_cd);
        const fs::path shot = dir_ / "in-game.png";
        fs::remove(shot);
        make_card(card_kind::writable);
        // The picture of a blank well into the game says when to send the
        // signal; the run would end by itself long after.
        const pid_t pid = start(c.program, 0, to_game, 20000, "1400:" + shot.string(), false);
        while (!fs::exists(shot) && waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, c.signal);
        const program_run r = finish(pid);
        EXPECT_EQ(r.status, 0) << what << "\n" << r.output;
        EXPECT_EQ(count(r.output, "zevo: power off at vertical blank "), 1u) << what << "\n" << r.output;
        EXPECT_EQ(read_bytes(dir_ / "card/zevo" / game_.file), game_.written) << what;
    }
}

} // namespace
