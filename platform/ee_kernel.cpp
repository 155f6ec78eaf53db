#include "platform/ee_kernel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <signal.h>

#include "platform/dma.h"
#include "platform/gs.h"
#include "platform/gs_regs.h"
#include "platform/pcm_output.h"
#include "platform/png.h"
#include "platform/trace.h"
#include "platform/window.h"

ee_host_t ee_host;

namespace {

using clock_type = std::chrono::steady_clock;
constexpr uint64_t NS_PER_SECOND = 1'000'000'000;
constexpr int MAX_CAUSE = 15;

struct handler_entry_t {
    int cause;
    int id;
    intc_handler_t handler;
};

struct kernel_t {
    std::vector<handler_entry_t> handlers;
    int next_id = 1;
    uint32_t enabled_causes = 0;
    bool interrupts_enabled = true;
    bool vblank_pending = false;
    // The vertical blanks: number k of the current refresh falls at
    // origin + k x 1e9 / refresh.
    uint64_t vblank_origin = 0;
    uint64_t vblank_k = 1;
    bool wall_clock_started = false;
    clock_type::time_point wall_start{};
    uint64_t field = 0;
    bool read_out_due = false;      // a blank came since the window's last read-out
    uint64_t read_out_free_at = 0;  // console time before which no read-out starts
    ee_kernel_stats_t stats{0, 0, 0, 0, 60, 0, false, 0, 0};
    bool ending = false;                          // the power switch was pressed
    volatile std::sig_atomic_t switch_signal = 0; // SIGTERM or SIGINT came
};
kernel_t kernel;

void on_switch_signal(int) { kernel.switch_signal = 1; }

uint64_t next_vblank() { return kernel.vblank_origin + kernel.vblank_k * NS_PER_SECOND / kernel.stats.refresh; }

bool windowed() { return ee_host.output == ee_display_output::window; }

// Console time now: the wall clock with a window, the virtual clock headless.
uint64_t now()
{
    if (windowed()) {
        if (!kernel.wall_clock_started) {
            kernel.wall_clock_started = true;
            kernel.wall_start = clock_type::now() - std::chrono::nanoseconds(kernel.stats.time_ns);
        }
        kernel.stats.time_ns = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now() - kernel.wall_start).count());
    }
    return kernel.stats.time_ns;
}

std::string field_path(uint64_t field)
{
    std::string path = ee_host.png_pattern;
    const auto at = path.find("%d");
    if (at != std::string::npos)
        path.replace(at, 2, std::to_string(field));
    return path;
}

// Opens the window of a windowed run; without a display it says so, since
// running on unseen would only look like a hang.
bool open_window(uint32_t width, uint32_t height)
{
    if (window_is_open() || window_open(width, height))
        return true;
    std::fprintf(stderr, "zevo: no display to open a window on (%s); set DISPLAY, or run headless with ZEVO_HEADLESS=1\n",
                 window_error());
    return false;
}

// The field of each blank as PNG files, when asked for; taken before the
// blank's handlers run.
void record_field()
{
    ++kernel.field;
    if (!windowed() && ee_host.png_interval && !ee_host.png_pattern.empty() &&
        kernel.field % ee_host.png_interval == 0)
        png_write(field_path(kernel.field), gs_read_display());
    for (const ee_host_shot& shot : ee_host.shots)
        if (shot.vblank == kernel.stats.vblanks && !png_write(shot.path, gs_read_display()))
            std::fprintf(stderr, "zevo: cannot write %s\n", shot.path.c_str());
}

// The display circuits read out the picture on screen to the window, once
// for all the blanks that came due and only after their handlers ran.  On a
// busy path a slow read-out holds back the next one; in a wait the program
// has nothing else to do.
void read_out(bool waiting)
{
    if (!kernel.read_out_due || kernel.vblank_pending)
        return;
    if (!windowed() && ee_host.window_stand_in == nullptr) {
        kernel.read_out_due = false;
        return;
    }
    if (!waiting && now() < kernel.read_out_free_at)
        return;
    kernel.read_out_due = false;
    const gs_picture picture = gs_read_display();
    if (windowed() && !open_window(picture.width, picture.height))
        std::exit(1);
    const uint64_t start = now();
    if (!windowed())
        ee_host.window_stand_in(picture, kernel.stats.vblanks);
    else if (!window_show(picture))
        ee_host_end("power off"); // the window was closed: the console is switched off
    ++kernel.stats.read_outs;
    // Held back by as long as it took, up to two fields; the window's first
    // picture, which sets the window up, holds nothing back.
    const uint64_t end = now();
    if (kernel.stats.read_outs > 1)
        kernel.read_out_free_at = end + std::min(end - start, 2 * NS_PER_SECOND / kernel.stats.refresh);
}

