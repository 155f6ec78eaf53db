/*
 * Builds GS drawing packets for the menus and sends them to the GS by GIF DMA. A gif_packet_buffer
 * splits one 16-byte aligned block into two halves. Primitives are appended as GIF tags after the
 * half's open DMA tag, and each write raises that tag's quadword count. When fewer than
 * GFX_PACKET_MARGIN bytes remain, the half is sent as a DMA chain while drawing goes on in the
 * other half. Two environment packets, one per frame buffer, select a buffer and clear it, and
 * gfx_present_menu_frame swaps them at the vertical blank. Image transfers, the display set-up and
 * the DMA and interrupt helpers write the hardware registers directly.
 */
#include "frontend/gfx.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/frame_ring.h"
#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/gs_regs.h"

uint32_t gfx_vblank_count = 0;
gif_packet_buffer ui_packet_buffer;
uint32_t ui_draw_buffer = 0;

namespace {

// One DMA tag quadword, one GIF tag and 15 A+D register writes.
constexpr uint32_t ENV_QWORDS = 17;

struct gfx_state_t {
    // Allocated by the first gfx_setup_buffers and kept; later calls rewrite them in place.
    uint64_t* environment[2];  // in EE memory: two packets of 17 quadwords
    uint64_t* download_packet; // in EE memory: 7 quadwords
    // The values gfx_show_buffer writes to DISPFB1 for frame buffers 0 and 1.
    uint64_t display_word[2];  // DISPFB1 of each frame buffer
    int handler_id;
};
gfx_state_t gfx;

// An END tag with count 0: the chain stops there and sends nothing more.
constexpr uint64_t end_tag() { return dmac::tag(dmac::TAG_END, 0); }

uint64_t* qword_at(uint32_t address) { return reinterpret_cast<uint64_t*>(ee_ptr(address, 16)); }

// Does not check for room. Every primitive ends with gfx_packet_ensure, which is what keeps the
// next one inside the half.
void put(gif_packet_buffer* b, uint64_t lo, uint64_t hi)
{
    uint64_t* q = qword_at(b->write);
    q[0] = lo;
    q[1] = hi;
    b->write += 16;
}

void add_qwc(gif_packet_buffer* b, uint32_t n)
{
    uint64_t* tag = qword_at(b->open_tag);
    // Only the low 16 bits, the tag's quadword count, change; the tag id and address bits above
    // are kept. A count of 4 plus 6 becomes 10.
    tag[0] = (tag[0] & ~uint64_t{0xFFFF}) | ((tag[0] + n) & 0xFFFF);
}

// A REGLIST primitive: NLOOP 1, EOP 1, the registers given (padded with a
// NOP to an even count by the caller) and their values, two to a quadword.
void reglist(gif_packet_buffer* b, std::initializer_list<std::pair<uint8_t, uint64_t>> writes)
{
    uint64_t descriptors = 0;
    uint32_t n = 0;
    for (const auto& w : writes)
        descriptors |= uint64_t{w.first} << (4 * n++);
    put(b, gs::giftag(1, true, false, 0, gs::GIF_REGLIST, n), descriptors);
    const auto* w = writes.begin();
    for (uint32_t i = 0; i + 1 < n; i += 2)
        put(b, w[i].second, w[i + 1].second);
    // An odd count leaves the last quadword's high word 0; every caller here passes an even count.
    if (n & 1)
        put(b, w[n - 1].second, 0);
    // The GIF tag plus (n + 1) / 2 data quadwords: for gfx_draw_rect's six registers, 1 + 3 = 4.
    add_qwc(b, 1 + (n + 1) / 2);
    gfx_packet_ensure(b);
}

// PACKED A+D writes: one GIF tag and one quadword per register.
void packed_ad(gif_packet_buffer* b, std::initializer_list<std::pair<uint8_t, uint64_t>> writes)
{
    const uint32_t n = static_cast<uint32_t>(writes.size());
    // A single A+D descriptor repeated n times, so each following quadword holds a value in its
    // low word and the register number in its high word.
    put(b, gs::giftag(n, true, false, 0, gs::GIF_PACKED, 1), gs::AD);
    for (const auto& w : writes)
        put(b, w.second, w.first);
    // gfx_set_texture's eight writes add 9 quadwords.
    add_qwc(b, 1 + n);
    gfx_packet_ensure(b);
}

uint64_t xy(int x, int y, uint32_t z) { return gs::xyz(static_cast<uint32_t>(x), static_cast<uint32_t>(y), z); }
uint64_t uv(int u, int v) { return gs::uv(static_cast<uint32_t>(u), static_cast<uint32_t>(v)); }

void flush(gif_packet_buffer* b, void (*write_back)(int))
{
    // The previous chain read from the other half, which becomes current below and is overwritten,
    // so it must finish first.
    gfx_dma_wait_gif();
    // Writes the data cache back so the DMA reads the packets from memory: FlushCache from normal
    // code, iFlushCache from the interrupt variant.
    write_back(0);
    gfx_dma_send_chain(b->current);
    b->current = b->current == b->half_a ? b->half_b : b->half_a;
    // The new half starts with an END tag of count 0, so sending it before anything is drawn
    // transfers nothing.
    gfx_dma_end_tag(b->current);
    b->open_tag = b->current;
    b->write = b->current + 16;
}

int vblank_entry(int)
{
    frame_vsync_handler();
    return -1;
}

} // namespace

