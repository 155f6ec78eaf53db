// Runs a cartridge through the whole machine: headless for a number of frames
// (writing the displayed picture as PNG, the sound as a 48 kHz stereo WAV and
// printing a hash of the picture), or in a window in real time with the
// console's first pad (keyboard and game controllers, see the README) as the
// first emulated pad: SQUARE, CROSS, CIRCLE = A, B, C.  `zevo-run --help`
// lists the options, the pad-script syntax, the keys and the exit statuses.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/cart.h"
#include "core/log.h"
#include "core/frame_ring.h"
#include "core/machine.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/text.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/fileio.h"
#include "platform/gs.h"
#include "platform/pad.h"
#include "platform/pcm_output.h"
#include "platform/pcm_server.h"
#include "platform/png.h"
#include "platform/sif.h"
#include "sound/vkpcm.h"
#include "tools/run_frame.h"
#include "tools/run_pad_script.h"
#include "vdp/vdp.h"

namespace {

// frames stays -1 when --frames is not given, and main then picks 300 headless or no limit in a
// window; an empty picture or wav path means that file is not written.
struct run_options {
    long frames = -1;
    std::string cartridge;
    std::string picture;
    std::string wav;
    std::vector<run_pad_step> pad_script;
    bool fps = false;
};

// Printed as it stands by --help, after which the program exits 0.
constexpr const char* help_text = R"(usage: zevo-run [options] CARTRIDGE

Runs a Mega Drive / Genesis cartridge image (.bin or .smd).  Headless, it runs
a number of frames, can write the last picture and the sound, and prints
"frames N picture WxH hash H".  In a window it runs until the window closes.

Options (a value follows "=" or comes as the next argument):
  --frames N          frames to run (headless: 300; window: until closed)
  --renderer line|cell
  --pal, --ntsc       the console's region: its output mode and default region
  --window            run in a window in real time
  --headless          run without a window (the default)
  --picture FILE.png  write the displayed picture after the last frame
  --wav FILE.wav      write the sound of a headless run (a window plays it)
  --png PATTERN       write displayed frames as PNG files (%d: the frame)
  --png-interval N    with --png, every Nth displayed frame
  --pad SCRIPT        buttons of pad 1 held per frame (below)
  --fps               draw the frame counter over the picture
  --mute              sound option off
  --trace CHANNELS    print the emulator's diagnostics of the channels named,
                      comma-separated: 68k, z80, vdp, mem, io, sound, cart,
                      core, or all
  --help              this text

Pad script: entries separated by commas, each FRAME[-LAST]:BUTTON[+BUTTON...]
holding the buttons from frame FRAME to LAST (frames count from 0).  Buttons:
A B C UP DOWN LEFT RIGHT START.  Example: --pad 30-40:C,100:START+A

Keys in a window: the console's first pad plays the first emulated pad.
On the keyboard: arrows = D-pad, A / S / D (SQUARE / CROSS / CIRCLE) = A / B / C,
Return = START; Escape or closing the window ends the run.  A game controller
works too: D-pad or left stick, left / bottom / right face button = A / B / C,
START = START.  ZEVO_KEYBOARD_PADS and the README's table tell the rest.

Exit status: 0 after a clean run; 1 for bad options, a cartridge that cannot
be run or an output file that cannot be written; 2 when the emulation
stopped on an error.
)";

// Exits with status 1 and never returns, so callers inside the option lambda and the option chain
// need no return path after it.
[[noreturn]] void usage(const char* message)
{
    std::fprintf(stderr, "zevo-run: %s\n", message);
    std::fprintf(stderr, "usage: zevo-run [--frames N] [--renderer line|cell] [--pal|--ntsc] [--window|--headless]\n"
                         "                [--picture FILE.png] [--wav FILE.wav] [--pad SCRIPT] [--fps] [--mute]\n"
                         "                [--trace CHANNELS] CARTRIDGE\n"
                         "       zevo-run --help for the details\n");
    std::exit(1);
}

// Prints the emulator's diagnostics on the standard error, one line each.
void print_trace(void*, log_level, log_channel channel, const char* message)
{
    // Bit i of a channel is named by log_channel_names[i]; a channel value with no bit, or with
    // more than one, prints nothing, and the level is ignored.
    for (uint32_t i = 0; i < std::size(log_channel_names); ++i)
        if (channel == 1u << i)
            std::fprintf(stderr, "[%s] %s\n", log_channel_names[i], message);
}

