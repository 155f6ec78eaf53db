/* Reads the pad in port 1 twice as six-button games do (read_pad.h), the
 * second read after a pause long enough for the pad to start its sequence
 * over, and returns both: bits 0-15 the first read, 16-31 the second. */
#include "read_pad.h"

int main(void)
{
    volatile int i;
    unsigned first, second;

    CTRL1 = 0x40;
    first = read_pad();
    for (i = 0; i < 400; ++i)
        ;
    second = read_pad();
    return (int)(first | second << 16);
}
