// Card files as tables of bytes: the options file, the save folder with
// icon.sys and the icon, the SRAM file, and every failure with its message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <optional>

#include "core/cart.h"
#include "tests/card/card_fixture.h"
#include "tests/core/cart_fixture.h"

using namespace card_test;

namespace {

using bytes = std::vector<uint8_t>;

// Builds a 16-byte options file that is zero except for bytes 2 to 7. For example,
// options_file({3, 1, 1, 0, 1, 0}) gives 0, 0, 3, 1, 1, 0, 1, 0 followed by eight zeros.
bytes options_file(std::initializer_list<uint8_t> bytes2to7)
{
    bytes b(16, 0);
    std::copy(bytes2to7.begin(), bytes2to7.end(), b.begin() + 2);
    return b;
}

// Holds the seven loaded settings as one value, so a single EXPECT_EQ reports all of them.
// operator<< prints them as digits run together, so the first case below prints as 1111010.
struct option_words {
    uint32_t pal, automatic, default_pal, renderer, sound, multimode, counter;
    bool operator==(const option_words&) const = default;
};

option_words current_options()
{
    const auto& o = frontend_options;
    return {machine_pal, o.region_auto, o.default_pal, o.renderer, o.sound_on, o.multimode_tv, o.frame_counter};
}

std::ostream& operator<<(std::ostream& os, const option_words& w)
{
    return os << w.pal << w.automatic << w.default_pal << w.renderer << w.sound << w.multimode << w.counter;
}

// These are the values a load leaves in place when there is no file or the file cannot be read, as
// the next test and the 10-byte case expect.
constexpr option_words defaults{0, 1, 0, 0, 1, 0, 1};

class CardOptions : public card_fixture {};

// The cases expect byte 2 to carry pal in bit 0 and the automatic setting in bit 1, and bytes 3 to
// 7 to count any nonzero value as on. So 0xFE loads as pal 0, automatic 1 and is saved as 2, and 9
// is saved as 1. An empty saved means the save must write the file back unchanged.
TEST_F(CardOptions, FileReadAndWrittenBack)
{
    struct Case {
        const char* what;
        bytes file;
        option_words loaded;
        messages said;
        bytes saved; // empty: as read
    } cases[] = {
        {"the documented example", options_file({3, 1, 1, 0, 1, 0}), {1, 1, 1, 1, 0, 1, 0}, {}, {}},
        {"stray bytes become on/off", options_file({0xFE, 7, 2, 9, 0x80, 0x40}), {0, 1, 1, 1, 1, 1, 1}, {},
         options_file({2, 1, 1, 1, 1, 1})},
        {"AUTO off, NTSC", options_file({0, 0, 0, 1, 0, 1}), {0, 0, 0, 0, 1, 0, 1}, {}, {}},
        {"a 10-byte file changes nothing", bytes(10, 1), defaults, {"error: Failed to read configuration file!"},
         options_file({2, 0, 0, 1, 0, 1})},
        {"bytes past 16 are not read", [] { bytes b = options_file({3, 1, 1, 0, 1, 0}); b.resize(40, 0xAA); return b; }(),
         {1, 1, 1, 1, 0, 1, 0}, {}, options_file({3, 1, 1, 0, 1, 0})},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh scratch card with the globals reset. shown is cleared
        // after the load, so the save's messages are checked on their own.
        TearDown();
        SetUp();
        put_card_file("options.cfg", c.file);
        card_load_options();
        EXPECT_EQ(current_options(), c.loaded) << c.what;
        EXPECT_EQ(shown, c.said) << c.what;
        shown.clear();
        card_save_options();
        // The 40-byte case expects a 16-byte file back, with its trailing 0xAA bytes dropped. The
        // 10-byte case expects the defaults to be written, with byte 2 set to 2 for the automatic
        // setting.
        EXPECT_EQ(card_file("options.cfg"), c.saved.empty() ? c.file : c.saved) << c.what;
        EXPECT_EQ(shown, messages{}) << c.what;
    }
}

TEST_F(CardOptions, WithoutFileOrCardTheDefaultsStayQuietly)
{
    card_load_options();
    EXPECT_EQ(current_options(), defaults);
    // With set_card(0), neither the load nor the save may show a message or create anything on the
    // card.
    set_card(0);
    card_load_options();
    card_save_options();
    EXPECT_EQ(shown, messages{});
    EXPECT_TRUE(all_files().empty());
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(CardOptions, FirstSaveMakesTheFolderWithItsDescriptionAndIcon)
{
    frontend_options.renderer = 1;
    card_save_options();
    EXPECT_EQ(shown, messages{});
    const card_files files = all_files();
    ASSERT_EQ(files.size(), 3u);
    // This is the defaults plus renderer 1: byte 2 is 2 for the automatic setting, byte 4 becomes
    // 1, and bytes 5 and 7 are 1 for sound and the counter.
    EXPECT_EQ(files.at("zevo/options.cfg"), options_file({2, 0, 1, 1, 0, 1}));
    EXPECT_EQ(files.at("zevo/icon.sys").size(), CARD_ICON_SYS_SIZE);
    EXPECT_EQ(files.at("zevo/zozaz.ico"), bytes(card_icon, card_icon + CARD_ICON_SIZE));
}

TEST_F(CardOptions, FailuresSayWhatFailedAndChangeNothingElse)
{
    // A full card: the folder cannot hold its icon.
    set_card(40);
    // 40 KB is far below the folder_kb of 76 KB that a later test reserves for icon.sys and the
    // icon. So the save fails while making the folder and must remove what it had made.
    card_save_options();
    EXPECT_EQ(shown, messages{"error: Failed to create ZEVO save!"});
    EXPECT_FALSE(fs::exists(folder())) << "no half-made folder stays";

    // A folder that cannot be written.
    set_card(8192);
    TearDown();
    SetUp();
    put_card_file("options.cfg", options_file({3, 1, 1, 0, 1, 0}));
    put_card_file("icon.sys", bytes(964, 1));
    // The folder and options.cfg are made read-only. The save runs in an unprivileged child
    // because root would write through these permissions. The message is compared inside the
    // child, since the child's shown is a copy the parent never sees.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
    fs::permissions(folder() / "options.cfg", fs::perms::owner_read | fs::perms::others_read);
    const card_files before = all_files();
    EXPECT_TRUE(as_unprivileged([] {
        card_save_options();
        return shown == messages{"error: Failed to open configuration file!"};
    }));
    // Nothing on the card may change, compared file by file and byte by byte.
    EXPECT_EQ(all_files(), before);
}

// --- the save folder -----------------------------------------------------

uint32_t le32(const bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// Reads four little-endian bytes as a float. memcpy moves the bits without reading the integer
// through a float pointer.
float lef(const bytes& b, size_t at)
{
    const uint32_t u = le32(b, at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

class CardFolder : public card_fixture {};

TEST_F(CardFolder, IconSysByteForByte)
{
    // The expected icon.sys starts as all zeros, and only the fields set below differ. Every
    // corner value is under 256, so only the low byte of each 4-byte word from offset 16 is set.
    ASSERT_GE(card_create_save_folder(), 0);
    const bytes sys = card_file("icon.sys");
    ASSERT_EQ(sys.size(), 964u);
    bytes expect(964, 0);
    std::memcpy(expect.data(), "PS2D", 4);
    expect[6] = 13;
    expect[12] = 96;
    const uint32_t corners[16] = {128, 0, 0, 0, 0, 128, 0, 0, 0, 0, 128, 0, 128, 128, 128, 0};
    for (int i = 0; i < 16; ++i)
        expect[16 + 4 * i] = static_cast<uint8_t>(corners[i]);
    const float lights[28] = {0.5f, 0.5f, 0.5f, 0, 0, -0.4f, -0.1f, 0, -0.5f, -0.5f, 0.5f, 0, 0.48f, 0.48f,
                              0.03f, 0, 0.5f, 0.33f, 0.2f, 0, 0.14f, 0.14f, 0.38f, 0, 0.5f, 0.5f, 0.5f, 0};
    // memcpy writes the floats in host byte order, so this matches the file's little-endian words
    // on a little-endian host.
    std::memcpy(expect.data() + 80, lights, sizeof lights);
    const uint8_t title[20] = {0x82, 0x79, 0x82, 0x64, 0x82, 0x75, 0x82, 0x6E, 0x82, 0x3F,
                               0x82, 0x72, 0x82, 0x81, 0x82, 0x96, 0x82, 0x85, 0x82, 0x93};
    std::memcpy(expect.data() + 192, title, sizeof title);
    // The icon's file name goes into three slots that are 64 bytes apart.
    for (size_t at : {260u, 324u, 388u})
        std::memcpy(expect.data() + at, "zozaz.ico", 9);
    EXPECT_EQ(sys, expect);
    // Word 5 of the block at offset 80, which is file offset 100, must read back as -0.4f through
    // lef.
    EXPECT_FLOAT_EQ(lef(sys, 80 + 4 * 5), -0.4f);
}

TEST_F(CardFolder, TitleConversion)
{
    struct Case {
        const char* text;
        bytes sjis;
    } cases[] = {
        {"A0 a", {0x82, 0x60, 0x82, 0x4F, 0x82, 0x3F, 0x82, 0x81}},
        {"Zz9", {0x82, 0x79, 0x82, 0x9A, 0x82, 0x58}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // Two guard bytes of 0xEE follow the room the title needs. Each character takes two bytes,
        // so "Zz9" fills six bytes and returns 3, while the empty text writes nothing and returns
        // 0.
        bytes out(c.sjis.size() + 2, 0xEE);
        EXPECT_EQ(card_title_to_sjis(out.data(), c.text), static_cast<int32_t>(std::strlen(c.text)));
        EXPECT_EQ(bytes(out.begin(), out.end() - 2), c.sjis) << c.text;
        // The byte right after the converted title must still be 0xEE, which shows that no
        // terminator is written.
        EXPECT_EQ(out[c.sjis.size()], 0xEE) << "no terminator";
    }
}

TEST_F(CardFolder, IconFileIsTheConsolesIconFormat)
{
    const bytes icon(card_icon, card_icon + CARD_ICON_SIZE);
    EXPECT_EQ(le32(icon, 0), 0x00010000u);
    EXPECT_EQ(le32(icon, 4), 1u);
    EXPECT_EQ(le32(icon, 8), 0x07u);
    EXPECT_EQ(le32(icon, 12), 0x3F800000u);
    EXPECT_EQ(le32(icon, 16), 1794u);
    // The vertex table starts at offset 20 and holds 1794 vertices of 24 bytes each, so the
    // animation block starts at 43076. Adding its 44 bytes and a 128 by 128 texture of two-byte
    // texels puts CARD_ICON_SIZE at 75888.
    const size_t animation = 20 + 1794 * 24;
    EXPECT_EQ(le32(icon, animation), 1u);
    EXPECT_EQ(le32(icon, animation + 16), 1u) << "one frame";
    EXPECT_EQ(le32(icon, animation + 20 + 4), 1u) << "one key";
    EXPECT_EQ(animation + 20 + 16 + 8 + 128 * 128 * 2, CARD_ICON_SIZE);
    // Every vertex lies inside the model's space and every texel is opaque.
    for (size_t v = 0; v < 1794; ++v) {
        const size_t at = 20 + v * 24;
        for (int k = 0; k < 3; ++k) {
            // The first three little-endian int16 values of each vertex must stay within 3 * 4096
            // = 12288 in either direction.
            const auto c = static_cast<int16_t>(icon[at + 2 * k] | icon[at + 2 * k + 1] << 8);
            ASSERT_LE(std::abs(c), 3 * 4096) << "vertex " << v;
        }
    }
    // The last 32768 bytes are the texture, and the top bit of each texel's high byte must be set.
    for (size_t t = CARD_ICON_SIZE - 32768; t < CARD_ICON_SIZE; t += 2)
        ASSERT_EQ(icon[t + 1] & 0x80, 0x80);
}

TEST_F(CardFolder, FailuresOfEachStepLeaveNoHalfMadeFolder)
{
    struct Case {
        const char* what;
        uint64_t card_kb;
        int32_t result;
    } cases[] = {
        {"no card", 0, -1},
        {"no room for icon.sys", 1, -2},
        {"no room for the icon", 2, -6},
        {"room for both", 77, 0},
    };
    // other.bin takes 1 KB, so the 77 KB case leaves exactly folder_kb = 76 KB for icon.sys and
    // the icon. Smaller cards fail at icon.sys (-2) or at the icon (-6), and no card at all gives
    // -1.
    write_file(root_ / "other.bin", bytes(1024, 1)); // 1 KB of the card is taken
    for (const auto& c : cases) {
        set_card(c.card_kb);
        EXPECT_EQ(card_create_save_folder(), c.result) << c.what;
        // The folder may exist only after the successful case, so any failed step must remove what
        // it made.
        EXPECT_EQ(fs::exists(folder()), c.result == 0) << c.what;
    }
    // The last case left the folder in place, so creating it again returns -1.
    EXPECT_EQ(card_create_save_folder(), -1) << "the folder exists already";
}

// --- SRAM ----------------------------------------------------------------

class CardSram : public card_fixture {
public:
    void SetUp() override
    {
        card_fixture::SetUp();
        // Builds a 64 KB image with text at 0x120 and SRAM declared from 0x200000 to 0x200FFF,
        // which the assert checks as 0x1000 bytes. The file name is zevo/, then the image's
        // checksum, then .zvr.
        std::vector<uint8_t> image = zevo_test::rom_image(0x10000);
        zevo_test::put_text(image, 0x120, "SRAM TEST CARTRIDGE");
        zevo_test::put_sram(image, 0x200000, 0x200FFF);
        cart_.emplace(std::move(image));
        ASSERT_EQ(cart_sram.length, 0x1000u);
        name_ = "zevo/" + std::to_string(cart_info.checksum) + ".zvr";
    }
    void TearDown() override
    {
        cart_.reset();
        card_fixture::TearDown();
    }
    // The tests expect cart_sram.buffer to have the file's layout: 64 header bytes and then the
    // SRAM, with cart_sram.data[0] landing at file offset 64.
    bytes sram_buffer() const { return {cart_sram.buffer, cart_sram.buffer + 64 + cart_sram.length}; }
    static bytes header()
    {
        bytes h(64, 0);
        // Copies at most 49 characters of the domestic name. Bytes 49 to 63 stay zero even for a
        // long name.
        std::strncpy(reinterpret_cast<char*>(h.data()), cart_info.name_domestic, 49);
        return h;
    }

    std::optional<zevo_test::started_image> cart_;
    std::string name_;
};

TEST_F(CardSram, CreatedThenReadThenFlushed)
{
    card_open_sram();
    EXPECT_EQ(shown, messages{});
    EXPECT_EQ(card_sram_open, 1u);
    bytes file = header();
    file.resize(64 + 0x1000, 0);
    // The first open creates the file as the header plus 0x1000 zero bytes, 4160 bytes in all.
    EXPECT_EQ(all_files().at(name_), file);

    // The game writes its SRAM; the flush keeps the file's length.
    cart_sram.data[0] = 0x12;
    cart_sram.data[0xFFF] = 0x34;
    // The expected file keeps the original header, so the flush must take the name from cart_info
    // and not from the buffer.
    std::memset(cart_sram.buffer, 'x', 49); // the name is written anew
    card_flush_sram();
    file[64] = 0x12;
    file[64 + 0xFFF] = 0x34;
    const bytes flushed = all_files().at(name_);
    ASSERT_EQ(flushed.size(), file.size());
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(flushed[i], file[i]) << "at " << i;

    // The next start reads it back.
    std::memset(cart_sram.buffer, 0, 64 + 0x1000);
    // With the buffer zeroed and the flag cleared, the open must fill all 4160 bytes again from
    // the file.
    card_sram_open = 0;
    card_open_sram();
    EXPECT_EQ(sram_buffer(), file);
    EXPECT_EQ(card_sram_open, 1u);
    EXPECT_EQ(shown, messages{});
}

TEST_F(CardSram, FlushKeepsALongerFileLong)
{
    bytes file = header();
    file.resize(64 + 0x1000 + 100, 0x77);
    // name_.substr(5) drops the "zevo/" prefix, because put_card_file and card_file add the folder
    // themselves. The file is 100 bytes longer than 4160 and filled with 0x77.
    put_card_file(name_.substr(5), file);
    card_open_sram();
    cart_sram.data[5] = 1;
    card_flush_sram();
    bytes want = file;
    want[64 + 5] = 1;
    // Only data byte 5, which is file byte 69, may change, and the 100 extra bytes must stay.
    EXPECT_EQ(card_file(name_.substr(5)), want);
}

TEST_F(CardSram, FailuresAndTheirMessages)
{
    // Each case must leave the SRAM closed, keep the flush silent, and leave every file that
    // existed before with its bytes. The 100-byte file is shorter than the 4160 needed, and 75 KB
    // is one kilobyte short of folder_kb.
    struct Case {
        const char* what;
        std::function<void(CardSram&)> prepare;
        messages said_at_open;
        messages said_at_flush;
    } cases[] = {
        {"no card: silent, nothing written back", [](CardSram&) { set_card(0); }, {}, {}},
        {"a short file is never overwritten",
         [](CardSram& t) { t.put_card_file(t.name_.substr(5), bytes(100, 9)); },
         {"error: Failed to read SRAM save!"}, {}},
        {"a full card", [](CardSram&) { set_card(75); }, {"error: Failed to create ZEVO save!"}, {}},
        {"a full card with the folder made",
         [](CardSram& t) {
             ASSERT_GE(card_create_save_folder(), 0);
             // Sets the card to two kilobytes more than it now uses, which cannot hold the
             // 4160-byte file.
             set_card(static_cast<uint64_t>(fio_device_usage("mc0") / 1024 + 2));
             (void)t;
         },
         {"error: Failed to write SRAM save!"}, {}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        c.prepare(*this);
        const card_files before = all_files();
        card_open_sram();
        EXPECT_EQ(shown, c.said_at_open) << c.what;
        EXPECT_EQ(card_sram_open, 0u) << c.what;
        shown.clear();
        // Flipping a byte makes any flush that does write show up in the comparison below.
        cart_sram.data[0] ^= 0xFF;
        card_flush_sram();
        EXPECT_EQ(shown, c.said_at_flush) << c.what;
        const card_files after = all_files();
        for (const auto& [name, content] : before)
            EXPECT_EQ(after.count(name) ? after.at(name) : bytes{}, content) << c.what << ": " << name;
    }
}

TEST_F(CardSram, ReadOnlyFolderAndAFileGoneBeforeTheFlush)
{
    ASSERT_GE(card_create_save_folder(), 0);
    // The folder is made read-only and the open runs in an unprivileged child, because root
    // ignores the mode. The message and the flag are checked inside the child.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
    EXPECT_TRUE(as_unprivileged([] {
        card_open_sram();
        return shown == messages{"error: Unable to create SRAM save!"} && card_sram_open == 0;
    }));
    fs::permissions(folder(), fs::perms::all);
    card_open_sram();
    ASSERT_EQ(card_sram_open, 1u);
    // Removing the file after a good open makes the flush fail, and the flush must not create the
    // file again.
    fs::remove(root_ / name_);
    card_flush_sram();
    EXPECT_EQ(shown, messages{"error: Unable to write SRAM save!"});
    EXPECT_FALSE(fs::exists(root_ / name_)) << "a flush does not create the file";
}

// A first start on a card without room for the game's SRAM file shows its
// box and leaves no file behind; the next start, on a card with room, creates
// the file, and the game's SRAM reaches the card at the power switch.
TEST_F(CardSram, AFailedCreateLeavesNothingAndTheNextStartKeepsTheSaves)
{
    // Reserves one kilobyte for the 964-byte icon.sys plus the icon rounded up: 1 + (75888 + 1023)
    // / 1024 = 76.
    constexpr uint64_t folder_kb = 1 + (CARD_ICON_SIZE + 1023) / 1024; // icon.sys and the icon
    // Every case leaves too little room for the 4160-byte file. The cases give two free kilobytes,
    // none, or folder_kb + 4 = 80 KB with 4 KB left after the folder, while 75 KB cannot hold the
    // folder itself.
    struct Case {
        const char* what;
        std::function<void()> fill; // makes the card too small for the file
        const char* said;
    } cases[] = {
        {"the folder there, two free clusters",
         [] {
             ASSERT_GE(card_create_save_folder(), 0);
             set_card(fio_device_usage("mc0") / 1024 + 2);
         },
         "error: Failed to write SRAM save!"},
        {"the folder there, not one cluster free",
         [] {
             ASSERT_GE(card_create_save_folder(), 0);
             set_card(fio_device_usage("mc0") / 1024);
         },
         "error: Failed to write SRAM save!"},
        {"no folder, room for the folder alone", [] { set_card(folder_kb + 4); }, "error: Failed to write SRAM save!"},
        {"no room for the folder either", [] { set_card(folder_kb - 1); }, "error: Failed to create ZEVO save!"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        c.fill();
        card_open_sram();
        EXPECT_EQ(shown, messages{c.said}) << c.what;
        EXPECT_EQ(card_sram_open, 0u) << c.what;
        EXPECT_FALSE(fs::exists(root_ / name_)) << c.what << ": the failed create left a file";

        // The next start of the game, on a card with room.
        set_card(8192);
        shown.clear();
        // Back on a large card, the open must succeed cleanly, so the failed create must not have
        // left anything that blocks it.
        card_open_sram();
        EXPECT_EQ(shown, messages{}) << c.what;
        EXPECT_EQ(card_sram_open, 1u) << c.what;
        cart_sram.data[0] = 0x5A;
        cart_sram.data[0xFFF] = 0xA5;
        // The power-off flush must report success and write the two changed bytes at file offsets
        // 64 and 4159.
        EXPECT_TRUE(card_flush_sram_at_power_off()) << c.what;
        bytes file = header();
        file.resize(64 + 0x1000, 0);
        file[64] = 0x5A;
        file[64 + 0xFFF] = 0xA5;
        EXPECT_EQ(card_file(name_.substr(5)), file) << c.what;
    }
}

} // namespace