void deliver()
{
    if (!kernel.vblank_pending || !kernel.interrupts_enabled || kernel.stats.in_interrupt)
        return;
    kernel.vblank_pending = false;
    kernel.stats.in_interrupt = true;
    kernel.interrupts_enabled = false;
    // A copy: a handler may remove itself.
    const std::vector<handler_entry_t> handlers = kernel.handlers;
    for (const auto& h : handlers)
        if (h.cause == INTC_VBLANK_START)
            h.handler(h.cause);
    kernel.stats.in_interrupt = false;
    kernel.interrupts_enabled = true;
}

// The start of one vertical blank at its due time.
void vblank()
{
    ++kernel.stats.vblanks;
    ++kernel.vblank_k;
    dma_service(); // a transfer started before the blank has reached the GS
    // The sound hardware runs on: the IOP's players add the blank's span of samples.
    pcm_output_tick(pcm_output_rate / kernel.stats.refresh);
    record_field();
    kernel.read_out_due = true;
    pad_host_vblank(kernel.stats.vblanks);
    if (ee_host.end_after_vblanks && kernel.stats.vblanks >= ee_host.end_after_vblanks)
        ee_host_end("end");
    if (kernel.switch_signal)
        ee_host_end("power off");
    if (kernel.enabled_causes & (1u << INTC_VBLANK_START))
        kernel.vblank_pending = true;
    deliver();
}

// Every blank that is due by now happens, one after the other.
void catch_up()
{
    const uint64_t t = now();
    if (windowed() && t > next_vblank() + 4 * NS_PER_SECOND / kernel.stats.refresh) {
        // Far behind the wall clock (the host was busy): drop the lost blanks.
        kernel.vblank_origin = t;
        kernel.vblank_k = 1;
        vblank();
        return;
    }
    while (t >= next_vblank())
        vblank();
}

} // namespace

int AddIntcHandler(int cause, intc_handler_t handler, int)
{
    if (cause < 0 || cause > MAX_CAUSE || !handler)
        return -1;
    const int id = kernel.next_id++;
    kernel.handlers.push_back({cause, id, handler});
    return id;
}

int RemoveIntcHandler(int cause, int handler_id)
{
    for (auto it = kernel.handlers.begin(); it != kernel.handlers.end(); ++it)
        if (it->cause == cause && it->id == handler_id) {
            kernel.handlers.erase(it);
            return 0;
        }
    return -1;
}

int _EnableIntc(int cause)
{
    if (cause < 0 || cause > MAX_CAUSE)
        return 0;
    const bool was = kernel.enabled_causes & (1u << cause);
    kernel.enabled_causes |= 1u << cause;
    return was ? 0 : 1;
}

int _DisableIntc(int cause)
{
    if (cause < 0 || cause > MAX_CAUSE)
        return 0;
    const bool was = kernel.enabled_causes & (1u << cause);
    kernel.enabled_causes &= ~(1u << cause);
    return was ? 1 : 0;
}

void DI() { kernel.interrupts_enabled = false; }
void EI() { kernel.interrupts_enabled = true; }

void SetGsCrt(short, short mode, short)
{
    const uint32_t refresh = mode == 3 ? 50 : 60;
    if (refresh != kernel.stats.refresh) {
        kernel.vblank_origin = now();
        kernel.vblank_k = 1;
        kernel.stats.refresh = refresh;
    }
}

uint32_t ee_cop2_control(int) { return 0; } // no force-break or reset pending

void ee_set_cop2_control(int reg, uint32_t value)
{
    if (reg == VU0_FBRST && (value & VU0_FBRST_RESET))
        ++kernel.stats.vu0_resets;
}

void ee_sync_p() {}

void GsPutIMR(uint64_t imr) { kernel.stats.imr = imr; }
void FlushCache(int mode)
{
    platform_trace("FlushCache", mode);
    ++kernel.stats.flush_cache;
}
void iFlushCache(int) { ++kernel.stats.iflush_cache; }

