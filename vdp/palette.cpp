// Colour RAM into the display's 16-bit palette (red bits 0-4, green 5-9,
// blue 10-14) with the highlighted and shadowed copies of every colour.
#include "vdp/render.h"
#include "vdp/vdp_regs.h"

void vdp_convert_palette(uint16_t* palette)
{
    for (uint32_t i = 0; i < 64; ++i) {
        // CRAM words are held high byte first: ----BBB- GGG-RRR-.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&vdp_state.cram[i]);
        const uint32_t word = uint32_t(bytes[0]) << 8 | bytes[1];
        const uint32_t r = word >> 1 & 7, g = word >> 5 & 7, b = word >> 9 & 7;
        const auto pack = [](uint32_t red, uint32_t green, uint32_t blue) {
            return uint16_t(red | green << 5 | blue << 10);
        };
        palette[i] = pack(4 * r, 4 * g, 4 * b);
        palette[64 + i] = pack(16 + 2 * r, 16 + 2 * g, 16 + 2 * b);
        palette[128 + i] = pack(2 * r, 2 * g, 2 * b);
        vdp_state.cram_dirty[i] = 0;
    }
    // Colour 0 of every palette line shows the backdrop.
    const uint16_t backdrop = palette[vdp_backdrop()];
    for (uint32_t line = 0; line < 4; ++line)
        palette[16 * line] = backdrop;
}
