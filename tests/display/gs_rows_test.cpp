// The GS stand-in's specialised rows (a 32-bit frame buffer over a 16-bit
// depth buffer) against its pixel-by-pixel path (taken for a 32-bit depth
// buffer): every sprite drawn both ways over the same picture and depths
// must leave the same frame buffer and the same depths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gs.h"
#include "platform/gs_regs.h"

namespace {

// The frame is 64 x 48 pixels. Each pair lies 0x40000 apart, well above the 12288 bytes a 32-bit
// frame of this size needs.
constexpr uint32_t W = 64, H = 48;                   // both frame buffers
constexpr uint32_t FRAME_FAST = 0x000000, DEPTH_FAST = 0x040000; // CT32 over Z16
constexpr uint32_t FRAME_SLOW = 0x080000, DEPTH_SLOW = 0x0C0000; // CT32 over Z32
// Pixel 1024 expressed in sixteenths. XYOFFSET_1 subtracts it, so vertex ORIGIN + x * 16 lands on
// pixel x, and a negative x can still be given as a positive coordinate.
constexpr int ORIGIN = 1024 * 16; // the window offset: sprites may start left of or above the buffers
constexpr uint32_t TEX8 = 0x200000, TEX4 = 0x210000, PALETTE = 0x220000;

// Sends one register write as a two-quadword GIF packet: a PACKED tag with a single A+D
// descriptor, followed by the value and the register number.
void write(uint8_t reg, uint64_t value)
{
    const uint64_t q[4] = {gs::giftag(1, true, false, 0, gs::GIF_PACKED, 1), gs::AD, value, reg};
    gs_gif_write(reinterpret_cast<const uint8_t*>(q), 2);
}

// Performs a host-to-local transfer to (0, 0). BITBLTBUF takes the base in 256-byte units and the
// width in 64-pixel units, and TRXDIR 0 starts the transfer. Bytes beyond a whole quadword are
// dropped. A 64 x 48 32-bit frame is 12288 bytes, so 768 image quadwords follow the tag and 769
// are written.
void upload(uint32_t address, uint32_t buffer_width, uint32_t format, uint32_t w, uint32_t h, const void* data,
            size_t bytes)
{
    write(gs::BITBLTBUF, uint64_t{address / 256} << 32 | uint64_t{buffer_width / 64} << 48 | uint64_t{format} << 56);
    write(gs::TRXPOS, 0);
    write(gs::TRXREG, w | uint64_t{h} << 32);
    write(gs::TRXDIR, 0);
    const auto qwords = static_cast<uint32_t>(bytes / 16);
    std::vector<uint64_t> q(2 + 2 * size_t{qwords});
    q[0] = gs::giftag(qwords, true, false, 0, gs::GIF_IMAGE, 0);
    std::memcpy(&q[2], data, bytes);
    gs_gif_write(reinterpret_cast<const uint8_t*>(q.data()), 1 + qwords);
}

// A linear congruential step. Only the upper 24 bits are returned, because the low bits of such a
// generator repeat quickly.
uint32_t noise(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A busy picture and depth buffer with a band of one colour over zero depth
// (rows 20-29), the same in both pairs of buffers.
void paint_buffers()
{
    // The fixed seed paints both pairs, and every call, with identical contents.
    uint32_t seed = 7;
    std::vector<uint32_t> frame(W * H), depth32(W * H);
    std::vector<uint16_t> depth16(W * H);
    for (uint32_t i = 0; i < W * H; ++i) {
        const bool band = i / W >= 20 && i / W < 30;
        // 24 noisy colour bits plus a separate noisy alpha byte, so blending and alpha tests see
        // varied alpha.
        frame[i] = band ? 0x00102030u : noise(seed) | (noise(seed) & 0xFF) << 24;
        // Depths stay below 0x3000 so that the 16-bit copy equals the 32-bit value. The Z16 and
        // Z32 buffers therefore start out identical.
        depth32[i] = band ? 0 : noise(seed) % 0x3000;
        depth16[i] = static_cast<uint16_t>(depth32[i]);
    }
    upload(FRAME_FAST, W, gs::PSMCT32, W, H, frame.data(), frame.size() * 4);
    upload(FRAME_SLOW, W, gs::PSMCT32, W, H, frame.data(), frame.size() * 4);
    upload(DEPTH_FAST, W, gs::PSMZ16, W, H, depth16.data(), depth16.size() * 2);
    upload(DEPTH_SLOW, W, gs::PSMZ32, W, H, depth32.data(), depth32.size() * 4);
}

// Indexed textures of 32x32 texels and a 256-entry 16-bit colour table with
// black entries (alpha 0 under TEXA's AEM) and entries with bit 15 set (TA1).
void load_textures(uint32_t seed = 11)
{
    // t4 is 1024 bytes, which holds 64 x 32 four-bit texels, two per byte.
    std::vector<uint8_t> t8(64 * 32), t4(32 * 32);
    for (auto& t : t8)
        t = static_cast<uint8_t>(noise(seed));
    for (auto& t : t4)
        t = static_cast<uint8_t>(noise(seed));
    std::vector<uint16_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i % 5 == 0 ? 0 : static_cast<uint16_t>(noise(seed));
    upload(TEX8, 64, gs::PSMT8, 64, 32, t8.data(), t8.size());
    upload(TEX4, 64, gs::PSMT4, 64, 32, t4.data(), t4.size());
    upload(PALETTE, 256, gs::PSMCT16, 256, 1, palette.data(), palette.size() * 2);
}

// One sprite's full state. test, alpha and texa are the raw TEST_1, ALPHA_1 and TEXA values. zmask
// stops depth writes, abe turns on blending in PRIM, tfx goes into TEX0, and x and y give the
// top-left pixel, which may be negative.
struct sprite_case {
    uint64_t test, alpha, texa;
    bool zmask, abe;
    int texture; // 0 none, 1 PSMT8 1:1, 2 PSMT8 stretched, 3 PSMT4 1:1
    uint32_t tfx, colour, z;
    int x, y;
};

// Puts every field into the failure message, so a mismatching pixel names the case that produced
// it.
std::string describe(const sprite_case& c)
{
    char text[200];
    std::snprintf(text, sizeof text, "test %llx alpha %llx texa %llx zmask %d abe %d texture %d tfx %u colour %08x z %x at %d,%d",
                  static_cast<unsigned long long>(c.test), static_cast<unsigned long long>(c.alpha),
                  static_cast<unsigned long long>(c.texa), c.zmask, c.abe, c.texture, c.tfx, c.colour, c.z, c.x, c.y);
    return text;
}

// Writes every register the sprite depends on, so one case's state never leaks into the next.
// Depth is the only difference between the two pairs.
void draw(const sprite_case& c, uint32_t frame, uint32_t depth, uint32_t depth_format)
{
    write(gs::FRAME_1, gs::frame(frame, W, gs::PSMCT32));
    write(gs::ZBUF_1, gs::zbuf(depth, depth_format, c.zmask));
    write(gs::TEST_1, c.test);
    write(gs::ALPHA_1, c.alpha);
    write(gs::TEXA, c.texa);
    const uint32_t tw = 5, th = 5; // 32 x 32
    if (c.texture) {
        const uint32_t base = c.texture == 3 ? TEX4 : TEX8, format = c.texture == 3 ? gs::PSMT4 : gs::PSMT8;
        write(gs::TEXCLUT, 4);
        // TBW 1 (64 texels), TW and TH as log2 of 32, and TCC 1. The 256-entry PALETTE is a single
        // row, matching TEXCLUT's width of 4 (256 / 64). Bit 61 loads it on this write.
        write(gs::TEX0_1, (base / 256) | uint64_t{1} << 14 | uint64_t{format} << 20 | uint64_t{tw} << 26 |
                              uint64_t{th} << 30 | uint64_t{1} << 34 | uint64_t{c.tfx} << 35 |
                              uint64_t{PALETTE / 256} << 37 | uint64_t{gs::PSMCT16} << 51 | uint64_t{1} << 55 |
                              uint64_t{1} << 61);
        // Clamps both u and v, so a texel read past the texture's edge repeats the edge instead of
        // wrapping.
        write(gs::CLAMP_1, 1 | 1 << 2);
    }
    // With FST, UV is given in texel sixteenths rather than through ST and Q.
    const uint32_t prim = gs::PRIM_SPRITE | (c.abe ? gs::PRIM_ABE : 0) | (c.texture ? gs::PRIM_TME | gs::PRIM_FST : 0);
    write(gs::PRIM, prim);
    write(gs::RGBAQ, gs::rgbaq(c.colour));
    // The sprite is 24 x 20 pixels. The texture spans 24 texels for a 1:1 draw, or 12 for case 2,
    // which stretches each texel over two pixels. Starting at texel (3, 2) keeps u at most 27 and
    // v at most 22, inside the 32 x 32 texture.
    const int w = 24, h = 20, tex_w = c.texture == 2 ? 12 : 24;
    // Each UV is written before its XYZ2, so each vertex takes its own texel. The second XYZ2
    // completes the sprite.
    write(gs::UV, gs::uv(3 * 16, 2 * 16));
    write(gs::XYZ2, gs::xyz(ORIGIN + c.x * 16, ORIGIN + c.y * 16, c.z));
    write(gs::UV, gs::uv((3 + tex_w) * 16, (2 + h) * 16));
    write(gs::XYZ2, gs::xyz(ORIGIN + (c.x + w) * 16, ORIGIN + (c.y + h) * 16, c.z));
}

// The GS after power-on with the picture's offset, scissor and test textures.
void start_rows()
{
    gs_power_on();
    // PRMODECONT 1 makes drawing take its attributes from PRIM. COLCLAMP 1 clamps blended colours
    // instead of wrapping them.
    write(gs::PRMODECONT, 1);
    write(gs::COLCLAMP, 1);
    write(gs::XYOFFSET_1, uint64_t{ORIGIN} | uint64_t{ORIGIN} << 32);
    // Keeps sprites that start left of, above or beyond the 64 x 48 buffers from writing outside
    // them.
    write(gs::SCISSOR_1, gs::scissor(0, W - 1, 0, H - 1));
    load_textures();
}

TEST(GsRows, SpecialisedRowsDrawWhatThePixelPathDraws)
{
    start_rows();
    // Test value 0 turns every test off. The others cover never, always and both depth
    // comparisons.
    const uint64_t tests[] = {0, gs::test_value(gs::ZTST_NEVER), gs::test_value(gs::ZTST_ALWAYS),
                              gs::test_value(gs::ZTST_GEQUAL), gs::test_value(gs::ZTST_GREATER)};
    const uint64_t alphas[] = {0x44, 0x8000000064, 0x01}; // standard, fixed 0x80 factor, (Cd - Cs) x As + Cs
    // 0x8080 sets TA0 to 0x80 with AEM on, and the upper word is TA1 (0x80 or 0x40). 0x20 sets TA0
    // to 0x20 with AEM off and TA1 zero.
    const uint64_t texas[] = {0x8080 | uint64_t{0x80} << 32, 0x8080 | uint64_t{0x40} << 32, 0x20};
    const uint32_t colours[] = {0x80808080, 0x4080C0FF};
    // 0 lies below every painted depth, 0x2FFF is the top of their range, and 0x3000 is above them
    // all.
    const uint32_t depths[] = {0, 0x800, 0x1800, 0x2FFF, 0x3000};
    int n = 0;
    for (const uint64_t test : tests)
        for (const uint64_t alpha : alphas)
            for (const uint64_t texa : texas)
                for (int texture = 0; texture < 4; ++texture)
                    for (uint32_t tfx = 0; tfx < 3; ++tfx)
                        for (const bool abe : {false, true}) {
                            // Without a texture, tfx and texa change nothing, so only one such
                            // combination is kept. That gives 5 tests x 3 alphas x (2 + 3 x 3 x 3
                            // x 2) = 840 cases.
                            if (!texture && (tfx || texa != texas[0]))
                                continue;
                            ++n;
                            // zmask is on for every third case. x runs from -6 to 43 and y from -4
                            // to 31, so the 24 x 20 sprites cross all four edges of the 64 x 48
                            // buffers.
                            const sprite_case c{test, alpha, texa, n % 3 == 0, abe, texture, tfx,
                                                colours[n % 2], depths[n % 5], (n * 7) % 50 - 6, (n * 5) % 36 - 4};
                            // Repaints before every case so that both pairs start identical and
                            // each case is judged alone.
                            paint_buffers();
                            draw(c, FRAME_FAST, DEPTH_FAST, gs::PSMZ16);
                            draw(c, FRAME_SLOW, DEPTH_SLOW, gs::PSMZ32);
                            const gs_picture fast = gs_read_buffer(FRAME_FAST, W, gs::PSMCT32, 0, 0, W, H);
                            const gs_picture slow = gs_read_buffer(FRAME_SLOW, W, gs::PSMCT32, 0, 0, W, H);
                            const gs_picture fast_z = gs_read_buffer(DEPTH_FAST, W, gs::PSMZ16, 0, 0, W, H);
                            const gs_picture slow_z = gs_read_buffer(DEPTH_SLOW, W, gs::PSMZ32, 0, 0, W, H);
                            // Index i is pixel (i % W, i / W).
                            for (uint32_t i = 0; i < W * H; ++i) {
                                ASSERT_EQ(fast.pixels[i], slow.pixels[i])
                                    << "colour at " << i % W << "," << i / W << " after " << describe(c);
                                ASSERT_EQ(fast_z.pixels[i], slow_z.pixels[i])
                                    << "depth at " << i % W << "," << i / W << " after " << describe(c);
                            }
                        }
    EXPECT_GT(n, 300);
}

// A clear of part of the buffers (a flat rectangle, depth written), then a
// sprite over part of it, clears over part of the sprite and across whole rows
// of it, new texels in its texture, a small upload across its edge, a second
// sprite and a copy within the picture: the fast pair, whose fills and 1:1
// indexed sprites wait until something reads or partly covers them, must read
// back as the slow pair, where everything is written at once.
void clear_rect(uint32_t frame, uint32_t depth, uint32_t depth_format, int x0, int y0, int x1, int y1, uint32_t colour,
                uint32_t z)
{
    // Depth writes are on and the test is ALWAYS, so every covered pixel takes the colour and z.
    // PRIM carries no flags, so the rectangle is flat, untextured and unblended.
    write(gs::FRAME_1, gs::frame(frame, W, gs::PSMCT32));
    write(gs::ZBUF_1, gs::zbuf(depth, depth_format, false));
    write(gs::TEST_1, gs::test_value(gs::ZTST_ALWAYS));
    write(gs::PRIM, gs::PRIM_SPRITE);
    write(gs::RGBAQ, gs::rgbaq(colour));
    write(gs::XYZ2, gs::xyz(ORIGIN + x0 * 16, ORIGIN + y0 * 16, z));
    write(gs::XYZ2, gs::xyz(ORIGIN + x1 * 16, ORIGIN + y1 * 16, z));
}

TEST(GsRows, DeferredFillsReadBackAsWritten)
{
    start_rows();
    const uint64_t tests[] = {gs::test_value(gs::ZTST_ALWAYS), gs::test_value(gs::ZTST_GEQUAL),
                              gs::test_value(gs::ZTST_GREATER)};
    const uint32_t patch[4 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    int n = 0;
    for (const uint64_t test : tests)
        for (int texture = 0; texture < 4; ++texture)
            for (const bool abe : {false, true})
                for (const uint32_t z : {0x10u, 0x800u}) {
                    ++n;
                    // The first sprite uses standard blending with AEM on. The second flips abe,
                    // takes the next texture kind, TFX 1, the other colour and depth 0x400, and
                    // masks depth on even cases.
                    const sprite_case first{test, 0x44, 0x8080 | uint64_t{0x80} << 32, false, abe, texture, 0,
                                            0x80808080, z, (n * 7) % 40 - 6, (n * 5) % 30 - 4};
                    const sprite_case second{test, 0x44, 0x20, n % 2 == 0, !abe, (texture + 1) % 4, 1, 0x4080C0FF,
                                             0x400, (n * 3) % 44 - 2, (n * 11) % 32 - 6};
                    // One paint fills both pairs, which then receive the same sequence in turn.
                    paint_buffers();
                    for (const bool fast : {true, false}) {
                        // Restores the seed-11 textures, because the pass before changed them at
                        // the load further down.
                        load_textures();
                        const uint32_t frame = fast ? FRAME_FAST : FRAME_SLOW, depth = fast ? DEPTH_FAST : DEPTH_SLOW;
                        const uint32_t format = fast ? gs::PSMZ16 : gs::PSMZ32;
                        clear_rect(frame, depth, format, 4, 2, 60, 40, 0x00405060, 0x200);
                        clear_rect(frame, depth, format, 0, 10, W, 20, 0x00000000, 0x100); // over part of the first
                        draw(first, frame, depth, format);
                        clear_rect(frame, depth, format, 10, 6, 30, 12, 0x00FF00FF, 0x300);
                        clear_rect(frame, depth, format, 0, 14, W, 16, 0x00000000, 0x300);
                        // New texels after the first sprite. A sprite whose drawing is deferred
                        // must still show the texels it was drawn with.
                        load_textures(static_cast<uint32_t>(n));
                        // A 4 x 4 32-bit patch at (30, 8): TRXPOS puts x at bit 32 and y at bit
                        // 48. Sixteen pixels are 64 bytes, that is 4 quadwords plus the tag, 5 in
                        // all.
                        write(gs::BITBLTBUF, uint64_t{frame / 256} << 32 | uint64_t{W / 64} << 48 |
                                                 uint64_t{gs::PSMCT32} << 56);
                        write(gs::TRXPOS, uint64_t{30} << 32 | uint64_t{8} << 48);
                        write(gs::TRXREG, 4 | uint64_t{4} << 32);
                        write(gs::TRXDIR, 0);
                        uint64_t q[2 + 8] = {gs::giftag(4, true, false, 0, gs::GIF_IMAGE, 0), 0};
                        std::memcpy(&q[2], patch, sizeof patch);
                        gs_gif_write(reinterpret_cast<const uint8_t*>(q), 5);
                        draw(second, frame, depth, format);
                        // The picture as a texture: 8 x 8 pixels from (16, 16) copied to
                        // the upper left corner.
                        write(gs::ZBUF_1, gs::zbuf(depth, format, true));
                        write(gs::TEST_1, 0);
                        // Reads this frame as a 64 x 64 CT32 texture (width 1, TW and TH 6) with
                        // TCC 1 and TFX 1.
                        write(gs::TEX0_1, (frame / 256) | uint64_t{W / 64} << 14 | uint64_t{gs::PSMCT32} << 20 |
                                              uint64_t{6} << 26 | uint64_t{6} << 30 | uint64_t{1} << 34 | uint64_t{1} << 35);
                        write(gs::PRIM, gs::PRIM_SPRITE | gs::PRIM_TME | gs::PRIM_FST);
                        // Copies texels (16, 16)-(24, 24) onto pixels (0, 0)-(8, 8). This reads
                        // back an area that earlier fills and sprites may still be holding back.
                        write(gs::UV, gs::uv(16 * 16, 16 * 16));
                        write(gs::XYZ2, gs::xyz(ORIGIN, ORIGIN, 0));
                        write(gs::UV, gs::uv(24 * 16, 24 * 16));
                        write(gs::XYZ2, gs::xyz(ORIGIN + 8 * 16, ORIGIN + 8 * 16, 0));
                    }
                    const gs_picture fast = gs_read_buffer(FRAME_FAST, W, gs::PSMCT32, 0, 0, W, H);
                    const gs_picture slow = gs_read_buffer(FRAME_SLOW, W, gs::PSMCT32, 0, 0, W, H);
                    const gs_picture fast_z = gs_read_buffer(DEPTH_FAST, W, gs::PSMZ16, 0, 0, W, H);
                    const gs_picture slow_z = gs_read_buffer(DEPTH_SLOW, W, gs::PSMZ32, 0, 0, W, H);
                    for (uint32_t i = 0; i < W * H; ++i) {
                        ASSERT_EQ(fast.pixels[i], slow.pixels[i])
                            << "colour at " << i % W << "," << i / W << " after " << describe(first) << " then " << describe(second);
                        ASSERT_EQ(fast_z.pixels[i], slow_z.pixels[i])
                            << "depth at " << i % W << "," << i / W << " after " << describe(first) << " then " << describe(second);
                    }
                }
}

// A 4-bit texture reads the 16 colour table entries that its offset (CSA)
// names: a table loaded at offset 2 leaves the one at offset 0 as it was, and
// each is read through its own offset, on both paths.
TEST(GsRows, AFourBitTextureReadsTheTableEntriesItsOffsetNames)
{
    start_rows();
    constexpr uint32_t SECOND_PALETTE = PALETTE + 0x1000;
    uint8_t texels[16]; // 16 x 2 texels: indices 0-15 in each row
    // Sixteen bytes hold 32 four-bit texels: two rows of 16, each with indices 0-15 in order.
    for (uint32_t i = 0; i < 16; ++i)
        texels[i] = static_cast<uint8_t>((2 * i) % 16 | ((2 * i + 1) % 16) << 4);
    uint16_t reds[16], blues[16];
    // reds put i in red (bits 0-4) and blues put i in blue (bits 10-14). Entry 3 therefore reads
    // 0x18 or 0x180000 after expansion.
    for (uint16_t i = 0; i < 16; ++i) {
        reds[i] = i;
        blues[i] = static_cast<uint16_t>(i << 10);
    }
    upload(TEX4, 64, gs::PSMT4, 16, 2, texels, sizeof texels);
    upload(PALETTE, 256, gs::PSMCT16, 16, 1, reds, sizeof reds);
    upload(SECOND_PALETTE, 256, gs::PSMCT16, 16, 1, blues, sizeof blues);
    // TBW 1, 4-bit texels, TW 4 (16 texels) and TH 1 (2 rows), TCC 1 and TFX 1. CSA sits at bit
    // 56. CLD at bit 61 loads the table only when it is 1.
    auto tex0 = [](uint32_t palette, uint64_t csa, uint64_t load) {
        return (TEX4 / 256) | uint64_t{1} << 14 | uint64_t{gs::PSMT4} << 20 | uint64_t{4} << 26 | uint64_t{1} << 30 |
               uint64_t{1} << 34 | uint64_t{1} << 35 | uint64_t{palette / 256} << 37 | uint64_t{gs::PSMCT16} << 51 |
               uint64_t{1} << 55 | csa << 56 | load << 61;
    };
    for (const bool fast : {true, false}) {
        const uint32_t frame = fast ? FRAME_FAST : FRAME_SLOW;
        write(gs::FRAME_1, gs::frame(frame, W, gs::PSMCT32));
        write(gs::ZBUF_1, gs::zbuf(fast ? DEPTH_FAST : DEPTH_SLOW, fast ? gs::PSMZ16 : gs::PSMZ32, true));
        write(gs::TEST_1, 0);
        write(gs::TEXA, 0x80);
        write(gs::TEXCLUT, 4);
        // Loads the reds at offset 0 and then the blues at offset 2. The second load must leave
        // offset 0 holding the reds.
        write(gs::TEX0_1, tex0(PALETTE, 0, 1));
        write(gs::TEX0_1, tex0(SECOND_PALETTE, 2, 1));
        write(gs::PRIM, gs::PRIM_SPRITE | gs::PRIM_TME | gs::PRIM_FST);
        for (const uint32_t csa : {2u, 0u}) {
            // Offset 2 is drawn on row 0 and offset 0 on row 4, which keeps the two results apart.
            const int y = csa == 2 ? 0 : 4;
            // CLD 0 loads nothing, so the PALETTE address here is ignored. Each draw reads what
            // was already loaded at its offset.
            write(gs::TEX0_1, tex0(PALETTE, csa, 0));
            write(gs::UV, gs::uv(0, 0));
            write(gs::XYZ2, gs::xyz(ORIGIN, ORIGIN + y * 16, 1));
            // v from 0 to 16 sixteenths is one texel row, so pixel i shows index i.
            write(gs::UV, gs::uv(16 * 16, 16));
            write(gs::XYZ2, gs::xyz(ORIGIN + 16 * 16, ORIGIN + (y + 1) * 16, 1));
        }
        // Reads 16 x 5 pixels, covering rows 0 and 4 of the frame drawn in this pass.
        const gs_picture p = gs_read_buffer(frame, W, gs::PSMCT32, 0, 0, 16, 5);
        for (uint32_t i = 0; i < 16; ++i) {
            // Offset 2 must give blue i << 3 in bits 16-23 (entry 3 gives 0x180000). Offset 0 must
            // give red i << 3.
            EXPECT_EQ(p.at(i, 0) & 0xFFFFFF, (i << 3) << 16) << "offset 2, entry " << i << (fast ? " (rows)" : " (pixels)");
            EXPECT_EQ(p.at(i, 4) & 0xFFFFFF, i << 3) << "offset 0, entry " << i << (fast ? " (rows)" : " (pixels)");
        }
    }
}

} // namespace