// ---- Packet buffer ----

int gfx_packet_init(gif_packet_buffer* buffer, void* block, uint32_t size)
{
    const uint32_t address = ee_addr(block);
    // Rejects a null or unaligned block, one under 4096 bytes, or one not mapped for size bytes;
    // then 0 is returned and the buffer is left untouched.
    if (address == 0 || (address & 15) || size < 4096 || !ee_ptr(address, size))
        return 0;
    buffer->half_a = address;
    // The second half starts at size / 2 rounded down to 8 bytes: 4096 bytes gives address + 2048.
    buffer->half_b = address + (size / 16) * 8;
    buffer->size = size;
    buffer->current = address;
    gfx_dma_end_tag(address);
    buffer->open_tag = address;
    // Writing starts one quadword after the tag, which always occupies the first quadword of a
    // half.
    buffer->write = address + 16;
    return 1;
}

uint32_t gfx_packet_space(const gif_packet_buffer* buffer)
{
    // Bytes left before the end of the current half: a fresh half of a 4096-byte block has 2048 -
    // 16 = 2032.
    return buffer->current + buffer->size / 2 - buffer->write;
}

void gfx_packet_ensure(gif_packet_buffer* buffer)
{
    if (gfx_packet_space(buffer) < GFX_PACKET_MARGIN)
        gfx_packet_flush(buffer);
}

void gfx_packet_flush(gif_packet_buffer* buffer) { flush(buffer, FlushCache); }
void gfx_packet_flush_irq(gif_packet_buffer* buffer) { flush(buffer, iFlushCache); }

void gfx_dma_end_tag(uint32_t address)
{
    uint64_t* q = qword_at(address);
    q[0] = end_tag();
    q[1] = 0;
}

// ---- Primitives ----

void gfx_draw_rect(gif_packet_buffer* b, int x0, int y0, int x1, int y1, uint32_t z, uint32_t colour)
{
    // The four corners in strip order: top-left, top-right, bottom-left, bottom-right. The first
    // two go to XYZ3, which queues a vertex without drawing, and XYZ2 draws with each vertex after
    // that.
    reglist(b, {{gs::PRIM, 0x44}, {gs::RGBAQ, gs::rgbaq(colour)}, {gs::XYZ3, xy(x0, y0, z)},
                {gs::XYZ3, xy(x1, y0, z)}, {gs::XYZ2, xy(x0, y1, z)}, {gs::XYZ2, xy(x1, y1, z)}});
}

