/* The arith test program: its output goes to work RAM. */
#include "arith.h"

unsigned int main(void)
{
    return arith_run((unsigned char*)PROGRAM_OUT_ADDRESS);
}
