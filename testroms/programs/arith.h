/* 32-bit multiply, divide and remainder through helpers built on the
   68000's 16-bit MULU, MULS, DIVU and DIVS (on the host, the same helpers in
   plain C), checked against the compiler's own operators over a table of
   edge values and a run of pseudo-random ones. */
#ifndef ZEVO_PROGRAMS_ARITH_H
#define ZEVO_PROGRAMS_ARITH_H

#include "common.h"

/* 16 x 16 -> 32, unsigned and signed. */
static inline unsigned int mulu16(unsigned int a, unsigned int b)
{
#ifdef __mc68000__
    unsigned int r = a;
    __asm__("mulu.w %1,%0" : "+d"(r) : "d"(b));
    return r;
#else
    return (a & 0xFFFFu) * (b & 0xFFFFu);
#endif
}

static inline int muls16(int a, int b)
{
#ifdef __mc68000__
    int r = a;
    __asm__("muls.w %1,%0" : "+d"(r) : "d"(b));
    return r;
#else
    return (int)(short)a * (int)(short)b;
#endif
}

/* n / d with a 16-bit d (1-0xFFFF) and a quotient that fits in 16 bits:
   the quotient in the low word, the remainder in the high word. */
static inline unsigned int divu16(unsigned int n, unsigned int d)
{
#ifdef __mc68000__
    __asm__("divu.w %1,%0" : "+d"(n) : "d"(d));
    return n;
#else
    return (n % d) << 16 | (n / d);
#endif
}

/* n / d, both 16-bit signed (d not 0, not -32768 / -1): the quotient in the
   low word, the remainder in the high word. */
static inline unsigned int divs16(int n, int d)
{
#ifdef __mc68000__
    unsigned int r = (unsigned int)n;
    __asm__("divs.w %1,%0" : "+d"(r) : "d"(d));
    return r;
#else
    const int q = (short)n / (short)d, r = (short)n % (short)d;
    return ((unsigned int)r & 0xFFFFu) << 16 | ((unsigned int)q & 0xFFFFu);
#endif
}

/* The low 32 bits of a x b from three 16-bit products. */
static inline unsigned int mul32(unsigned int a, unsigned int b)
{
    const unsigned int cross = mulu16(a >> 16, b) + mulu16(a, b >> 16);
    return (cross << 16) + mulu16(a, b);
}

/* n / d, unsigned, d not 0; the remainder through *rem. A 16-bit divisor
   takes two DIVU steps (the high word first, so neither overflows); a wider
   one a restoring division, one quotient bit per step. */
static inline unsigned int udiv32(unsigned int n, unsigned int d, unsigned int* rem)
{
    if (d < 0x10000u) {
        const unsigned int high = divu16(n >> 16, d);
        const unsigned int low = divu16((high & 0xFFFF0000u) | (n & 0xFFFFu), d);
        *rem = low >> 16;
        return (high << 16) | (low & 0xFFFFu);
    }
    unsigned int q = 0, r = 0;
    for (int i = 0; i < 32; ++i) {
        r = (r << 1) | (n >> 31);
        n <<= 1;
        q <<= 1;
        if (r >= d) {
            r -= d;
            q |= 1;
        }
    }
    *rem = r;
    return q;
}

/* n / d, signed, rounded toward zero; the remainder has the sign of n. */
static inline int sdiv32(int n, int d, int* rem)
{
    const unsigned int un = n < 0 ? 0u - (unsigned int)n : (unsigned int)n;
    const unsigned int ud = d < 0 ? 0u - (unsigned int)d : (unsigned int)d;
    unsigned int r;
    const unsigned int q = udiv32(un, ud, &r);
    *rem = n < 0 ? (int)(0u - r) : (int)r;
    return (n < 0) != (d < 0) ? (int)(0u - q) : (int)q;
}

static const unsigned int arith_edges[] = {
    0u, 1u, 2u, 3u, 7u, 10u, 0x7Fu, 0x80u, 0xFFu, 0x7FFFu, 0x8000u, 0xFFFFu, 0x10000u, 0x12345678u,
    0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFF0000u, 0xFFFF8000u, 0xFFFFFFF9u, 0xFFFFFFFEu, 0xFFFFFFFFu,
};
#define ARITH_EDGES (sizeof arith_edges / sizeof arith_edges[0])

/* One pair: the helpers' results and the operators', and a note of any
   difference between them. */
static inline void arith_pair(program_out* o, unsigned int a, unsigned int b, unsigned int* differences)
{
    const unsigned int product = mul32(a, b);
    out_long(o, product);
    *differences += product != a * b;
    out_long(o, (unsigned int)muls16((int)a, (int)b));
    *differences += (unsigned int)muls16((int)a, (int)b) != (unsigned int)((int)(short)a * (int)(short)b);
    if (b != 0) {
        unsigned int r;
        const unsigned int q = udiv32(a, b, &r);
        out_long(o, q);
        out_long(o, r);
        *differences += q != a / b || r != a % b;
        /* The signed division, except for the one quotient that overflows. */
        if (!(a == 0x80000000u && b == 0xFFFFFFFFu)) {
            int sr;
            const int sq = sdiv32((int)a, (int)b, &sr);
            out_long(o, (unsigned int)sq);
            out_long(o, (unsigned int)sr);
            *differences += sq != (int)a / (int)b || sr != (int)a % (int)b;
        }
        if ((b & 0xFFFFu) != 0) {
            out_long(o, divu16(a & 0xFFFFu, b & 0xFFFFu));
            if (!((a & 0xFFFFu) == 0x8000u && (b & 0xFFFFu) == 0xFFFFu))
                out_long(o, divs16((int)(short)a, (int)(short)b));
        }
    }
}

static inline unsigned int arith_run(unsigned char* at)
{
    program_out o = {at, 0};
    unsigned int differences = 0;
    for (unsigned int i = 0; i < ARITH_EDGES; ++i)
        for (unsigned int j = 0; j < ARITH_EDGES; ++j)
            arith_pair(&o, arith_edges[i], arith_edges[j], &differences);
    unsigned int seed = 2026;
    for (int i = 0; i < 200; ++i) {
        const unsigned int a = next_random(&seed);
        unsigned int b = next_random(&seed);
        b >>= (next_random(&seed) >> 27) | 1; /* narrow divisors too: 1-31 places */
        arith_pair(&o, a, b, &differences);
    }
    out_long(&o, differences);
    return out_checksum(&o);
}

#endif