void gfx_draw_outline(gif_packet_buffer* b, int x0, int y0, int x1, int y1, uint32_t z, uint32_t colour)
{
    // Five vertices, the last back at the first, close the outline; the NOP brings the count to
    // eight.
    reglist(b, {{gs::PRIM, 0x42}, {gs::RGBAQ, gs::rgbaq(colour)}, {gs::XYZ2, xy(x0, y0, z)},
                {gs::XYZ2, xy(x1, y0, z)}, {gs::XYZ2, xy(x1, y1, z)}, {gs::XYZ2, xy(x0, y1, z)},
                {gs::XYZ2, xy(x0, y0, z)}, {gs::NOP, 0}});
}

void gfx_draw_textured_sprite(gif_packet_buffer* b, int x0, int y0, int tx0, int ty0, int x1, int y1,
                              int tx1, int ty1, uint32_t z, uint32_t colour)
{
    // Two UV and XYZ2 pairs: the sprite's top-left and bottom-right corners with their texel
    // coordinates.
    reglist(b, {{gs::PRIM, 0x156}, {gs::RGBAQ, gs::rgbaq(colour)}, {gs::UV, uv(tx0, ty0)},
                {gs::XYZ2, xy(x0, y0, z)}, {gs::UV, uv(tx1, ty1)}, {gs::XYZ2, xy(x1, y1, z)}});
}

void gfx_draw_textured_quad(gif_packet_buffer* b, int x0, int y0, int tx0, int ty0, uint32_t c0,
                            int x1, int y1, int tx1, int ty1, uint32_t c1,
                            int x2, int y2, int tx2, int ty2, uint32_t c2,
                            int x3, int y3, int tx3, int ty3, uint32_t c3, uint32_t z)
{
    // Each corner sets its own colour and texel before its position; the NOP pads 13 registers to
    // 14.
    reglist(b, {{gs::PRIM, 0x15C},
                {gs::RGBAQ, gs::rgbaq(c0)}, {gs::UV, uv(tx0, ty0)}, {gs::XYZ3, xy(x0, y0, z)},
                {gs::RGBAQ, gs::rgbaq(c1)}, {gs::UV, uv(tx1, ty1)}, {gs::XYZ3, xy(x1, y1, z)},
                {gs::RGBAQ, gs::rgbaq(c2)}, {gs::UV, uv(tx2, ty2)}, {gs::XYZ2, xy(x2, y2, z)},
                {gs::RGBAQ, gs::rgbaq(c3)}, {gs::UV, uv(tx3, ty3)}, {gs::XYZ2, xy(x3, y3, z)},
                {gs::NOP, 0}});
}

uint32_t gfx_image_qwords(uint32_t format, uint32_t width, uint32_t height)
{
    // Widened to 64 bits so the product cannot overflow.
    const uint64_t pixels = uint64_t{width} * height;
    uint32_t per_qword;
    switch (format) {
    case gs::PSMCT32: per_qword = 4; break;
    case gs::PSMCT16: per_qword = 8; break;
    case gs::PSMT8: per_qword = 16; break;
    case gs::PSMT4: per_qword = 32; break;
    default: return 0;
    }
    // Rounds up to whole quadwords. 320x240 in PSMCT16 is 76800 / 8 = 9600; nine PSMT4 pixels
    // still take one. An unknown format gives 0.
    return static_cast<uint32_t>((pixels + per_qword - 1) / per_qword);
}

