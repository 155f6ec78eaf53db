// Program entry and machine reset.
#include "core/machine.h"

#include <cstdio>
#include <cstdlib>

#include "core/cart.h"
#include "core/cpu68k.h"
#include "core/mem68k.h"
#include "core/memz80.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "sound/sound.h"
#include "vdp/vdp.h"
#include "z80/cpuz80.h"

// The VDP starts before sound, which takes its master clock from the VDP
// timing; the memory map resets before the 68000, whose reset reads the
// vectors through the page tables.
constexpr machine_modules_t machine_modules_default = {
    console_init,
    {
        {"mem68k", mem68k_init},
        {"memz80", memz80_init},
        {"vdp", vdp_init},
        {"cpu68k", cpu68k_init},
        {"cpuz80", cpuz80_init},
        {"sound", sound_init},
    },
    mem68k_init,
    vdp_reset,
    cpu68k_reset,
    cpuz80_reset,
    sound_reset,
    ui_main_loop,
};
constinit machine_modules_t machine_modules = machine_modules_default;

int zevo_main(int, char**)
{
    const int console = machine_modules.console_init();
    if (console != 0)
        return console;
    try {
        for (const machine_module& m : machine_modules.startup)
            if (const int r = m.init(); r != 0)
                ui_emulation_error("Failed to initialise %s module (%d)", m.name, r);
    } catch (const EmulationError& e) {
        // There is no main loop to go back to yet: the program stops here.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    machine_modules.ui_main_loop();
    return 0;
}

void machine_reset()
{
    machine_modules.mem68k_reset();
    machine_modules.vdp_reset();
    // A new frame starts at line 0: a game stopped late in a long (PAL) frame
    // must not leave the next one past the end of a shorter (NTSC) frame.
    sched_state.line = 0;
    machine_modules.cpu68k_reset();
    // The VDP's reset has dropped its interrupt lines: an interrupt that the
    // previous game left waiting must not reach the next one before it has
    // set up its handlers.
    cpu68k_regs.pending_level = 0;
    machine_modules.cpuz80_reset();
    if (machine_modules.sound_reset() != 0)
        ui_emulation_error("sound failure");
}

void machine_reset_cpu() { cpu68k_reset(); }

void machine_start_image(uint8_t* image, uint32_t length)
{
    if (cart_image.owned)
        std::free(cart_image.data);
    cart_image = {image, length, 0};
    cart_parse_header();
    machine_reset();
}
