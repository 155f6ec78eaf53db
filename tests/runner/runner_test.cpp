// The cartridge runner end to end: real cartridges through the whole machine
// into stored reference pictures, stable hashes, sound measured with sox, the
// window under Xvfb, and clear refusals of files that are not cartridges.
#include <fstream>
#include <vector>

#include "platform/gs.h"
#include "platform/pcm_output.h"
#include "platform/png.h"
#include "runner_support.h"

using namespace runner_test;

namespace {

// Set ZEVO_UPDATE_REFS=1 to (re)write the reference pictures; look at each
// one before committing it.
bool updating_refs() { return std::getenv("ZEVO_UPDATE_REFS") != nullptr; }

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A cartridge image of `size` bytes with a proper header, whose program at
// 0x200 is the given 68000 words.
std::vector<uint8_t> tiny_cartridge(std::vector<uint16_t> program, size_t size = 0x400)
{
    // The image must be at least 0x200 + 2 × program.size() bytes. The default 0x400 leaves 256
    // words after the 512-byte header.
    std::vector<uint8_t> image(size, 0);
    // Stores a 32-bit value big-endian, as the 68000 reads it. For example, 0x200 lands as the
    // bytes 00 00 02 00 at `at` to `at`+3.
    const auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    // The first two longs are the 68000's reset vectors: the initial stack pointer, then the
    // address execution starts from. Pointing the second at 0x200 makes the CPU begin with the
    // given program.
    put32(0, 0xFFFFF0);
    put32(4, 0x200);
    // The console name field of the standard cartridge header at 0x100. Together with the region
    // byte below, it makes the image pass as a cartridge rather than being refused.
    const std::string console = "SEGA MEGA DRIVE ";
    std::copy(console.begin(), console.end(), image.begin() + 0x100);
    image[0x1F0] = 'U';
    // Each 68000 word goes high byte first. For example, 0x4E71 becomes 4E 71 at 0x200 and 0x201.
    for (size_t i = 0; i < program.size(); ++i) {
        image[0x200 + 2 * i] = static_cast<uint8_t>(program[i] >> 8);
        image[0x200 + 2 * i + 1] = static_cast<uint8_t>(program[i]);
    }
    return image;
}

// One reference-picture run. The options are passed to the runner verbatim, ahead of the --picture
// output and the cartridge path.
struct picture_case {
    const char* name;       // reference picture tests/runner/ref/<name>.png
    const char* cartridge;  // "demo" or a file of the free cartridges
    const char* options;
};

// How a case shows in the test list and in a failure.
void PrintTo(const picture_case& c, std::ostream* out) { *out << c.cartridge << " " << c.options; }

// Frames chosen where each program shows something a person recognises.
const picture_case picture_cases[] = {
    {"demo-start", "demo", "--frames=60"},
    {"demo-moved", "demo", "--frames=150 --pad=40-100:LEFT+UP,110:A,120-130:C"},
    {"demo-cell", "demo", "--frames=60 --renderer=cell"},
    {"demo-pal", "demo", "--frames=60 --pal"},
    {"sgdk-hello-world", "sgdk-hello-world.bin", "--frames=60"},
    {"sgdk-cube-3D", "sgdk-cube-3D.bin", "--frames=120"},
    {"sgdk-partic", "sgdk-partic.bin", "--frames=200"},
    {"sgdk-console", "sgdk-console.bin", "--frames=120"},
    {"sgdk-joy-test", "sgdk-joy-test.bin", "--frames=60 --pad=50-60:B+RIGHT"},
    {"witch-title", "witch.bin", "--frames=300"},
};

// "demo" names the demo cartridge built with the tests; any other value is a file among the free
// cartridges.
std::string cartridge_file(const char* cartridge)
{
    return std::string(cartridge) == "demo" ? demo_path() : free_rom(cartridge);
}

class RunnerPictures : public ::testing::TestWithParam<picture_case> {};

// Runs the case's cartridge with its options, writes the last frame to a scratch PNG, and requires
// it to match the stored reference pixel for pixel. The test skips, rather than fails, when the
// runner or the cartridge is not there.
TEST_P(RunnerPictures, MatchTheStoredReference)
{
    const picture_case& c = GetParam();
    if (!runner_built())
        GTEST_SKIP() << "runner not built at " << runner_path();
    const std::string cart = cartridge_file(c.cartridge);
    if (!fs::exists(cart))
        GTEST_SKIP() << "cartridge " << cart << " absent (free cartridges live in ../shared/testdata/roms)";
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    const std::string png = (dir / "out.png").string();
    const run_result r = run_runner(std::string(c.options) + " --picture=" + quote(png) + " " + quote(cart));
    ASSERT_EQ(r.status, 0) << r.output;

    gs_picture got;
    ASSERT_TRUE(png_read(png, got));
    const std::string ref = ref_path(std::string(c.name) + ".png");
    // In update mode the fresh picture replaces the reference and the test skips. A rewritten
    // reference is therefore never reported as a passing comparison.
    if (updating_refs()) {
        fs::create_directories(fs::path(ref).parent_path());
        fs::copy_file(png, ref, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "reference written: " << ref;
    }
    gs_picture want;
    ASSERT_TRUE(png_read(ref, want)) << "no reference picture " << ref;
    // Equal width and height come first, so the loop below can walk the two pixel buffers side by
    // side.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Counts every differing pixel instead of stopping at the first; any count above zero fails.
    size_t differing = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i)
        differing += got.pixels[i] != want.pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels differ from " << ref;
}

// Test names may hold only letters, digits and underscores, so each '-' becomes '_'. For example,
// "demo-start" runs as Cartridges/RunnerPictures.MatchTheStoredReference/demo_start.
INSTANTIATE_TEST_SUITE_P(Cartridges, RunnerPictures, ::testing::ValuesIn(picture_cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == '-')
                                     ch = '_';
                             return n;
                         });