void gfx_upload_image(gif_packet_buffer* b, uint32_t address, uint32_t buffer_width, uint32_t x, uint32_t y,
                      uint32_t format, const void* pixels, uint32_t width, uint32_t height)
{
    // The open tag becomes a continue tag covering the transfer set-up.
    uint64_t* tag = qword_at(b->open_tag);
    // The open tag becomes CNT: it sends its counted quadwords, now including the six set-up
    // quadwords, and the next tag is read right after them (the REF tag below).
    tag[0] = (tag[0] & ~(uint64_t{7} << 28)) | uint64_t{dmac::TAG_CNT} << 28;
    add_qwc(b, 6);
    put(b, gs::giftag(4, true, false, 0, gs::GIF_PACKED, 1), gs::AD);
    // Destination fields in the upper word: base in 256-byte units, buffer width in 64-pixel units
    // (640 gives 10).
    put(b, uint64_t{address / 256} << 32 | uint64_t{buffer_width / 64} << 48 | uint64_t{format} << 56, gs::BITBLTBUF);
    put(b, uint64_t{x} << 32 | uint64_t{y} << 48, gs::TRXPOS);
    put(b, width | uint64_t{height} << 32, gs::TRXREG);
    // Direction 0: from the EE to GS memory.
    put(b, 0, gs::TRXDIR);
    const uint32_t qwords = gfx_image_qwords(format, width, height);
    put(b, gs::giftag(qwords, false, false, 0, gs::GIF_IMAGE, 0), 0);
    // The pixels are read where they lie.
    put(b, dmac::tag(dmac::TAG_REF, qwords, ee_addr(pixels) & 0x7FFFFFFF), 0);
    // A fresh END tag after the REF becomes the open tag for the primitives that follow.
    b->open_tag = b->write;
    gfx_dma_end_tag(b->write);
    b->write += 16;
    gfx_packet_ensure(b);
}

// The highest set bit among bits 10 down to 1, used as the log2 size: 256 gives 8, 320 gives 8,
// and 0 or 1 give 0. Bits above 10 are ignored.
uint32_t gfx_texture_log2(uint32_t size)
{
    if (size & 0x400)
        return 10;
    for (uint32_t bit = 9; bit > 0; --bit)
        if (size & (1u << bit))
            return bit;
    return 0;
}

void gfx_set_texture(gif_packet_buffer* b, uint32_t address, uint32_t buffer_width, uint32_t width,
                     uint32_t height, uint32_t format, uint32_t palette_address, uint32_t,
                     uint32_t palette_format)
{
    // Texture and palette addresses in 256-byte units, buffer width in 64-pixel units, and width
    // and height as log2 (a 256-wide texture gives 8).
    const uint64_t tex0 = (address / 256) | uint64_t{buffer_width / 64} << 14 | uint64_t{format} << 20 |
                          uint64_t{gfx_texture_log2(width)} << 26 | uint64_t{gfx_texture_log2(height)} << 30 |
                          uint64_t{1} << 34 | uint64_t{palette_address / 256} << 37 |
                          uint64_t{palette_format} << 51 | uint64_t{1} << 55 | uint64_t{1} << 61;
    // Width and height are cut to 10 bits: 1024 becomes 0.
    const uint64_t clamp = 1 | 1 << 2 | uint64_t{width & 0x3FF} << 14 | uint64_t{height & 0x3FF} << 34;
    packed_ad(b, {{gs::TEXCLUT, 4}, {gs::TEXFLUSH, 0}, {gs::TEXA, 0x8080}, {gs::TEX1_1, 0x40},
                  {gs::TEX0_1, tex0}, {gs::CLAMP_1, clamp}, {gs::ALPHA_1, 0x7F00000044}, {gs::PABE, 0}});
}

void gfx_draw_line(gif_packet_buffer* b, int x0, int y0, int x1, int y1, uint32_t z, uint32_t colour)
{
    reglist(b, {{gs::PRIM, 1}, {gs::RGBAQ, gs::rgbaq(colour)}, {gs::XYZ2, xy(x0, y0, z)}, {gs::XYZ2, xy(x1, y1, z)}});
}

