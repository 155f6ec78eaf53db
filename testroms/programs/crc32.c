/* The crc32 test program: its output goes to work RAM. */
#include "crc32.h"

unsigned int main(void)
{
    return crc32_run((unsigned char*)PROGRAM_OUT_ADDRESS);
}
