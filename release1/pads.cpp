// The first release's machine side of the pads: the data ports (a
// three-button pad) and version register (overseas and PAL bits from
// machine_overseas and machine_pal), and the resets and frame-end clock
// clear with no pad protocol to restart.
#include "core/cpu68k.h"
#include "core/machine.h"
#include "core/mem68k.h"
#include "frontend/frontend.h"
#include "vdp/vdp.h"

uint32_t mem68k_io_fetch_byte(uint32_t address)
{
    const uint32_t offset = address - 0xA10000;
    switch (offset) {
    case 0x01:
        return ((machine_overseas << 7) | (machine_pal << 6) | 0x20) & 0xE0;
    case 0x03:
    case 0x05:
        return mem68k_three_button_answer(int(offset - 3) / 2);
    default:
        return mem68k_io_fetch_other(offset);
    }
}

void mem68k_io_store_byte(uint32_t address, uint32_t value)
{
    mem68k_io_store_other(address - 0xA10000, static_cast<uint8_t>(value));
}

void cpu68k_clear_clocks() { cpu68k_clock_count = 0; }

void cpu68k_reset() { cpu68k_reset_common(); }

int mem68k_init()
{
    mem68k_init_common();
    return 0;
}

void machine_reset() { machine_reset_common(); }