void gfx_draw_triangle_outline_gouraud(gif_packet_buffer* b, int x0, int y0, uint32_t c0, int x1, int y1,
                                       uint32_t c1, int x2, int y2, uint32_t c2, uint32_t z)
{
    reglist(b, {{gs::PRIM, 0x0A},
                {gs::RGBAQ, gs::rgbaq(c0)}, {gs::XYZ2, xy(x0, y0, z)},
                {gs::RGBAQ, gs::rgbaq(c1)}, {gs::XYZ2, xy(x1, y1, z)},
                {gs::RGBAQ, gs::rgbaq(c2)}, {gs::XYZ2, xy(x2, y2, z)},
                {gs::RGBAQ, gs::rgbaq(c0)}, {gs::XYZ2, xy(x0, y0, z)}, {gs::NOP, 0}});
}

void gfx_draw_triangle_gouraud(gif_packet_buffer* b, int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1,
                               int x2, int y2, uint32_t c2, uint32_t z)
{
    reglist(b, {{gs::PRIM, 0x0B},
                {gs::RGBAQ, gs::rgbaq(c0)}, {gs::XYZ2, xy(x0, y0, z)},
                {gs::RGBAQ, gs::rgbaq(c1)}, {gs::XYZ2, xy(x1, y1, z)},
                {gs::RGBAQ, gs::rgbaq(c2)}, {gs::XYZ2, xy(x2, y2, z)}, {gs::NOP, 0}});
}

void gfx_draw_triangle(gif_packet_buffer* b, int x0, int y0, int x1, int y1, int x2, int y2, uint32_t z,
                       uint32_t colour)
{
    reglist(b, {{gs::PRIM, 3}, {gs::RGBAQ, gs::rgbaq(colour)}, {gs::XYZ2, xy(x0, y0, z)},
                {gs::XYZ2, xy(x1, y1, z)}, {gs::XYZ2, xy(x2, y2, z)}, {gs::NOP, 0}});
}

void gfx_draw_textured_triangle(gif_packet_buffer* b, int x0, int y0, int tx0, int ty0, int x1, int y1,
                                int tx1, int ty1, int x2, int y2, int tx2, int ty2, uint32_t z, uint32_t colour)
{
    reglist(b, {{gs::PRIM, 0x153}, {gs::RGBAQ, gs::rgbaq(colour)},
                {gs::UV, uv(tx0, ty0)}, {gs::XYZ2, xy(x0, y0, z)},
                {gs::UV, uv(tx1, ty1)}, {gs::XYZ2, xy(x1, y1, z)},
                {gs::UV, uv(tx2, ty2)}, {gs::XYZ2, xy(x2, y2, z)}});
}

void gfx_draw_point(gif_packet_buffer* b, int x, int y, uint32_t z, uint32_t colour)
{
    reglist(b, {{gs::PRIM, 0x40}, {gs::RGBAQ, gs::rgbaq(colour)}, {gs::XYZ2, xy(x, y, z)}, {gs::NOP, 0}});
}

void gfx_draw_rect_gradient(gif_packet_buffer* b, int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1,
                            uint32_t z)
{
    // c0 goes to the top-left and bottom-right corners and c1 to the other two, so the colours
    // meet across the diagonals.
    gfx_draw_quad_gouraud(b, x0, y0, c0, x1, y0, c1, x0, y1, c1, x1, y1, c0, z);
}

void gfx_draw_quad_gouraud(gif_packet_buffer* b, int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1,
                           int x2, int y2, uint32_t c2, int x3, int y3, uint32_t c3, uint32_t z)
{
    reglist(b, {{gs::PRIM, 0x4C},
                {gs::RGBAQ, gs::rgbaq(c0)}, {gs::XYZ3, xy(x0, y0, z)},
                {gs::RGBAQ, gs::rgbaq(c1)}, {gs::XYZ3, xy(x1, y1, z)},
                {gs::RGBAQ, gs::rgbaq(c2)}, {gs::XYZ2, xy(x2, y2, z)},
                {gs::RGBAQ, gs::rgbaq(c3)}, {gs::XYZ2, xy(x3, y3, z)}, {gs::NOP, 0}});
}