// argc and argv arrive after the host layer has taken its own options out, so only zevo-run's
// options and the cartridge are left.
run_options parse_options(int argc, char** argv)
{
    run_options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // "--name=value" or "--name value".
        std::string_view v;
        // Checks the prefix and then insists on '=' or the end, so "--framesX" matches neither
        // form and falls through to the unknown-option branch; "--frames 10" consumes argv[i+1]
        // and moves i past it.
        const auto value = [&](std::string_view name) {
            if (a.substr(0, name.size()) != name)
                return false;
            if (a.size() == name.size()) {
                if (i + 1 >= argc)
                    usage((std::string(name) + " needs a value").c_str());
                v = argv[++i];
                return true;
            }
            if (a[name.size()] != '=')
                return false;
            v = a.substr(name.size() + 1);
            return true;
        };
        // Options are handled left to right, so a bad option before --help ends the run with
        // status 1 before the help is printed.
        if (a == "--help" || a == "-h") {
            std::fputs(help_text, stdout);
            std::exit(0);
        } else if (value("--frames")) {
            // Accepts 0 to 999999999; "--frames 0" runs no frame but still writes the picture and
            // prints the summary.
            if (!run_parse_count(v, o.frames))
                usage("--frames takes a whole number");
        } else if (value("--renderer")) {
            if (v == "line")
                frontend_options.renderer = 0;
            else if (v == "cell")
                frontend_options.renderer = 1;
            else
                usage("--renderer is line or cell");
        } else if (value("--picture")) {
            o.picture = v;
        } else if (value("--wav")) {
            o.wav = v;
        } else if (value("--pad")) {
            // The parser appends, so several --pad options add up to one script.
            if (!run_parse_pad_script(v, o.pad_script))
                usage("bad --pad script (FRAME[-LAST]:BUTTON[+BUTTON...],...)");
        } else if (value("--trace")) {
            const uint32_t channels = log_parse_channels(std::string(v).c_str());
            // A list with no known channel name parses to 0, which counts as an error.
            if (channels == 0)
                usage("--trace takes channel names separated by commas: 68k, z80, vdp, mem, io, sound, cart, core "
                      "or all");
            // A later --trace replaces the earlier channel set rather than adding to it.
            log_state = {print_trace, nullptr, channels};
        } else if (a == "--fps") {
            o.fps = true;
        } else if (a == "--mute") {
            frontend_options.sound_on = 0;
        } else if (a.substr(0, 2) == "--") {
            std::fprintf(stderr, "zevo-run: unknown option %s\n", argv[i]);
            usage("see the options below");
        } else if (o.cartridge.empty()) {
            o.cartridge = a;
        } else {
            usage("one cartridge at a time");
        }
    }
    if (o.cartridge.empty())
        usage("no cartridge given");
    return o;
}

// An output file must be writable before the run starts, so that a long run
// never ends without its result.  A file that was not there is removed again.
bool check_output_file(const std::string& path)
{
    if (path.empty())
        return true;
    std::error_code ec;
    // The folder test comes first, so a folder gets its own message instead of the error text from
    // fopen.
    if (std::filesystem::is_directory(path, ec)) {
        std::fprintf(stderr, "zevo-run: cannot write %s: it is a folder\n", path.c_str());
        return false;
    }
    const bool existed = std::filesystem::exists(path, ec);
    // Append mode creates a missing file but leaves an existing one's contents in place until the
    // real write.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) {
        std::fprintf(stderr, "zevo-run: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::fclose(f);
    // Removes only a file this check created, so a failed run leaves no empty output file.
    if (!existed)
        std::filesystem::remove(path, ec);
    return true;
}

// Checks the file before the loader sees it, so that a person gets a message
// that names the fault.  Returns false after printing it.
bool check_cartridge_file(const std::string& path)
{
    // Opening first makes a missing file or a permission problem report errno's reason.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zevo-run: cannot open cartridge %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::fprintf(stderr, "zevo-run: %s is a folder, not a cartridge file\n", path.c_str());
        return false;
    }
    const auto size = std::filesystem::file_size(path, ec);
    // 0x200 is the 512-byte header; when the size cannot be read, the message says 0 bytes.
    if (ec || size < 0x200) {
        std::fprintf(stderr, "zevo-run: %s is truncated (%ju bytes): a cartridge holds at least its 512-byte header\n",
                     path.c_str(), static_cast<uintmax_t>(ec ? 0 : size));
        return false;
    }
    // 0x1000000 bytes is the 16 MB limit named in the message; a file of exactly that size passes.
    if (size > 0x1000000) {
        std::fprintf(stderr, "zevo-run: %s is too large for a cartridge (%ju bytes, at most 16 MB)\n", path.c_str(),
                     static_cast<uintmax_t>(size));
        return false;
    }
    return true;
}