TEST(Runner, HashIsStableRunToRunAndFollowsThePicture)
{
    if (!runner_built() || !fs::exists(demo_path()))
        GTEST_SKIP() << "runner or demo cartridge not built";
    const std::string args = "--frames=90 --pad=30-60:RIGHT " + quote(demo_path());
    const run_result a = run_runner(args), b = run_runner(args);
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    // printed_hash gives an empty string when no hash is printed. Requiring 16 characters stops
    // two hashless runs from passing the equality below as "" == "".
    EXPECT_EQ(printed_hash(a.output).size(), 16u) << a.output;
    EXPECT_EQ(printed_hash(a.output), printed_hash(b.output));
    // The same frames with LEFT held instead of RIGHT must give a different hash, so the hash
    // follows the picture and not just the frame count.
    const run_result moved = run_runner("--frames=90 --pad=30-60:LEFT " + quote(demo_path()));
    EXPECT_NE(printed_hash(moved.output), printed_hash(a.output)) << "the pad script moves the demo's ball";
}

TEST(Runner, RefusesFilesThatAreNotCartridgesWithAClearMessage)
{
    if (!runner_built())
        GTEST_SKIP() << "runner not built at " << runner_path();
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    // 300 bytes is too short to hold even the 0x200-byte header. The runner must report the exact
    // length, as "truncated (300 bytes)".
    write_file(dir / "short.bin", std::vector<uint8_t>(300, 0x4E));
    std::vector<uint8_t> foreign(4096, 0);
    // The PNG signature starts a 4096-byte file. Its length is enough for a cartridge, so only its
    // content can get it refused.
    const std::string text = "\x89PNG\r\n\x1a\n not a cartridge at all";
    std::copy(text.begin(), text.end(), foreign.begin());
    write_file(dir / "picture.png", foreign);
    write_file(dir / "empty.bin", {});

    struct Case {
        std::string arguments, message;
    } cases[] = {
        {quote((dir / "missing.bin").string()), "cannot open cartridge"},
        {quote((dir / "short.bin").string()), "truncated (300 bytes)"},
        {quote((dir / "empty.bin").string()), "truncated (0 bytes)"},
        {quote((dir / "picture.png").string()), "not a Mega Drive / Genesis cartridge"},
        {quote(dir.string()), "is a folder"},
        {"", "no cartridge given"},
        {"--frames=ten " + quote(demo_path()), "--frames takes a whole number"},
        {"--renderer=tile " + quote(demo_path()), "--renderer is line or cell"},
        {"--pad=10:X " + quote(demo_path()), "bad --pad script"},
        {"--pad=20-10:A " + quote(demo_path()), "bad --pad script"},
        {"--colour " + quote(demo_path()), "unknown option --colour"},
        {quote(demo_path()) + " --frames", "--frames needs a value"},
        {"--trace=vdp,sprites " + quote(demo_path()), "--trace takes channel names"},
        {"--picture=" + quote((dir / "no-folder" / "out.png").string()) + " " + quote(demo_path()),
         "cannot write " + (dir / "no-folder" / "out.png").string() + ": No such file or directory"},
        {"--wav " + quote((dir / "no-folder" / "out.wav").string()) + " " + quote(demo_path()),
         "cannot write " + (dir / "no-folder" / "out.wav").string()},
        {"--picture=" + quote(dir.string()) + " " + quote(demo_path()), "is a folder"},
    };
    for (const Case& c : cases) {
        // Each case gets --frames=1 in front. A case that wrongly ran would then finish at once
        // and print "frames 1 picture", which the third expectation catches.
        const run_result r = run_runner("--frames=1 " + c.arguments);
        EXPECT_EQ(r.status, 1) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
        EXPECT_EQ(r.output.find("frames 1 picture"), std::string::npos) << "no run after a refusal: " << c.arguments;
    }
    // The refused --picture and --wav writes must not create the missing folder on their way to
    // failing.
    EXPECT_FALSE(fs::exists(dir / "no-folder"));
}

