#include "frontend/console.h"

#include "platform/ee_kernel.h"

console_state_t console;

void console_vu0_reset()
{
    const uint32_t fbrst = ee_cop2_control(VU0_FBRST);
    ee_set_cop2_control(VU0_FBRST, (fbrst & ~0xFFu) | VU0_FBRST_RESET);
    ee_sync_p();
}

void console_flush_cache() { FlushCache(0); }