void gfx_download_image(uint32_t address, uint32_t buffer_width, uint32_t x, uint32_t y, uint32_t format,
                        void* pixels, uint32_t width, uint32_t height)
{
    // Seven quadwords, allocated on the first download and reused.
    if (!gfx.download_packet)
        gfx.download_packet = ee_new_array<uint64_t>(14);
    uint64_t* p = gfx.download_packet;
    // The source fields sit in the low halves of BITBLTBUF and TRXPOS, where gfx_upload_image
    // fills the destination fields in the high halves. FINISH comes before TRXDIR 1, which starts
    // the transfer from GS memory.
    const std::pair<uint8_t, uint64_t> writes[5] = {
        {gs::BITBLTBUF, (address / 256) | uint64_t{buffer_width / 64} << 16 | uint64_t{format} << 24},
        {gs::TRXPOS, x | uint64_t{y} << 16},
        {gs::TRXREG, width | uint64_t{height} << 32},
        {gs::FINISH, 0},
        {gs::TRXDIR, 1},
    };
    // An END tag covering the GIF tag and the five writes.
    p[0] = dmac::tag(dmac::TAG_END, 6);
    p[1] = 0;
    p[2] = gs::giftag(5, true, false, 0, gs::GIF_PACKED, 1);
    p[3] = gs::AD;
    for (int i = 0; i < 5; ++i) {
        p[4 + 2 * i] = writes[i].second;
        p[5 + 2 * i] = writes[i].first;
    }
    gfx_dma_wait_gif();
    // The FINISH flag is cleared first so the wait below sees only the event raised by this
    // packet's FINISH write.
    ee_write64(gs::CSR, gs::CSR_FINISH);
    FlushCache(0);
    gfx_dma_send_chain(ee_addr(p));
    gfx_dma_wait_gif();
    // Waits until the GS has handled the FINISH write, and with it all drawing sent before it.
    while (!(ee_read64(gs::CSR) & gs::CSR_FINISH))
        ee_wait_poll();
    // The bus is turned toward the EE, and VIF1 DMA in normal mode copies the image's quadwords to
    // pixels; the bus is turned back once it stops.
    ee_write64(gs::BUSDIR, 1);
    const uint32_t stat = ee_read32(gs::GIF_STAT);
    std::printf("GIF_STAT: OPH = %d, DIR = %d\n", int((stat >> 9) & 1), int((stat >> 12) & 1));
    ee_write32(dmac::VIF1_MADR, ee_addr(pixels));
    ee_write32(dmac::VIF1_QWC, gfx_image_qwords(format, width, height));
    ee_write32(dmac::VIF1_CHCR, dmac::CHCR_STR); // to memory, normal mode
    std::printf("transfer started..\n");
    gfx_dma_wait_vif1();
    ee_write64(gs::BUSDIR, 0);
    FlushCache(0);
}

void gfx_ztest_greater(gif_packet_buffer* b) { packed_ad(b, {{gs::TEST_1, 0x70000}}); }
void gfx_ztest_always(gif_packet_buffer* b) { packed_ad(b, {{gs::TEST_1, 0x30000}}); }

uint32_t gfx_get_vblank_count() { return gfx_vblank_count; }
void gfx_reset_vblank_count() { gfx_vblank_count = 0; }

// Counts each vertical blank for gfx_wait_vsync, then forwards it to frame_vsync_handler.
int gfx_vblank_count_handler(int)
{
    ++gfx_vblank_count;
    frame_vsync_handler();
    return -1;
}

// ---- Display and buffers ----

