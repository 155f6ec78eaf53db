/* Shared by the example test program and the host test that checks it. */
#ifndef ZEVO_TESTROM_HELLO_H
#define ZEVO_TESTROM_HELLO_H

#define HELLO_TABLE {1, 10, 100, 1000, 7, 13, 0x10001, 0xFFFFFFFFu}

static inline unsigned int hello_mix(const unsigned int* table, unsigned int* sums, int n)
{
    unsigned int acc = 0x12345678u;
    for (int i = 0; i < n; ++i) {
        const unsigned int v = table[i];
        const int s = (int)(v * 2654435761u);
        sums[i] += v * 40503u + acc / v + acc % (v + 3u);
        acc = acc * 33u + sums[i] + (unsigned int)(s / -7) + (unsigned int)(s % 11);
    }
    return acc;
}

#endif
