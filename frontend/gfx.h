// The GS drawing library: GIF packets built in a double-buffered packet
// buffer and sent by chain DMA, the two frame buffers with their drawing
// environments, the display set-up, the vertical-blank handler and the DMA
// controller's reset.
//
// Coordinates are the GS's 12.4 fixed point (pixel x 16) without a drawing
// offset; texture coordinates are texel x 16; a colour is R | G << 8 |
// B << 16 | A << 24 with 0x80 full intensity and opaque.  The depth test
// passes only for a greater depth.
#pragma once

#include <cstdint>

// The packet buffer: six 32-bit words, all addresses EE addresses.
struct gif_packet_buffer {
    uint32_t half_a;      // start of the block (16-byte aligned)
    uint32_t half_b;      // half A + (size / 16) x 8
    uint32_t size;        // bytes of the whole block
    uint32_t current;     // the half being filled
    uint32_t open_tag;    // the DMA tag the next primitive extends
    uint32_t write;       // where the next quadword goes
};

// Every primitive writes at most this many bytes; gfx_packet_ensure keeps
// them free.
inline constexpr uint32_t GFX_PACKET_MARGIN = 144;

// GS memory layout (byte addresses).
inline constexpr uint32_t GS_FRAME0 = 0x000000;
inline constexpr uint32_t GS_FRAME1 = 0x050000;
inline constexpr uint32_t GS_DEPTH = 0x0A0000;
inline constexpr uint32_t GS_PICTURE = 0x0D0000;
inline constexpr uint32_t GS_PICTURE_PALETTE = 0x0F0000;
inline constexpr uint32_t GS_BACKGROUND = 0x100400;
inline constexpr uint32_t GS_FONT_BIG = 0x180000;
inline constexpr uint32_t GS_FONT_SMALL = 0x1C0000;
inline constexpr uint32_t GS_PICTURE_SLOT = 0x200000;

extern uint32_t gfx_vblank_count;
// The menus' packet buffer (256 KB) and the frame buffer they draw (0 or 1).
extern gif_packet_buffer ui_packet_buffer;
extern uint32_t ui_draw_buffer;

// ---- Packet buffer ----
int gfx_packet_init(gif_packet_buffer* buffer, void* block, uint32_t size);
uint32_t gfx_packet_space(const gif_packet_buffer* buffer);
void gfx_packet_ensure(gif_packet_buffer* buffer);
void gfx_packet_flush(gif_packet_buffer* buffer);
void gfx_packet_flush_irq(gif_packet_buffer* buffer);
void gfx_dma_end_tag(uint32_t address);

// ---- Primitives used by the program ----
void gfx_draw_rect(gif_packet_buffer* b, int x0, int y0, int x1, int y1, uint32_t z, uint32_t colour);
void gfx_draw_outline(gif_packet_buffer* b, int x0, int y0, int x1, int y1, uint32_t z, uint32_t colour);
void gfx_draw_textured_sprite(gif_packet_buffer* b, int x0, int y0, int tx0, int ty0, int x1, int y1,
                              int tx1, int ty1, uint32_t z, uint32_t colour);
void gfx_draw_textured_quad(gif_packet_buffer* b, int x0, int y0, int tx0, int ty0, uint32_t c0,
                            int x1, int y1, int tx1, int ty1, uint32_t c1,
                            int x2, int y2, int tx2, int ty2, uint32_t c2,
                            int x3, int y3, int tx3, int ty3, uint32_t c3, uint32_t z);
void gfx_upload_image(gif_packet_buffer* b, uint32_t address, uint32_t buffer_width, uint32_t x, uint32_t y,
                      uint32_t format, const void* pixels, uint32_t width, uint32_t height);
void gfx_set_texture(gif_packet_buffer* b, uint32_t address, uint32_t buffer_width, uint32_t width,
                     uint32_t height, uint32_t format, uint32_t palette_address, uint32_t spare,
                     uint32_t palette_format);

