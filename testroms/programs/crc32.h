/* CRC-32 (the reflected polynomial 0xEDB88320): the table built bit by bit,
   then the CRC of the check string "123456789" (0xCBF43926), of a
   pseudo-random buffer byte by byte through the table, and of the same
   buffer bit by bit without it. */
#ifndef ZEVO_PROGRAMS_CRC32_H
#define ZEVO_PROGRAMS_CRC32_H

#include "common.h"

#define CRC_BUFFER 3000

static unsigned int crc_table[256];
static unsigned char crc_buffer[CRC_BUFFER];

static inline void crc_build_table(void)
{
    for (unsigned int i = 0; i < 256; ++i) {
        unsigned int c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[i] = c;
    }
}

static inline unsigned int crc_with_table(const unsigned char* p, unsigned int n)
{
    unsigned int c = 0xFFFFFFFFu;
    while (n--)
        c = crc_table[(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

static inline unsigned int crc_bitwise(const unsigned char* p, unsigned int n)
{
    unsigned int c = 0xFFFFFFFFu;
    while (n--) {
        c ^= *p++;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

static inline unsigned int crc32_run(unsigned char* at)
{
    program_out o = {at, 0};
    crc_build_table();
    for (int i = 0; i < 256; ++i)
        out_long(&o, crc_table[i]);
    static const unsigned char check[] = "123456789";
    out_long(&o, crc_with_table(check, 9));
    unsigned int seed = 32;
    for (int i = 0; i < CRC_BUFFER; ++i)
        crc_buffer[i] = (unsigned char)(next_random(&seed) >> 13);
    for (unsigned int n = 1; n <= CRC_BUFFER; n = n * 3 + 1)
        out_long(&o, crc_with_table(crc_buffer, n));
    out_long(&o, crc_bitwise(crc_buffer, CRC_BUFFER));
    out_long(&o, crc_with_table(crc_buffer, CRC_BUFFER));
    return out_checksum(&o);
}

#endif