namespace {
bool is_dma(uint32_t address) { return address >= 0x10008000 && address < 0x1000F000; }
bool is_gs(uint32_t address) { return address >= 0x12000000 && address < 0x12002000; }
} // namespace

void ee_write32(uint32_t address, uint32_t value)
{
    if (is_dma(address))
        dma_write32(address, value);
    else if (is_gs(address))
        gs_priv_write64(address, value);
}

uint32_t ee_read32(uint32_t address)
{
    if (address == gs::GIF_STAT)
        return gs_gif_stat();
    if (is_dma(address))
        return dma_read32(address);
    if (is_gs(address))
        return static_cast<uint32_t>(gs_priv_read64(address));
    return 0;
}

void ee_write64(uint32_t address, uint64_t value)
{
    if (is_gs(address))
        gs_priv_write64(address, value);
    else if (is_dma(address))
        dma_write32(address, static_cast<uint32_t>(value));
}

uint64_t ee_read64(uint32_t address)
{
    if (is_gs(address))
        return gs_priv_read64(address);
    return ee_read32(address);
}

uint8_t ee_read8(uint32_t address)
{
    if (address == BOOT_ROM_REGION)
        return static_cast<uint8_t>(ee_host.region_letter);
    return 0;
}

void ee_poll()
{
    dma_service();
    catch_up();
    deliver();
    read_out(false);
}

void ee_wait_poll()
{
    if (dma_service()) { // a wait for DMA, which is done now: not idle
        catch_up();
        deliver();
        read_out(false);
        return;
    }
    catch_up();
    if (kernel.vblank_pending && kernel.interrupts_enabled && !kernel.stats.in_interrupt) {
        deliver();
        read_out(true);
        return;
    }
    // Nothing else can change what the caller waits for: let time run to the
    // next vertical blank.
    const uint64_t due = next_vblank();
    if (windowed()) {
        const uint64_t t = now();
        if (due > t)
            std::this_thread::sleep_for(std::chrono::nanoseconds(due - t));
    } else {
        kernel.stats.time_ns = due;
    }
    catch_up();
    deliver();
    read_out(true);
}

void ee_advance_time(uint64_t nanoseconds)
{
    if (!windowed()) {
        // Step through every blank on the way, each at its own time.
        const uint64_t end = kernel.stats.time_ns + nanoseconds;
        while (next_vblank() <= end) {
            kernel.stats.time_ns = next_vblank();
            dma_service();
            vblank();
        }
        kernel.stats.time_ns = end;
    }
    ee_poll();
}

void ee_host_busy(uint64_t nanoseconds)
{
    if (!windowed())
        kernel.stats.time_ns += nanoseconds;
}

int ee_host_parse_options(int argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--pal"))
            ee_host.region_letter = 'E';
        else if (!std::strcmp(a, "--ntsc"))
            ee_host.region_letter = 'A';
        else if (!std::strcmp(a, "--headless"))
            ee_host.output = ee_display_output::headless;
        else if (!std::strcmp(a, "--window"))
            ee_host.output = ee_display_output::window;
        else if (!std::strncmp(a, "--png=", 6))
            ee_host.png_pattern = a + 6;
        else if (!std::strcmp(a, "--png") && i + 1 < argc)
            ee_host.png_pattern = argv[++i];
        else if (!std::strncmp(a, "--png-interval=", 15))
            ee_host.png_interval = static_cast<uint32_t>(std::strtoul(a + 15, nullptr, 10));
        else if (!std::strcmp(a, "--png-interval") && i + 1 < argc)
            ee_host.png_interval = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else
            argv[out++] = argv[i];
    }
    if (out < argc)
        argv[out] = nullptr;
    return out;
}

const ee_kernel_stats_t& ee_kernel_stats() { return kernel.stats; }

void ee_kernel_reset()
{
    kernel = kernel_t{};
    dma_power_on();
    gs_power_on();
    pad_power_on();
}

namespace {

bool parse_count(const char* text, uint64_t& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno || *end || *text == '-')
        return false;
    out = v;
    return true;
}

// N:FILE entries separated by commas.
bool parse_shots(const std::string& text, std::vector<ee_host_shot>& out)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string entry = text.substr(at, comma - at);
        at = comma + 1;
        const size_t colon = entry.find(':');
        ee_host_shot shot;
        if (colon == std::string::npos || colon + 1 == entry.size() ||
            !parse_count(entry.substr(0, colon).c_str(), shot.vblank) || shot.vblank == 0)
            return false;
        shot.path = entry.substr(colon + 1);
        out.push_back(shot);
    }
    return true;
}