// ---- Primitives nothing calls ----
void gfx_draw_line(gif_packet_buffer* b, int x0, int y0, int x1, int y1, uint32_t z, uint32_t colour);
void gfx_draw_triangle_outline_gouraud(gif_packet_buffer* b, int x0, int y0, uint32_t c0, int x1, int y1,
                                       uint32_t c1, int x2, int y2, uint32_t c2, uint32_t z);
void gfx_draw_triangle_gouraud(gif_packet_buffer* b, int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1,
                               int x2, int y2, uint32_t c2, uint32_t z);
void gfx_draw_triangle(gif_packet_buffer* b, int x0, int y0, int x1, int y1, int x2, int y2, uint32_t z,
                       uint32_t colour);
void gfx_draw_textured_triangle(gif_packet_buffer* b, int x0, int y0, int tx0, int ty0, int x1, int y1,
                                int tx1, int ty1, int x2, int y2, int tx2, int ty2, uint32_t z, uint32_t colour);
void gfx_draw_point(gif_packet_buffer* b, int x, int y, uint32_t z, uint32_t colour);
void gfx_draw_rect_gradient(gif_packet_buffer* b, int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1,
                            uint32_t z);
void gfx_draw_quad_gouraud(gif_packet_buffer* b, int x0, int y0, uint32_t c0, int x1, int y1, uint32_t c1,
                           int x2, int y2, uint32_t c2, int x3, int y3, uint32_t c3, uint32_t z);
// Reads a rectangle of GS memory back into DMA-visible memory through the
// VIF1 channel (local-to-host transfer, FINISH wait, bus direction switch),
// printing the GIF's status on the development console.
void gfx_download_image(uint32_t address, uint32_t buffer_width, uint32_t x, uint32_t y, uint32_t format,
                        void* pixels, uint32_t width, uint32_t height);
void gfx_ztest_greater(gif_packet_buffer* b);
void gfx_ztest_always(gif_packet_buffer* b);
uint32_t gfx_get_vblank_count();
void gfx_reset_vblank_count();
int gfx_vblank_count_handler(int cause);

// ---- Display and buffers ----
void gfx_setup_buffers(uint32_t width, uint32_t height, uint32_t first, uint32_t second, uint32_t format,
                       uint32_t depth_address, uint32_t depth_format);
void gfx_draw_to_buffer(int i);
void gfx_show_buffer(int i);
void gfx_set_display(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void gfx_set_video_mode(int mode, int interlace);
// A menu picture drawn into ui_packet_buffer goes on screen: flush, one
// vertical blank, show the buffer drawn, clear the other for the next one.
void gfx_present_menu_frame();

// The environment packets (17 quadwords each) and display words that
// gfx_setup_buffers builds, for inspection.
const uint64_t* gfx_environment_packet(int i);
uint64_t gfx_display_word(int i);

// ---- Interrupts and DMA ----
void gfx_install_vblank_handler();
void gfx_remove_vblank_handler();
void gfx_wait_vsync(uint32_t n);
void gfx_dma_reset();
void gfx_dma_send_chain(uint32_t address);
void gfx_dma_wait_gif();
void gfx_dma_wait_vif1();
// Copy loops over count quadwords, one element of 128, 64 or 32 bits (the
// low part of each quadword) per 16-byte step.  Nothing calls them.
void gfx_copy_qwords128(void* destination, const void* source, uint32_t count);
void gfx_copy_qwords64(void* destination, const void* source, uint32_t count);
void gfx_copy_qwords32(void* destination, const void* source, uint32_t count);

// Quadwords of an upload's pixels in a format (0 for formats it cannot send).
uint32_t gfx_image_qwords(uint32_t format, uint32_t width, uint32_t height);
// TW/TH of a texture size: the highest set bit of bits 0-9, 10 when bit 10
// is set, 0 for 0.
uint32_t gfx_texture_log2(uint32_t size);
