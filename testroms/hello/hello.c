/* The example test program: integer arithmetic through the runtime's
   multiply and divide helpers, with initialised data copied to work RAM and
   zeroed data cleared.  The same function runs on the host in the test that
   checks the result. */
#include "hello.h"

static unsigned int table[8] = HELLO_TABLE;
static unsigned int sums[8];

unsigned int main(void)
{
    return hello_mix(table, sums, 8);
}