bool read_text_file(const std::string& path, std::string& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Prints each console call whose name is in the comma-separated list.
void print_calls(const std::string& names)
{
    platform_set_trace_hook([list = "," + names + ","](const platform_call& call) {
        if (list.find("," + call.name + ",") == std::string::npos)
            return;
        std::string line = "zevo: call " + call.name + "(";
        for (size_t i = 0; i < call.args.size(); ++i)
            line += (i ? ", " : "") + call.args[i];
        std::fprintf(stderr, "%s)\n", line.c_str());
    });
}

bool bad_option(const char* name, const std::string& why)
{
    std::fprintf(stderr, "zevo: %s: %s\n", name, why.c_str());
    return false;
}

} // namespace

bool ee_host_apply_environment(ee_display_output preferred)
{
    const char* headless = std::getenv("ZEVO_HEADLESS");
    ee_host.output = headless && *headless && std::strcmp(headless, "0") != 0 ? ee_display_output::headless : preferred;
    if (const char* v = std::getenv("ZEVO_END_AFTER_VBLANKS"); v && *v)
        if (!parse_count(v, ee_host.end_after_vblanks))
            return bad_option("ZEVO_END_AFTER_VBLANKS", "expected a count of vertical blanks");
    if (const char* v = std::getenv("ZEVO_SHOTS"); v && *v)
        if (ee_host.shots.clear(); !parse_shots(v, ee_host.shots))
            return bad_option("ZEVO_SHOTS", "expected BLANK:FILE.png entries separated by commas (BLANK from 1)");
    // Headless means no sound device either: the sound goes to ZEVO_WAV when
    // asked, else nowhere.
    if (const char* v = std::getenv("ZEVO_WAV"); v && *v)
        pcm_output_set_wav_path(v);
    else if (ee_host.output == ee_display_output::headless)
        pcm_output_set_wav_path("");
    if (const char* v = std::getenv("ZEVO_TRACE_CALLS"); v && *v)
        print_calls(v);
    if (const char* v = std::getenv("ZEVO_KEYBOARD_PADS"); v && *v) {
        if (std::strlen(v) != 1 || v[0] < '0' || v[0] > '2')
            return bad_option("ZEVO_KEYBOARD_PADS", "expected 0, 1 or 2");
        ee_host.pad.keyboard_pads = v[0] - '0';
    }
    if (const char* v = std::getenv("ZEVO_PAD_OPEN_FAILS"); v && *v)
        ee_host.pad.open_fails = std::strcmp(v, "0") != 0;
    if (const char* v = std::getenv("ZEVO_PAD_SCRIPT"); v && *v) {
        ee_host.pad.script = v;
        if (v[0] == '@' && (ee_host.pad.script.clear(), !read_text_file(v + 1, ee_host.pad.script)))
            return bad_option("ZEVO_PAD_SCRIPT", std::string("cannot read ") + (v + 1));
        std::string error;
        if (!pad_host_check_script(ee_host.pad.script, error))
            return bad_option("ZEVO_PAD_SCRIPT", error);
    }
    pad_host_start(ee_host.pad, ee_host.output == ee_display_output::window);
    return true;
}

bool ee_host_open_display()
{
    struct sigaction action {};
    action.sa_handler = on_switch_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return !windowed() || open_window(320, 240);
}

void ee_host_note_box(const char* message)
{
    ee_host.last_box = message;
    ++ee_host.boxes_shown;
    std::fprintf(stderr, "Zevo Error: %s\n", message);
}

void ee_host_end(const char* why)
{
    if (kernel.ending)
        return;
    kernel.ending = true;
    const int status = ee_host.power_off_handler ? ee_host.power_off_handler() : 0;
    std::printf("zevo: %s at vertical blank %llu\n", why, static_cast<unsigned long long>(kernel.stats.vblanks));
    if (ee_host.boxes_shown)
        std::printf("zevo: last box: %s\n", ee_host.last_box.c_str());
    else
        std::printf("zevo: no box shown\n");
    std::fflush(stdout);
    std::fflush(stderr);
    if (ee_host.end_handler) {
        kernel.ending = false; // a test's or the runner's handler throws, and the process runs on
        ee_host.end_handler();
    }
    std::exit(status);
}