TEST(Runner, HelpAndSpacedValuesAndTrace)
{
    if (!runner_built() || !fs::exists(demo_path()))
        GTEST_SKIP() << "runner or demo cartridge not built";
    const run_result help = run_runner("--help");
    EXPECT_EQ(help.status, 0) << help.output;
    for (const char* part : {"--frames N", "--trace CHANNELS", "FRAME[-LAST]:BUTTON[+BUTTON...]", "Exit status",
                             "Escape or closing the window ends the run"})
        EXPECT_NE(help.output.find(part), std::string::npos) << part << "\n" << help.output;

    // "--frames 60" runs as "--frames=60" does, and an output file that was
    // checked before the run is still written.
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    // The same run with every value joined by '='. Its hash must equal the spaced run's, so both
    // spellings parse to the same options.
    const run_result joined = run_runner("--frames=60 --pad=20-40:RIGHT " + quote(demo_path()));
    const run_result spaced = run_runner("--frames 60 --pad 20-40:RIGHT --picture " +
                                         quote((dir / "out.png").string()) + " " + quote(demo_path()));
    ASSERT_EQ(spaced.status, 0) << spaced.output;
    EXPECT_NE(spaced.output.find("frames 60 picture"), std::string::npos) << spaced.output;
    EXPECT_EQ(printed_hash(spaced.output), printed_hash(joined.output));
    EXPECT_TRUE(fs::exists(dir / "out.png"));

    // MOVE.W #$9F00,($C00004).l names VDP register 31, which does not exist.
    write_file(dir / "badreg.bin", tiny_cartridge({0x33FC, 0x9F00, 0x00C0, 0x0004, 0x60FE}));
    const std::string cart = quote((dir / "badreg.bin").string());
    // Only the vdp channel shows the message, prefixed "[vdp]" and with the program counter
    // 00000200 of the offending instruction. Other channels, or no --trace at all, must hide it.
    const run_result traced = run_runner("--frames=2 --trace vdp " + cart);
    EXPECT_EQ(traced.status, 0) << traced.output;
    EXPECT_NE(traced.output.find("[vdp] 00000200 [VDP] Invalid register (31)"), std::string::npos) << traced.output;
    const run_result other = run_runner("--frames=2 --trace=68k,z80 " + cart);
    EXPECT_EQ(other.output.find("Invalid register"), std::string::npos) << other.output;
    const run_result quiet = run_runner("--frames=2 " + cart);
    EXPECT_EQ(quiet.output.find("Invalid register"), std::string::npos) << quiet.output;
}

