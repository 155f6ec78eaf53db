// Whole emulated frames per second, headless, through the real path: the
// 68000, Z80 and sound chips, the line renderer into the frame ring, the
// vertical-blank presenter and the PCM output (its sound discarded).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cart.h"
#include "core/frame_ring.h"
#include "core/machine.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "platform/pcm_output.h"
#include "platform/pcm_server.h"
#include "platform/sif.h"
#include "sound/vkpcm.h"

namespace {

// The console and the emulator's modules, brought up once.
void power_on_once()
{
    // These steps run in this order once per process, and every registered cartridge reuses the
    // powered-on console.
    static const bool done = [] {
        ee_host.output = ee_display_output::headless;
        ee_host.png_interval = 0;
        SifInitRpc(0);
        pcm_server_start();
        // An empty WAV path leaves the PCM output with no file, so its sound is discarded.
        pcm_output_set_wav_path("");
        ee_kernel_reset();
        console_init_video();
        frame_ring_reset();
        for (const machine_module& m : machine_modules.startup)
            m.init();
        ui_menu_active = 0;
        return true;
    }();
    (void)done;
}

void run_cartridge(benchmark::State& state, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A missing file reads as an empty image, and that skips the benchmark.
    if (image.empty()) {
        state.SkipWithError(("cartridge not found: " + path).c_str());
        return;
    }
    power_on_once();
    const auto length = static_cast<uint32_t>(image.size());
    image.resize(image.size() + CART_IMAGE_PAD);
    frontend_options.renderer = 0;
    frontend_options.sound_on = 1;
    machine_start_image(image.data(), length);
    sound_pcm_game_start();
    try {
        // The 60 warm-up frames are untimed. Both loops pace before each frame, so timed frames
        // run exactly like the warm-up ones.
        for (int i = 0; i < 60; ++i) { // past the cartridge's start-up
            frame_pace();
            sched_run_frame();
        }
        for (auto _ : state) {
            frame_pace();
            sched_run_frame();
        }
    } catch (const EmulationError& e) {
        state.SkipWithError(e.what());
    }
    sound_pcm_game_stop();
    frame_ring_reset();
    cart_image = {};
    // Each iteration is one emulated frame, so items per second is frames per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = emulated frames");
}

void register_cartridges()
{
    // Each cartridge becomes its own benchmark, with its path bound as the extra argument of
    // run_cartridge.
    benchmark::RegisterBenchmark("Frames/demo", run_cartridge, std::string(ZEVO_TESTROMS) + "/demo.bin");
    for (const char* name : {"sgdk-hello-world", "sgdk-cube-3D", "sgdk-partic", "sgdk-console", "witch",
                             "minimusic-sample"})
        benchmark::RegisterBenchmark((std::string("Frames/") + name).c_str(), run_cartridge,
                                     std::string(ZEVO_TESTDATA) + "/roms/" + name + ".bin");
}

// The comma expression calls register_cartridges during static initialization, before the
// benchmark runner looks for benchmarks, and stores 0.
const int registered = (register_cartridges(), 0);

} // namespace
