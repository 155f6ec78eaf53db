// A running console with a memory card for the saved-state tests: a
// cartridge started from a file, frames run with their pictures kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/cart.h"
#include "core/frame_ring.h"
#include "core/sched.h"
#include "core/snapshot.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "tests/card/card_fixture.h"
#include "tests/core/cart_fixture.h"
#include "vdp/vdp.h"

namespace card_test {

using bytes = std::vector<uint8_t>;

class state_fixture : public card_fixture {
public:
    void SetUp() override
    {
        card_fixture::SetUp();
        console_start('A');
    }
    void TearDown() override
    {
        cart_.reset();
        card_fixture::TearDown();
    }
    // A console of the region letter given ('E' for PAL), after start-up.
    static void console_start(char region_letter)
    {
        ee_host.output = ee_display_output::headless;
        ee_host.png_interval = 0;
        ee_host.region_letter = region_letter;
        ee_kernel_reset();
        console_init_video();
        frame_ring_reset();
    }

    bool start(const std::string& path)
    {
        const bytes image = read_file(path);
        if (image.empty())
            return false;
        cart_.emplace(image);
        return true;
    }
    bool start_demo() { return start(std::string(ZEVO_TESTROMS) + "/demo.bin"); }
    std::string state_name() const { return std::to_string(cart_info.checksum) + ".zvs"; }

    // Runs n frames and returns the shown part of each frame's picture (the
    // line renderer leaves 8 rows above it and 16 or 48 columns left of it)
    // with its palette.
    static std::vector<bytes> run_frames(int n, bool draw = true)
    {
        std::vector<bytes> pictures;
        for (int i = 0; i < n; ++i) {
            frame_ring.draw = draw ? 1 : 0;
            sched_run_frame();
            if (!draw)
                continue;
            const int slot = (frame_ring.write_index + FRAME_RING_SLOTS - 1) % FRAME_RING_SLOTS;
            const bool wide = vdp_state.regs[12] & 1;
            const uint32_t left = wide ? 16 : 48, width = wide ? 320 : 256;
            bytes picture;
            for (uint32_t y = 8; y < 8 + vdp_timing.visible_lines; ++y) {
                const uint8_t* row = frame_ring.pixels[slot] + y * FRAME_PICTURE_WIDTH + left;
                picture.insert(picture.end(), row, row + width);
            }
            const auto* palette = reinterpret_cast<const uint8_t*>(frame_ring.palettes[slot]);
            picture.insert(picture.end(), palette, palette + 512);
            pictures.push_back(std::move(picture));
        }
        return pictures;
    }

    std::optional<zevo_test::started_image> cart_;
};

} // namespace card_test