void gfx_setup_buffers(uint32_t width, uint32_t height, uint32_t first, uint32_t second, uint32_t format,
                       uint32_t depth_address, uint32_t depth_format)
{
    for (auto*& packet : gfx.environment)
        if (!packet)
            packet = ee_new_array<uint64_t>(ENV_QWORDS * 2);
    uint64_t* p = gfx.environment[0];
    // Zeroing keeps the tag's upper word, which is not written below, at 0.
    std::memset(p, 0, ENV_QWORDS * 16);
    // The first packet targets frame buffer `first`. With TEST_1 set to always, the full-screen
    // strip writes colour 0 and depth 0 over the whole buffer; TEST_1 is then set to greater for
    // the drawing that follows. Positions are in 1/16 pixel, so width 640 gives 10240.
    const std::pair<uint8_t, uint64_t> writes[15] = {
        {gs::FRAME_1, gs::frame(first, width, format)},
        {gs::XYOFFSET_1, 0},
        {gs::ZBUF_1, gs::zbuf(depth_address, depth_format)},
        {gs::PRMODECONT, 1},
        {gs::DTHE, 0},
        {gs::COLCLAMP, 1},
        {gs::TEST_1, gs::test_value(gs::ZTST_ALWAYS)},
        {gs::SCISSOR_1, gs::scissor(0, width - 1, 0, height - 1)},
        {gs::PRIM, gs::PRIM_TRIANGLE_STRIP},
        {gs::RGBAQ, gs::rgbaq(0)},
        {gs::XYZ3, gs::xyz(0, 0, 0)},
        {gs::XYZ3, gs::xyz(width * 16, 0, 0)},
        {gs::XYZ2, gs::xyz(0, height * 16, 0)},
        {gs::XYZ2, gs::xyz(width * 16, height * 16, 0)},
        {gs::TEST_1, gs::test_value(gs::ZTST_GREATER)},
    };
    // Count 16: the GIF tag and the 15 writes after the DMA tag.
    p[0] = dmac::tag(dmac::TAG_END, ENV_QWORDS - 1);
    p[2] = gs::giftag(15, true, false, 0, gs::GIF_PACKED, 1);
    p[3] = gs::AD;
    for (int i = 0; i < 15; ++i) {
        p[4 + 2 * i] = writes[i].second;
        p[5 + 2 * i] = writes[i].first;
    }
    std::memcpy(gfx.environment[1], p, ENV_QWORDS * 16);
    // The copy differs only at word 4, the first A+D data word, which is the FRAME_1 value.
    gfx.environment[1][4] = gs::frame(second, width, format);
    gfx.display_word[0] = gs::dispfb(first, width, format);
    gfx.display_word[1] = gs::dispfb(second, width, format);
}

// i & 1 maps any index onto the two buffers: 2 gives 0, 3 gives 1.
const uint64_t* gfx_environment_packet(int i) { return gfx.environment[i & 1]; }
uint64_t gfx_display_word(int i) { return gfx.display_word[i & 1]; }

void gfx_draw_to_buffer(int i)
{
    // Waits for pending GIF DMA so the environment packet follows all drawing already sent.
    gfx_dma_wait_gif();
    gfx_dma_send_chain(ee_addr(gfx.environment[i & 1]));
}

void gfx_show_buffer(int i) { ee_write64(gs::DISPFB1, gfx.display_word[i & 1]); }

void gfx_set_display(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    DI();
    // 2560 display-clock units span the line. Width 640 gives dx = 4x and magh = 3; width 320
    // gives dx = 8x and magh = 7.
    const uint32_t dx = x * (2560 / width), magh = (width + 2559) / width - 1;
    ee_write64(gs::PMODE, 0xFF61);
    ee_write64(gs::DISPFB1, uint64_t{width / 64} << 9);
    ee_write64(gs::DISPLAY1, gs::display(dx, y, magh, 0, 2559, height - 1));
    ee_write64(gs::BGCOLOR, 0);
    EI();
}

