// Public facts of the PlayStation 2's Graphics Synthesizer, its GIF and the
// EE's DMA controller: register addresses and numbers, field layouts and tag
// formats.  Shared by the drawing library and by the platform's stand-in.
#pragma once

#include <cstdint>

namespace gs {

// ---- Privileged registers (64-bit, memory-mapped on the EE) ----
inline constexpr uint32_t PMODE = 0x12000000;
inline constexpr uint32_t SMODE1 = 0x12000010;
inline constexpr uint32_t SMODE2 = 0x12000020;
inline constexpr uint32_t DISPFB1 = 0x12000070;
inline constexpr uint32_t DISPLAY1 = 0x12000080;
inline constexpr uint32_t DISPFB2 = 0x12000090;
inline constexpr uint32_t DISPLAY2 = 0x120000A0;
inline constexpr uint32_t BGCOLOR = 0x120000E0;
inline constexpr uint32_t CSR = 0x12001000;
inline constexpr uint32_t IMR = 0x12001010;
inline constexpr uint32_t BUSDIR = 0x12001040;

inline constexpr uint64_t CSR_RESET = 0x200;
inline constexpr uint64_t CSR_SIGNAL = 0x1;
inline constexpr uint64_t CSR_FINISH = 0x2;

// The GIF's status register (32-bit).
inline constexpr uint32_t GIF_STAT = 0x10003020;

// ---- General registers (the numbers used in A+D and REGLIST data) ----
enum reg : uint8_t {
    PRIM = 0x00, RGBAQ = 0x01, ST = 0x02, UV = 0x03, XYZF2 = 0x04, XYZ2 = 0x05,
    TEX0_1 = 0x06, TEX0_2 = 0x07, CLAMP_1 = 0x08, CLAMP_2 = 0x09, FOG = 0x0A,
    XYZF3 = 0x0C, XYZ3 = 0x0D, AD = 0x0E, NOP = 0x0F,
    TEX1_1 = 0x14, TEX1_2 = 0x15, TEX2_1 = 0x16, TEX2_2 = 0x17,
    XYOFFSET_1 = 0x18, XYOFFSET_2 = 0x19, PRMODECONT = 0x1A, PRMODE = 0x1B,
    TEXCLUT = 0x1C, SCANMSK = 0x22, TEXA = 0x3B, FOGCOL = 0x3D, TEXFLUSH = 0x3F,
    SCISSOR_1 = 0x40, SCISSOR_2 = 0x41, ALPHA_1 = 0x42, ALPHA_2 = 0x43,
    DIMX = 0x44, DTHE = 0x45, COLCLAMP = 0x46, TEST_1 = 0x47, TEST_2 = 0x48,
    PABE = 0x49, FBA_1 = 0x4A, FBA_2 = 0x4B, FRAME_1 = 0x4C, FRAME_2 = 0x4D,
    ZBUF_1 = 0x4E, ZBUF_2 = 0x4F, BITBLTBUF = 0x50, TRXPOS = 0x51, TRXREG = 0x52,
    TRXDIR = 0x53, HWREG = 0x54, SIGNAL = 0x60, FINISH = 0x61, LABEL = 0x62,
};

// ---- Pixel storage formats ----
enum psm : uint32_t {
    PSMCT32 = 0x00, PSMCT24 = 0x01, PSMCT16 = 0x02, PSMCT16S = 0x0A,
    PSMT8 = 0x13, PSMT4 = 0x14,
    PSMZ32 = 0x30, PSMZ24 = 0x31, PSMZ16 = 0x32, PSMZ16S = 0x3A,
};

// ---- PRIM fields ----
enum prim_type : uint32_t {
    PRIM_POINT = 0, PRIM_LINE = 1, PRIM_LINE_STRIP = 2, PRIM_TRIANGLE = 3,
    PRIM_TRIANGLE_STRIP = 4, PRIM_TRIANGLE_FAN = 5, PRIM_SPRITE = 6,
};
inline constexpr uint32_t PRIM_IIP = 1u << 3;  // Gouraud shading
inline constexpr uint32_t PRIM_TME = 1u << 4;  // texture mapping
inline constexpr uint32_t PRIM_FGE = 1u << 5;  // fog
inline constexpr uint32_t PRIM_ABE = 1u << 6;  // alpha blending
inline constexpr uint32_t PRIM_AA1 = 1u << 7;  // antialiasing
inline constexpr uint32_t PRIM_FST = 1u << 8;  // UV (not STQ) coordinates
inline constexpr uint32_t PRIM_CTXT = 1u << 9; // second context
inline constexpr uint32_t PRIM_FIX = 1u << 10; // fragment value fixed

// ---- TEST fields ----
inline constexpr uint32_t TEST_ZTE = 1u << 16;
enum ztst : uint32_t { ZTST_NEVER = 0, ZTST_ALWAYS = 1, ZTST_GEQUAL = 2, ZTST_GREATER = 3 };
inline constexpr uint64_t test_value(uint32_t ztst) { return TEST_ZTE | (uint64_t{ztst} << 17); }

// ---- Field packers of the registers the drawing library builds ----
inline constexpr uint64_t frame(uint32_t address, uint32_t width, uint32_t format)
{
    return (address / 8192) | uint64_t{width / 64} << 16 | uint64_t{format} << 24;
}
inline constexpr uint64_t zbuf(uint32_t address, uint32_t format, bool mask = false)
{
    return (address / 8192) | uint64_t{format & 0xF} << 24 | uint64_t{mask} << 32;
}
inline constexpr uint64_t scissor(uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    return uint64_t{x0} | uint64_t{x1} << 16 | uint64_t{y0} << 32 | uint64_t{y1} << 48;
}
inline constexpr uint64_t xyz(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & 0xFFFF) | uint64_t{y & 0xFFFF} << 16 | uint64_t{z} << 32;
}
inline constexpr uint64_t uv(uint32_t u, uint32_t v) { return (u & 0x3FFF) | uint64_t{v & 0x3FFF} << 16; }
// RGBAQ with the colour word R | G << 8 | B << 16 | A << 24 and Q = 1.0.
inline constexpr uint64_t rgbaq(uint32_t colour) { return colour | uint64_t{0x3F800000} << 32; }
inline constexpr uint64_t dispfb(uint32_t address, uint32_t width, uint32_t format)
{
    return (address / 8192) | uint64_t{width / 64} << 9 | uint64_t{format} << 15;
}
inline constexpr uint64_t display(uint32_t dx, uint32_t dy, uint32_t magh, uint32_t magv,
                                  uint32_t dw, uint32_t dh)
{
    return dx | uint64_t{dy} << 12 | uint64_t{magh} << 23 | uint64_t{magv} << 27 |
           uint64_t{dw} << 32 | uint64_t{dh} << 44;
}