// Loads through the console's own file path: the file's folder serves as the
// CD's root.
bool load_cartridge(const std::string& path)
{
    const std::filesystem::path full = std::filesystem::absolute(path);
    // The cartridge's folder becomes the root of "cdfs", so "/games/x.bin" is opened as
    // "cdfs:x.bin".
    if (fio_set_device_root("cdfs", full.parent_path().c_str()) != 0) {
        std::fprintf(stderr, "zevo-run: cannot read the folder of %s\n", path.c_str());
        return false;
    }
    std::string name = "cdfs:" + full.filename().string();
    // cart_load_file is given a writable NUL-terminated copy of the name.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    try {
        cart_load_file(buffer.data());
    } catch (const EmulationError& e) {
        std::fprintf(stderr, "zevo-run: cannot load %s: %s\n", path.c_str(), e.what());
        return false;
    }
    // strcasestr matches "sega" in any case anywhere in the header's console field; a cartridge
    // that fails is unloaded before returning false.
    if (strcasestr(cart_info.console, "sega") == nullptr) {
        std::fprintf(stderr, "zevo-run: %s is not a Mega Drive / Genesis cartridge (no \"SEGA\" in its header)\n",
                     path.c_str());
        cart_unload();
        return false;
    }
    return true;
}

// The emulated buttons that the console's pad in port 0 holds (the left
// stick of an analog pad counts as the d-pad past a quarter of its travel).
uint32_t console_pad_buttons()
{
    unsigned char report[PAD_REPORT_SIZE];
    // A pad that is not stable or gives no report holds no buttons this frame.
    if (padGetState(0, 0) != PAD_STATE_STABLE || !padRead(0, 0, report))
        return 0;
    // Inverting the report's button bytes makes a set bit mean a held button for the table below.
    const uint16_t word = static_cast<uint16_t>(~(report[2] << 8 | report[3]));
    static constexpr struct {
        uint16_t bit;
        pad_button button;
    } map[] = {{ps2pad::square, PAD_A}, {ps2pad::cross, PAD_B},   {ps2pad::circle, PAD_C},
               {ps2pad::up, PAD_UP},    {ps2pad::down, PAD_DOWN}, {ps2pad::left, PAD_LEFT},
               {ps2pad::right, PAD_RIGHT}, {ps2pad::start, PAD_START}};
    uint32_t held = 0;
    for (const auto& m : map)
        if (word & m.bit)
            held |= 1u << m.button;
    // Only an analog pad's stick counts: with 0 to 255 per axis, 30 gives LEFT (or UP), 200 gives
    // RIGHT (or DOWN), and 128 gives neither, on top of any d-pad buttons.
    if (report[1] >> 4 == PAD_KIND_ANALOG) {
        const auto direction = [&held](uint8_t value, pad_button low, pad_button high) {
            held |= value < 64 ? 1u << low : value > 192 ? 1u << high : 0;
        };
        direction(report[6], PAD_LEFT, PAD_RIGHT);
        direction(report[7], PAD_UP, PAD_DOWN);
    }
    return held;
}

void set_pad(const run_options& o, long frame, bool window)
{
    // The console pad and the script are combined bit by bit, so either one can hold a button;
    // headless runs read the script alone.
    const uint32_t held = (window ? console_pad_buttons() : 0) | run_pad_held(o.pad_script, frame);
    // For example, the script 30-40:C at frame 35 sets pad_state.pad[0][PAD_C] to 1 and every
    // other button to 0.
    for (int b = 0; b < PAD_BUTTONS; ++b)
        pad_state.pad[0][b] = held >> b & 1;
}

// Closing the window or Escape (the console's power switch) ends the run
// loop; the summary is still printed.
struct power_off {};
// Installed as the host's end handler only for a window run; the throw unwinds out of the frame
// loop to main's catch.
[[noreturn]] void throw_power_off() { throw power_off{}; }

// FNV-1a over the picture's size and pixels.
uint64_t picture_hash(const gs_picture& p)
{
    // The FNV-1a 64-bit offset basis and, below, its prime.
    uint64_t h = 0xCBF29CE484222325ull;
    // Each 32-bit word is fed low byte first, four bytes per word.
    const auto add = [&h](uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            h ^= word >> (8 * i) & 0xFF;
            h *= 0x100000001B3ull;
        }
    };
    // Width and height come first, so the same pixels shown at another size give another hash.
    add(p.width);
    add(p.height);
    for (const uint32_t px : p.pixels)
        add(px);
    return h;
}

// Lets the display catch up with the last queued frame and shows it.
void show_last_frame()
{
    // Waits at most 16 polls, so a display that never drains its queue cannot hold up the end of
    // the run.
    for (int i = 0; i < 16 && frame_ring.queued > 0; ++i)
        ee_wait_poll();
    ee_poll(); // the presenter's drawing of it goes out by DMA
    gfx_show_buffer(frame_presenter.draw_buffer);
}

} // namespace