void gfx_set_video_mode(int mode, int interlace)
{
    // The GS is reset through CSR and released before the CRT mode is set.
    ee_write64(gs::CSR, gs::CSR_RESET);
    ee_write64(gs::CSR, 0);
    GsPutIMR(0xFF00);
    SetGsCrt(static_cast<short>(interlace), static_cast<short>(mode), 0);
}

void gfx_present_menu_frame()
{
    // The queued drawing is sent, the next vertical blank is awaited, and the buffer just drawn is
    // shown. The draw target then flips, and its environment packet clears the other buffer for
    // the next frame.
    gfx_packet_flush(&ui_packet_buffer);
    gfx_wait_vsync(1);
    gfx_show_buffer(static_cast<int>(ui_draw_buffer));
    ui_draw_buffer ^= 1;
    gfx_draw_to_buffer(static_cast<int>(ui_draw_buffer));
}

// ---- Interrupts and DMA ----

void gfx_install_vblank_handler()
{
    DI();
    // The id is kept for gfx_remove_vblank_handler; the counter is zeroed while interrupts are
    // still off.
    gfx.handler_id = AddIntcHandler(INTC_VBLANK_START, vblank_entry, 0);
    _EnableIntc(INTC_VBLANK_START);
    gfx_vblank_count = 0;
    EI();
}

void gfx_remove_vblank_handler() { RemoveIntcHandler(INTC_VBLANK_START, gfx.handler_id); }

void gfx_wait_vsync(uint32_t n)
{
    // The count restarts at 0, so n counts blanks from this call: n = 1 waits for the next one, n
    // = 0 returns at once.
    gfx_vblank_count = 0;
    while (gfx_vblank_count < n)
        ee_wait_poll();
}

void gfx_dma_reset()
{
    for (uint32_t r : {dmac::GIF_SADR, dmac::GIF_CHCR, dmac::GIF_TADR, dmac::GIF_MADR, dmac::GIF_ASR1, dmac::GIF_ASR0})
        ee_write32(r, 0);
    ee_write32(dmac::D_STAT, 0xFF1F);
    for (uint32_t r : {dmac::D_CTRL, dmac::D_PCR, dmac::D_SQWC, dmac::D_RBOR, dmac::D_RBSR})
        ee_write32(r, 0);
    ee_write32(dmac::D_CTRL, ee_read32(dmac::D_CTRL) | 1);
}

void gfx_dma_send_chain(uint32_t address)
{
    ee_write32(dmac::GIF_TADR, address);
    // A count of 0 makes the transfer begin by reading the tag at address. Returns without
    // waiting; callers use gfx_dma_wait_gif before reusing the packets.
    ee_write32(dmac::GIF_QWC, 0);
    ee_write32(dmac::GIF_CHCR, ee_read32(dmac::GIF_CHCR) | 0x105);
}

void gfx_dma_wait_gif()
{
    // Polls until the channel's start bit clears, that is, until the chain has ended.
    while (ee_read32(dmac::GIF_CHCR) & dmac::CHCR_STR)
        ee_wait_poll();
}

void gfx_dma_wait_vif1()
{
    while (ee_read32(dmac::VIF1_CHCR) & dmac::CHCR_STR)
        ee_wait_poll();
}

namespace {
// Copies only the first Bytes of each 16-byte quadword and leaves the rest of each destination
// quadword as it was: copy_qwords<8> with count 2 writes bytes 0-7 and 16-23.
template <size_t Bytes> void copy_qwords(void* destination, const void* source, uint32_t count)
{
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i, d += 16, s += 16)
        std::memcpy(d, s, Bytes);
}
} // namespace

void gfx_copy_qwords128(void* destination, const void* source, uint32_t count) { copy_qwords<16>(destination, source, count); }
void gfx_copy_qwords64(void* destination, const void* source, uint32_t count) { copy_qwords<8>(destination, source, count); }
void gfx_copy_qwords32(void* destination, const void* source, uint32_t count) { copy_qwords<4>(destination, source, count); }
