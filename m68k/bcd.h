// Packed decimal arithmetic on one byte (two digits), with the extend bit as
// carry or borrow: ABCD adds, SBCD subtracts, NBCD subtracts from 0.
//
// The digits are worked as small signed integers: each gets at most one
// correction by 10 and the two are joined by OR, so decimal operands give
// the exact result modulo 100 and nibbles 10-15 follow the same steps (a
// low digit still out of range after its correction leaks into the high
// digit through the OR).
#pragma once

#include <cstdint>

#include "m68k/handler.h"

namespace m68k {

struct bcd_result {
    uint32_t value; // 0-255
    uint32_t carry; // decimal carry or borrow, 0 or 1
};

// d + s + x.
constexpr bcd_result bcd_add(uint32_t d, uint32_t s, uint32_t x)
{
    int low = int(d & 15) + int(s & 15) + int(x);
    int high = int((d >> 4) & 15) + int((s >> 4) & 15);
    if (low >= 10) {
        low -= 10;
        ++high;
    }
    uint32_t carry = 0;
    if (high >= 10) {
        high -= 10;
        carry = 1;
    }
    return {(uint32_t(low) | uint32_t(high) << 4) & 0xFF, carry};
}

// d - s - x.
constexpr bcd_result bcd_sub(uint32_t d, uint32_t s, uint32_t x)
{
    int low = int(d & 15) - int(s & 15) - int(x);
    int high = int((d >> 4) & 15) - int((s >> 4) & 15);
    if (low < 0) {
        low += 10;
        --high;
    }
    uint32_t borrow = 0;
    if (high < 0) {
        high += 10;
        borrow = 1;
    }
    return {(uint32_t(uint8_t(low)) | uint32_t(uint8_t(high)) << 4) & 0xFF, borrow};
}

// 0 - s - x.
constexpr bcd_result bcd_neg(uint32_t s, uint32_t x) { return bcd_sub(0, s, x); }

// The X bit of the working SR, 0 or 1.
inline uint32_t extend_bit() { return (reg68k_live_sr >> 4) & 1; }

// X and C from the carry or borrow; Z cleared by a nonzero result and kept
// by a zero one, so that a chain over a multi-byte number leaves Z set only
// if every byte came out 0; N and V kept.
inline void flags_bcd(const bcd_result& r)
{
    uint32_t sr = reg68k_live_sr & ~(SR_X | SR_C);
    if (r.carry)
        sr |= SR_X | SR_C;
    if (r.value)
        sr &= ~SR_Z;
    reg68k_live_sr = sr;
}

} // namespace m68k
