// libFuzzer's entry points around the target's three functions, and the
// helpers the targets share.
#include "fuzz/harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/cart.h"
#include "core/frame_ring.h"
#include "core/machine.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

struct harness_state_t {
    bytes image;          // the image the machine runs
    uint32_t started_pal; // its region when it started
} harness;

} // namespace

bytes read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    bytes b(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return b;
}

void write_file(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<fs::path> files_in(const fs::path& folder, std::initializer_list<const char*> endings)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        for (const char* ending : endings)
            if (e.is_regular_file() && name.ends_with(ending))
                found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

fs::path testdata() { return ZEVO_TESTDATA; }
fs::path build_dir() { return ZEVO_BUILD_DIR; }

std::vector<bytes> cartridges()
{
    std::vector<bytes> images;
    for (const auto& folder : {testdata() / "roms", build_dir() / "testroms"})
        for (const auto& p : files_in(folder, {".bin", ".smd"}))
            if (!p.string().ends_with(".z80.bin"))
                images.push_back(read_file(p));
    return images;
}

fs::path scratch()
{
    // Kept for the whole process, so that the exit handler still finds it.
    static const fs::path* const folder = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        auto* p = new fs::path(base / ("zevo-fuzz-" + std::to_string(::getpid())));
        fs::create_directories(*p);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratch(), ec);
        });
        return p;
    }();
    return *folder;
}

void start_console()
{
    static const bool started = [] {
        ee_host.output = ee_display_output::headless;
        ee_kernel_reset();
        console_init_video();
        frame_ring_reset();
        for (const machine_module& m : machine_modules.startup)
            if (m.init() != 0) {
                std::fprintf(stderr, "fuzz: module %s failed to start\n", m.name);
                std::abort();
            }
        return true;
    }();
    (void)started;
}

void start_image(const uint8_t* image, size_t size)
{
    size = std::min<size_t>(size, 0x1000000);
    harness.image.assign(image, image + size);
    harness.image.resize(size + CART_IMAGE_PAD);
    harness.started_pal = machine_pal;
    cart_unload();
    machine_start_image(harness.image.data(), static_cast<uint32_t>(size));
}

void reset_machine()
{
    // In the region it started in: an input may have switched it.
    machine_pal = harness.started_pal;
    machine_reset();
}

int run_frames(int frames)
{
    int done = 0;
    try {
        for (; done < frames; ++done) {
            // Each frame is drawn into an emptied ring and never shown: headless
            // time moves only while the emulation waits for the display, so no
            // vertical blank comes to present it.  The presentation is the
            // display's own work, the same whatever the machine did.
            frame_ring_reset();
            frame_ring.draw = 1;
            sched_run_frame();
        }
    } catch (const EmulationError&) {
    }
    return done;
}

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("ZEVO_FUZZ_SEEDS")) {
        int n = 0;
        for (const fuzz::bytes& seed : fuzz::seeds())
            fuzz::write_file(fuzz::fs::path(folder) / ("seed-" + std::to_string(n++)), seed.data(), seed.size());
        std::printf("fuzz: %d seeds written to %s\n", n, folder);
        std::exit(0);
    }
    fuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::run(data, size);
    return 0;
}