// ---- GIF tags ----
enum gif_flg : uint32_t { GIF_PACKED = 0, GIF_REGLIST = 1, GIF_IMAGE = 2 };
// The low 64 bits of a GIF tag; the high 64 hold up to 16 register
// descriptors of 4 bits.
inline constexpr uint64_t giftag(uint32_t nloop, bool eop, bool pre, uint32_t prim, uint32_t flg, uint32_t nreg)
{
    return (nloop & 0x7FFF) | uint64_t{eop} << 15 | uint64_t{pre} << 46 | uint64_t{prim & 0x7FF} << 47 |
           uint64_t{flg} << 58 | uint64_t{nreg & 0xF} << 60;
}

} // namespace gs

// ---- EE DMA controller ----
namespace dmac {

// GIF channel (channel 2).
inline constexpr uint32_t GIF_CHCR = 0x1000A000;
inline constexpr uint32_t GIF_MADR = 0x1000A010;
inline constexpr uint32_t GIF_QWC = 0x1000A020;
inline constexpr uint32_t GIF_TADR = 0x1000A030;
inline constexpr uint32_t GIF_ASR0 = 0x1000A040;
inline constexpr uint32_t GIF_ASR1 = 0x1000A050;
inline constexpr uint32_t GIF_SADR = 0x1000A080;
// VIF1 channel (channel 1).
inline constexpr uint32_t VIF1_CHCR = 0x10009000;
inline constexpr uint32_t VIF1_MADR = 0x10009010;
inline constexpr uint32_t VIF1_QWC = 0x10009020;
// Common registers.
inline constexpr uint32_t D_CTRL = 0x1000E000;
inline constexpr uint32_t D_STAT = 0x1000E010;
inline constexpr uint32_t D_PCR = 0x1000E020;
inline constexpr uint32_t D_SQWC = 0x1000E030;
inline constexpr uint32_t D_RBSR = 0x1000E040;
inline constexpr uint32_t D_RBOR = 0x1000E050;

inline constexpr uint32_t CHCR_DIR_FROM_MEMORY = 1u << 0;
inline constexpr uint32_t CHCR_MODE_CHAIN = 1u << 2;
inline constexpr uint32_t CHCR_STR = 1u << 8; // start; reads back 1 while busy

// Source chain tag IDs (bits 28-30 of a DMA tag).
enum tag_id : uint32_t { TAG_REFE = 0, TAG_CNT = 1, TAG_NEXT = 2, TAG_REF = 3, TAG_REFS = 4, TAG_CALL = 5, TAG_RET = 6, TAG_END = 7 };
inline constexpr uint64_t tag(uint32_t id, uint32_t qwc, uint32_t address = 0)
{
    return (qwc & 0xFFFF) | uint64_t{id & 7} << 28 | uint64_t{address} << 32;
}

} // namespace dmac