int main(int argc, char** argv)
{
    // Headless is set before the host options are read, so a host option can still switch to a
    // window.
    ee_host.output = ee_display_output::headless;
    // The host layer takes its own options out of argv and returns the new count.
    argc = ee_host_parse_options(argc, argv);
    // The counter is off unless --fps asks for it.
    frontend_options.frame_counter = 0;
    const run_options o = parse_options(argc, argv);
    const bool window = ee_host.output == ee_display_output::window;
    if (o.fps)
        frontend_options.frame_counter = 1;
    // These checks run before any start-up, so a bad path ends at once with status 1; the WAV path
    // is checked only headless, since a window plays the sound instead.
    if (!check_cartridge_file(o.cartridge) || !check_output_file(o.picture) ||
        (!window && !check_output_file(o.wav)))
        return 1;

    // The console's start-up, as far as the emulator needs it: the PCM output
    // module, the display, then the emulator's own modules.
    SifInitRpc(0);
    if (pcm_server_start() != 0) {
        std::fprintf(stderr, "zevo-run: the sound output could not start\n");
        return 1;
    }
    ee_kernel_reset();
    const int region = console_init_video();
    // A return of 3 from console_init_video makes PAL the default region; any other value makes it
    // NTSC.
    frontend_options.default_pal = region == 3 ? 1 : 0;
    frame_ring_reset();
    text_upload_font(&ui_packet_buffer, &text_font_small, 192);
    gfx_packet_flush(&ui_packet_buffer);
    try {
        // The start-up modules initialise in table order; a nonzero result is reported with the
        // module's name and code, and an EmulationError here ends with status 1.
        for (const machine_module& m : machine_modules.startup)
            if (const int r = m.init(); r != 0)
                ui_emulation_error("Failed to initialise %s module (%d)", m.name, r);
    } catch (const EmulationError& e) {
        std::fprintf(stderr, "zevo-run: %s\n", e.what());
        return 1;
    }
    if (!load_cartridge(o.cartridge))
        return 1;

    if (window) {
        pcm_output_set_live();
        pad_host_start(ee_host.pad, true);
        // Static, so the buffer handed to padPortOpen is allocated once and outlives the block.
        static void* pad_buffer = ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT);
        padInit(0);
        padPortOpen(0, 0, pad_buffer);
        padSetMainMode(0, 0, 1, 0);
        ee_host.end_handler = throw_power_off;
    } else {
        // Headless sound goes to the WAV path, which may be empty when no --wav was given.
        pcm_output_set_wav_path(o.wav);
    }
    // Without --frames, a headless run does 300 frames and a window run goes on until the
    // power-off throw.
    const long frames = o.frames >= 0 ? o.frames : window ? -1 : 300;

    int status = 0;
    bool powered_off = false;
    ui_menu_active = 0;
    sound_pcm_game_start();
    long frame = 0;
    // Sampled after each frame, so it keeps the largest backlog seen over the run.
    uint32_t backlog = 0; // the most sound waiting for the audio device
    try {
        // frame counts finished frames; after an exception it still names the frame that threw,
        // since the increment never ran.
        for (; frames < 0 || frame < frames; ++frame) {
            // run_frame reads the pad after the pacing wait, so set_pad sees the current frame
            // number and the latest console pad.
            run_frame([&] { set_pad(o, frame, window); });
            if (window)
                backlog = std::max(backlog, pcm_output_queued_frames());
        }
    } catch (const power_off&) {
        powered_off = true; // the window may be gone: no more blanks
    } catch (const EmulationError& e) {
        std::fprintf(stderr, "zevo-run: emulation error at frame %ld: %s\n", frame, e.what());
        std::fprintf(stderr, "zevo-run: the cartridge image may be damaged\n");
        status = 2;
    }
    // Cleared right after the loop, so a power-off cannot throw outside the try that catches it.
    ee_host.end_handler = nullptr;
    sound_pcm_game_stop();

    // The final frame is flushed to the display only after a clean, complete run; after an error
    // or a closed window the display is read as it stands.
    if (status == 0 && !powered_off)
        show_last_frame();
    // The picture is read, hashed and printed even after an error, so every run ends with its
    // summary line.
    const gs_picture picture = gs_read_display();
    if (!o.picture.empty() && !png_write(o.picture, picture)) {
        std::fprintf(stderr, "zevo-run: cannot write %s\n", o.picture.c_str());
        // A failed picture write sets 1 but never replaces an emulation error's 2.
        status = status ? status : 1;
    }
    std::printf("frames %ld picture %ux%u hash %016" PRIx64 "\n", frame, picture.width, picture.height,
                picture_hash(picture));
    if (window) {
        // Samples become milliseconds through the output rate: at 48000 samples per second, 4800
        // samples print as 100 ms.
        std::printf("sound backlog at most %u samples (%u ms)\n", backlog, backlog * 1000 / pcm_output_rate);
        std::printf("frames skipped %u\n", frame_ring.skipped);
    }
    // The cartridge is unloaded on every path that got past loading, and the status holds 0, 1 or
    // 2.
    cart_unload();
    return status;
}
