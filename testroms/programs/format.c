/* The format test program: its output goes to work RAM. */
#include "format.h"

unsigned int main(void)
{
    return format_run((unsigned char*)PROGRAM_OUT_ADDRESS);
}
