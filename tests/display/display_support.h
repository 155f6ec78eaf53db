// Shared set-up of the display tests: a powered-on console with the display
// brought up headless, a reader of the GIF packets a buffer holds, and the
// comparison of pictures with the stored references in tests/display/ref.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/frame_ring.h"
#include "frontend/frontend.h"
#include "frontend/gfx.h"
#include "frontend/text.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/gs.h"
#include "platform/gs_regs.h"
#include "platform/png.h"
#include "vdp/vdp.h"

namespace display_test {

// The console as start-up leaves it, headless, with the region given.
inline void power_on(char region = 'A')
{
    ee_host.output = ee_display_output::headless;
    ee_host.png_interval = 0;
    ee_host.region_letter = region;
    ee_kernel_reset();
    console_screen_offsets = console_screen_offsets_t{};
    frame_presenter.shown_this_second = 0;
    frame_presenter.frames_per_second = 0;
    frame_presenter.draw_buffer = 0;
    frame_ring.draw = 1;
    frame_ring.skipped = 0;
    frame_ring.missed = 0;
    ui_menu_active = 0;
    ui_draw_buffer = 0;
    frontend_options = frontend_options_t{};
    vdp_timing = {53693100, 53693100 / 7, 60, 262, 19, 224, 243, 487};
    vdp_state.regs[12] = 0x81;
    console_init_video();
    frame_ring_reset();
}

// One GIF primitive or register write found in a packet.
struct gif_write {
    uint32_t reg;
    uint64_t value;
};

// The DMA tags and GIF contents of the current half of a packet buffer, in
// order: each tag's ID and QWC, and the register writes of the GIF tags that
// follow (IMAGE data skipped).
struct packet_contents {
    std::vector<std::pair<uint32_t, uint32_t>> dma_tags; // (id, qwc)
    std::vector<uint32_t> gif_tags;                      // FLG of each GIF tag
    std::vector<gif_write> writes;
    uint32_t qwords = 0;                                 // after the first DMA tag
};

inline packet_contents read_packet(const gif_packet_buffer& b)
{
    packet_contents out;
    auto qword = [](uint32_t address, uint64_t& lo, uint64_t& hi) {
        const auto* p = reinterpret_cast<const uint64_t*>(ee_ptr(address, 16));
        lo = p[0];
        hi = p[1];
    };
    uint32_t image_left = 0;
    uint32_t a = b.current;
    while (a < b.write) {
        uint64_t lo, hi;
        qword(a, lo, hi);
        const uint32_t id = (lo >> 28) & 7, qwc = lo & 0xFFFF;
        out.dma_tags.push_back({id, qwc});
        uint32_t data = id == dmac::TAG_REF ? 0 : qwc;
        a += 16;
        if (id == dmac::TAG_REF)
            image_left = 0; // the referenced pixels are not in the packet
        while (data > 0) {
            qword(a, lo, hi);
            a += 16;
            --data;
            ++out.qwords;
            if (image_left) {
                --image_left;
                continue;
            }
            const uint32_t nloop = lo & 0x7FFF, flg = (lo >> 58) & 3;
            uint32_t nreg = (lo >> 60) & 0xF;
            if (nreg == 0)
                nreg = 16;
            out.gif_tags.push_back(flg);
            if (flg == gs::GIF_IMAGE) {
                image_left = nloop;
                continue;
            }
            const uint64_t regs = hi;
            if (flg == gs::GIF_PACKED) {
                for (uint32_t i = 0; i < nloop * nreg; ++i) {
                    qword(a, lo, hi);
                    a += 16;
                    --data;
                    ++out.qwords;
                    out.writes.push_back({static_cast<uint32_t>(hi & 0xFF), lo});
                }
            } else {
                const uint32_t total = nloop * nreg;
                for (uint32_t i = 0; i < total; i += 2) {
                    qword(a, lo, hi);
                    a += 16;
                    --data;
                    ++out.qwords;
                    out.writes.push_back({static_cast<uint32_t>((regs >> (4 * (i % nreg))) & 0xF), lo});
                    if (i + 1 < total)
                        out.writes.push_back({static_cast<uint32_t>((regs >> (4 * ((i + 1) % nreg))) & 0xF), hi});
                }
            }
        }
    }
    return out;
}

// A textured sprite as text drawing emits it (12.4 values).
struct sprite {
    int x0, y0, u0, v0, x1, y1, u1, v1;
    bool operator==(const sprite&) const = default;
};

inline std::vector<sprite> sprites_in(const gif_packet_buffer& b)
{
    std::vector<sprite> out;
    const auto writes = read_packet(b).writes;
    for (size_t i = 0; i + 5 < writes.size(); ++i) {
        if (writes[i].reg != gs::PRIM || writes[i].value != 0x156)
            continue;
        auto x = [](uint64_t v) { return static_cast<int>(v & 0xFFFF); };
        auto y = [](uint64_t v) { return static_cast<int>((v >> 16) & 0xFFFF); };
        out.push_back({x(writes[i + 3].value), y(writes[i + 3].value), x(writes[i + 2].value), y(writes[i + 2].value),
                       x(writes[i + 5].value), y(writes[i + 5].value), x(writes[i + 4].value), y(writes[i + 4].value)});
    }
    return out;
}

// Compares a picture with tests/display/ref/<name>.png.  With ZEVO_UPDATE_REFS
// set in the environment the reference is written instead; a mismatch leaves
// the picture made as <name>.actual.png in the working directory.
inline void expect_reference(const gs_picture& picture, const std::string& name)
{
    const std::string path = std::string(ZEVO_SOURCE_DIR) + "/tests/display/ref/" + name + ".png";
    if (std::getenv("ZEVO_UPDATE_REFS")) {
        ASSERT_TRUE(png_write(path, picture)) << path;
        return;
    }
    gs_picture expected;
    ASSERT_TRUE(png_read(path, expected)) << "missing reference " << path;
    ASSERT_EQ(expected.width, picture.width) << name;
    ASSERT_EQ(expected.height, picture.height) << name;
    size_t differing = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i)
        differing += (expected.pixels[i] & 0xFFFFFF) != (picture.pixels[i] & 0xFFFFFF);
    if (differing)
        png_write(name + ".actual.png", picture);
    EXPECT_EQ(differing, 0u) << name << ": pixels differ from " << path;
}

// The frame buffer ui_draw_buffer names, as 320 x height RGBA.
inline gs_picture menu_frame(uint32_t height = 240)
{
    return gs_read_buffer(ui_draw_buffer ? GS_FRAME1 : GS_FRAME0, 320, gs::PSMCT32, 0, 0, 320, height);
}

// Sends what the menus' packet buffer holds and lets it reach the GS.
inline void send_menu_packets()
{
    gfx_packet_flush(&ui_packet_buffer);
    gfx_dma_wait_gif();
}

} // namespace display_test
