/* The sort test program: its output goes to work RAM. */
#include "sort.h"

unsigned int main(void)
{
    return sort_run((unsigned char*)PROGRAM_OUT_ADDRESS);
}
