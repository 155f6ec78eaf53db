/* Shared by the 68000 test programs of this folder and by the host test
   that runs the same code natively: each program fills an output area with
   big-endian values and returns a checksum of it.  Only 32-bit int and
   smaller types are used, so the host build computes the same bytes; no
   shift takes a count that can be 0 at run time and no hardware division
   sees a zero divisor or an overflow. */
#ifndef ZEVO_PROGRAMS_COMMON_H
#define ZEVO_PROGRAMS_COMMON_H

/* Where the programs leave their output in work RAM, and its room. */
#define PROGRAM_OUT_ADDRESS 0xFF8000u
#define PROGRAM_OUT_BYTES 0x4000u

typedef struct {
    unsigned char* at;
    unsigned int length;
} program_out;

static inline void out_byte(program_out* o, unsigned int v)
{
    if (o->length < PROGRAM_OUT_BYTES)
        o->at[o->length++] = (unsigned char)v;
}

static inline void out_long(program_out* o, unsigned int v)
{
    out_byte(o, v >> 24);
    out_byte(o, v >> 16);
    out_byte(o, v >> 8);
    out_byte(o, v);
}

/* FNV-1a over everything written; multiplies through the compiler. */
static inline unsigned int out_checksum(const program_out* o)
{
    unsigned int h = 2166136261u;
    for (unsigned int i = 0; i < o->length; ++i)
        h = (h ^ o->at[i]) * 16777619u;
    return h ^ o->length;
}

/* A linear congruential generator for test data. */
static inline unsigned int next_random(unsigned int* state)
{
    *state = *state * 1103515245u + 12345u;
    return *state;
}

#endif