TEST(Runner, EmulationErrorStopsTheRunWithItsMessage)
{
    if (!runner_built())
        GTEST_SKIP() << "runner not built at " << runner_path();
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    // NOP, NOP, RESET: the machine cannot emulate the 68000's RESET line.
    write_file(dir / "reset.bin", tiny_cartridge({0x4E71, 0x4E71, 0x4E70, 0x60FE}));
    const run_result r = run_runner("--frames=10 --picture=" + quote((dir / "out.png").string()) + " " +
                                    quote((dir / "reset.bin").string()));
    // Status 2 marks an emulation error, apart from the status 1 of a refused input.
    EXPECT_EQ(r.status, 2) << r.output;
    // The program starts at 0x200 and each NOP is one word. Two NOPs (0x200, 0x202) therefore put
    // RESET at 0x204, the "204" in the message.
    EXPECT_NE(r.output.find("emulation error at frame 0: RESET @ 204"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the cartridge image may be damaged"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir / "out.png")) << "the picture is still written";
}

TEST(Runner, WindowModeRunsUnderXvfbWithoutASoundBacklog)
{
    if (!runner_built() || !fs::exists(demo_path()))
        GTEST_SKIP() << "runner or demo cartridge not built";
    // xvfb-run supplies the X server the --window mode needs. Without it the test cannot run at
    // all.
    if (run_command("command -v xvfb-run").status != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    // The host's display libraries (SDL, D-Bus, X) keep allocations that the
    // leak checker of a sanitizer build reports; every other check stays on.
    const run_result r = run_command("ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy timeout 120 xvfb-run -a " +
                                     quote(runner_path()) +
                                     " --window --frames=90 --pad=10-80:RIGHT --picture=" +
                                     quote((dir / "window.png").string()) + " " + quote(demo_path()));
    // If the output holds neither the frame count nor the program's name, the runner never got to
    // speak. That is taken as Xvfb failing, not as a runner fault, so the test skips.
    if (r.output.find("frames 90") == std::string::npos && r.output.find("zevo-run") == std::string::npos)
        GTEST_SKIP() << "Xvfb could not start: " << r.output;
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frames 90 picture 320x240"), std::string::npos) << r.output;
    // ~0u stays only if parsing fails, and the ASSERT on sscanf stops the test before that value
    // is used.
    unsigned skipped = ~0u;
    const size_t skip_at = r.output.find("frames skipped ");
    ASSERT_NE(skip_at, std::string::npos) << r.output;
    ASSERT_EQ(std::sscanf(r.output.c_str() + skip_at, "frames skipped %u", &skipped), 1);

    // The live queue never passes its cap.  How far below it stays depends on
    // how the host schedules the audio thread; the trim that brings it back
    // under its mark is tested on a device in console time.
    unsigned backlog = ~0u, ms = 0;
    const size_t at = r.output.find("sound backlog at most ");
    ASSERT_NE(at, std::string::npos) << r.output;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "sound backlog at most %u samples (%u ms)", &backlog, &ms), 2);
    // The largest queue the runner reports must stay within the PCM output's cap, whatever the
    // frame-skip count (which is printed on failure).
    EXPECT_LE(backlog, pcm_output_max_queued_frames) << skipped << " frames skipped\n" << r.output;

    // The window shows the same emulated picture as a headless run, unless the
    // host was too slow for real time: then frames are emulated without
    // drawing and the last one shown is older.
    if (skipped == 0) {
        EXPECT_EQ(printed_hash(r.output),
                  printed_hash(run_runner("--frames=90 --pad=10-80:RIGHT " + quote(demo_path())).output));
    }
}

// ---- Sound -------------------------------------------------------------------

TEST(RunnerSound, DemoTunePlaysItsFmAndPsgNotes)
{
    if (!runner_built() || !fs::exists(demo_path()))
        GTEST_SKIP() << "runner or demo cartridge not built";
    if (!have_sox())
        GTEST_SKIP() << "sox is not installed";
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    const std::string wav = (dir / "demo.wav").string();
    const run_result r = run_runner("--frames=150 --wav=" + quote(wav) + " " + quote(demo_path()));
    ASSERT_EQ(r.status, 0) << r.output;
    // The demo sets up for about 18 frames, then plays half a second of A4 on
    // the YM2612, half a second of C5 on the PSG, then its melody.
    EXPECT_EQ(wav_rms(wav, 0.0, 0.25), 0.0) << "silent while the cartridge starts";
    EXPECT_GT(wav_rms(wav, 0.4, 0.3), 0.05);
    // The window 0.4–0.7 s lies inside the A4 half second. The 12 Hz tolerance is one spectrum bin
    // of wav_peak_frequency.
    EXPECT_NEAR(wav_peak_frequency(wav, 0.4, 0.3), 440.0, 12.0) << "YM2612 A4";
    EXPECT_GT(wav_rms(wav, 0.9, 0.25), 0.02);
    // The window 0.9–1.15 s lies inside the PSG's half second; 523.3 Hz is C5.
    EXPECT_NEAR(wav_peak_frequency(wav, 0.9, 0.25), 523.3, 12.0) << "PSG C5";
    EXPECT_GT(wav_rms(wav, 1.4, 0.5), 0.05) << "the melody";
}

TEST(RunnerSound, MiniMusicPlaysItsEffectWhenCIsPressed)
{
    const std::string cart = free_rom("minimusic-sample.bin");
    if (!runner_built() || !fs::exists(cart))
        GTEST_SKIP() << "runner not built or " << cart << " absent";
    if (!have_sox())
        GTEST_SKIP() << "sox is not installed";
    const scratch_folder scratch;
    const fs::path& dir = scratch.path();
    const std::string quiet = (dir / "quiet.wav").string(), pressed = (dir / "pressed.wav").string();
    // A baseline run without the pad shows that the cartridge stays silent on its own, so the
    // sound in the second run comes from C.
    ASSERT_EQ(run_runner("--frames=120 --wav=" + quote(quiet) + " " + quote(cart)).status, 0);
    // C is held from frame 30 to 35, about half a second in. That is why 0–0.45 s must still be
    // silent and the effect is sought from 0.45 s.
    const run_result r = run_runner("--frames=120 --pad=30-35:C --wav=" + quote(pressed) + " " + quote(cart));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(wav_rms(quiet, 0.0, 2.0), 0.0) << "nothing plays until C is pressed";
    EXPECT_EQ(wav_rms(pressed, 0.0, 0.45), 0.0);
    EXPECT_GT(wav_rms(pressed, 0.45, 0.25), 0.005) << "the sound effect after C";
    // Its first notes sit near 400 Hz.
    EXPECT_NEAR(wav_peak_frequency(pressed, 0.45, 0.25), 404.0, 20.0);
    // 120 frames last about two seconds, so 1.2–2.0 s is the tail of the run. It must be silent
    // again once the effect has played out.
    EXPECT_EQ(wav_rms(pressed, 1.2, 0.8), 0.0) << "the effect is short and ends";
}

} // namespace
