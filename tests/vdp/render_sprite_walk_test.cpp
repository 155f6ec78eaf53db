// The line renderer keeps its sprite link walk from row to row: the pictures
// must be those of a walk made anew on every row, whatever the 68000 or a DMA
// does to the sprite table, its base register or the interlace mode between
// rows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/sched_doubles.h"
#include "vdp/render.h"
#include "vdp/vdp_test_support.h"

using namespace vdp_test;

namespace {

// Sprite table bases the frames switch between: register 5 values, the last
// one's window running past the end of VRAM into the patterns at 0.
constexpr uint8_t kBases[] = {0x6C, 0x70, 0xEC, 0x7F};
constexpr uint8_t kModes[] = {0x81, 0x83, 0x85, 0x87, 0x80}; // register 12

uint32_t sprite_base(uint8_t reg5) { return (reg5 * 512u) & 0xFFFF; }

std::vector<uint8_t> slot;
void render_row(int32_t row) { vdp_line_render(slot.data(), 512, row); }

class SpriteWalk : public ::testing::Test {
protected:
    SchedTrace trace;
    TestWorkRam ram;
    std::mt19937 rng;

    uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng() % n); }

    void write_vram(uint32_t address, uint16_t word)
    {
        set_address(VDP_VRAM_WRITE, address);
        vdp_data_write(word);
    }
    void set_length(uint32_t n)
    {
        set_reg(19, n & 0xFF);
        set_reg(20, n >> 8);
    }

    // Random sprites in every entry of every table's window, on the picture
    // or near it, with links that mostly run on to the next entry and
    // sometimes jump or end: long chains, loops and chains cut at 256.
    void random_tables()
    {
        for (const uint8_t reg5 : kBases)
            for (uint32_t s = 0; s < 256; ++s) {
                const uint32_t a = sprite_base(reg5) + 8 * s;
                const uint32_t pick = below(100);
                const uint32_t link = pick < 80 ? (s + 1) & 0xFF : pick < 96 ? below(256) : 0;
                write_vram(a, static_cast<uint16_t>(96 + below(2 * 240 + 64)));
                write_vram(a + 2, static_cast<uint16_t>(below(16) << 8 | link));
                write_vram(a + 4, static_cast<uint16_t>(rng()));
                write_vram(a + 6, static_cast<uint16_t>(96 + below(400)));
            }
    }

    // Something the 68000 may do between two events of a line.
    void random_change()
    {
        const uint32_t base = sprite_base(vdp_state.regs[5]);
        // Mostly inside the window of the table in use, the entry's link and
        // position bytes first of all.
        const uint32_t in_window = (base + 8 * below(256) + 2 * below(4)) & 0xFFFF;
        switch (below(13)) {
        case 0: case 1:
            write_vram(in_window, static_cast<uint16_t>(rng()));
            break;
        case 2:
            write_vram(below(0x10000), static_cast<uint16_t>(rng()));
            break;
        case 3:
            set_reg(5, kBases[below(std::size(kBases))]);
            break;
        case 4:
            set_reg(12, kModes[below(std::size(kModes))]);
            break;
        case 5: case 6: // a fill whose data write lands before the window and
                        // whose fill runs on into it
            set_reg(23, 0x80);
            set_length(1 + below(12));
            set_address(VDP_VRAM_WRITE, (base - 2 - 2 * below(4)) & 0xFFFF, true);
            vdp_data_write(static_cast<uint16_t>(rng()));
            break;
        case 7: case 8: // a VRAM copy from elsewhere in the window
            set_reg(23, 0xC0);
            set_length(1 + below(64));
            set_reg(21, (base + 8 * below(256)) & 0xFF);
            set_reg(22, ((base + 8 * below(256)) >> 8) & 0xFF);
            set_address(VDP_VRAM_WRITE, in_window, true);
            break;
        case 9: case 10: { // a copy from work RAM, which stalls the 68000 over rows
            for (uint32_t i = 0; i < 64; ++i)
                ram.bytes[0x100 + i] = static_cast<uint8_t>(rng());
            set_length(1 + below(32));
            set_reg(21, 0x80);
            set_reg(22, 0x80);
            set_reg(23, 0x7F);
            set_address(VDP_VRAM_WRITE, in_window, true);
            break;
        }
        case 11: case 12: { // the table moved away, written, and moved back
            const uint8_t reg5 = vdp_state.regs[5];
            set_reg(5, kBases[below(std::size(kBases))]);
            write_vram(in_window, static_cast<uint16_t>(rng()));
            set_reg(5, reg5);
            break;
        }
        }
        set_reg(15, 2);
    }

    // Frames from a start set up by `seed`, with a change after about one
    // event in `every`; the pictures of the frames one after the other.
    std::vector<uint8_t> frames(uint32_t seed, bool walk_each_row, uint32_t every)
    {
        rng.seed(seed);
        sched_test_reset(0);
        vdp_line_work.walk_each_row = walk_each_row;
        set_reg(1, 0x54);   // display and DMA on
        set_reg(5, kBases[0]);
        set_reg(12, 0x81);
        set_reg(15, 2);
        for (uint32_t a = 0; a < 0x4000; a += 2)
            write_vram(a, static_cast<uint16_t>(rng() & rng()));
        random_tables();

        sched_links.render_line = render_row;
        trace.in_slice = [this, every](int32_t) {
            if (below(every) == 0)
                random_change();
        };
        std::vector<uint8_t> pictures;
        for (int frame = 0; frame < 3; ++frame) {
            slot.assign(512 * 256, 0);
            sched_run_frame();
            pictures.insert(pictures.end(), slot.begin(), slot.end());
        }
        vdp_line_work.walk_each_row = false;
        return pictures;
    }
};

TEST_F(SpriteWalk, KeptWalkDrawsWhatAWalkOnEveryRowDraws)
{
    // From changes on nearly every line to a few per frame.
    for (const uint32_t every : {3u, 40u, 400u})
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", a change in " << every);
            const std::vector<uint8_t> reference = frames(seed, true, every);
            const std::vector<uint8_t> kept = frames(seed, false, every);
            ASSERT_EQ(reference.size(), kept.size());
            const auto [at, _] = std::mismatch(reference.begin(), reference.end(), kept.begin());
            if (at != reference.end()) {
                const size_t i = size_t(at - reference.begin());
                FAIL() << "frame " << i / (512 * 256) << " row " << int(i / 512 % 256) - 8 << " x "
                       << int(i % 512) - 16;
            }
        }
}

} // namespace
