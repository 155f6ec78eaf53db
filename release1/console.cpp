#include "frontend/console.h"
#include "frontend/datafile.h"
#include "frontend/frontend.h"
#include "frontend/rom_list.h"

// Each module load is followed by a write-back of the data cache.
void console_load_modules() { console_load_module_list(console_flush_cache); }

int console_init()
{
    console_start_display(datafile_shipped_zeros());
    frontend_options.default_pal = console_pal;
    console_start_services();
    ui_build_rom_list();
    return 0;
}
