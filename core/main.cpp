#include "core/machine.h"
#include "frontend/main_loop.h"
#include "platform/ee_kernel.h"

// The host's options (window or headless, pad script, end of the run) come
// from the environment, and the window opens, before the console starts.
int main(int argc, char** argv)
{
    if (!ee_host_apply_environment(ee_display_output::window) || !ee_host_open_display())
        return 1;
    ee_host.power_off_handler = game_power_off;
    return zevo_main(argc, argv);
}
