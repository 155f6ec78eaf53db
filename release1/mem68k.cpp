/*
 * Memory set-up runs the shared initialiser and always reports success.
 */
#include "core/mem68k.h"

int mem68k_init()
{
    mem68k_init_common();
    return 0;
}
