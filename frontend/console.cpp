#include "frontend/console.h"

#include <iterator>

#include "frontend/cdvd.h"
#include "frontend/datafile.h"
#include "frontend/frontend.h"
#include "frontend/music.h"
#include "frontend/pads.h"
#include "frontend/video.h"
#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/iop.h"
#include "platform/memcard.h"
#include "platform/pad.h"
#include "platform/sif.h"

console_state_t console;

namespace {

// The datafile driver's argument: the datafile's path with its terminator.
constexpr char datafile_path[] = "cdrom0:\\ZEVO.DAT;1";
static_assert(sizeof datafile_path == 19);

struct iop_module_row {
    const char* path;
    const char* fallback; // tried when path fails to load, or null
    int argument_length;
    const char* argument;
    const char* failure;
};

// In load order: the datafile driver registers "vkdata:", from which the next
// three load.
constexpr iop_module_row iop_modules[] = {
    {"rom0:SIO2MAN", nullptr, 0, nullptr, "Failed to load module: SIO2MAN"},
    {"rom0:PADMAN", nullptr, 0, nullptr, "Failed to load module: PADMAN"},
    {"rom0:LIBSD", "cdrom0:\\LIBSD.IRX;1", 0, nullptr, "Failed to load module: LIBSD"},
    {"cdrom0:\\VKDATA.IRX;1", nullptr, sizeof datafile_path, datafile_path, "Failed to load module: VKDATA"},
    {"vkdata:cdvd.irx", nullptr, 0, nullptr, "Failed to load module: CDVD"},
    {"vkdata:vkpcm.irx", nullptr, 0, nullptr, "Failed to load module: VKPCM.IRX"},
    {"vkdata:amigamod.irx", nullptr, 0, nullptr, "Failed to load module: AMIGAMOD.IRX"},
    {"rom0:MCMAN", nullptr, 0, nullptr, "Failed to load module: MCMAN"},
    {"rom0:MCSERV", nullptr, 0, nullptr, "Failed to load module: MCSERV"},
};
static_assert(std::size(iop_modules) == 9);

bool load_module(const char* path, const iop_module_row& row, void (*after_each)())
{
    const bool loaded = SifLoadModule(path, row.argument_length, row.argument) >= 0;
    if (after_each != nullptr)
        after_each();
    return loaded;
}

} // namespace

void console_load_module_list(void (*after_each)())
{
    for (const iop_module_row& row : iop_modules) {
        if (load_module(row.path, row, after_each))
            continue;
        if (row.fallback == nullptr || !load_module(row.fallback, row, after_each))
            ui_show_error(row.failure, 1);
    }
}

int console_start_display(uint32_t expected_zeros)
{
    ui_menu_active = 1; // a front-end screen owns the display from power-on
    SifInitRpc(0);
    SifIopReset("", 0); // the console's own default image
    SifInitRpc(0);
    datafile_expected_zeros = expected_zeros;
    // DMA and vector unit reset, the output mode of the console's region, the
    // frame buffers, vertical-blank handler, packet buffer, frame ring, fonts.
    const int region = console_init_video();
    console.pal = region == 3 ? 1 : 0;
    ui_display_ready = 1; // from here on an error box can draw
    return region;
}

void console_start_services()
{
    console_load_modules();
    padInit(0);
    for (int port = 0; port < 2; ++port) {
        if (console.pad_buffer[port] == nullptr)
            console.pad_buffer[port] = static_cast<unsigned char*>(ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT));
        pad_open_port(port, 0, console.pad_buffer[port]);
    }
    ui_tune_index = 0;
    datafile_check();
    mcInit(0); // an unbound card is not reported: its operations fail one by one
    if (cdvd_init() < 0)
        ui_show_error("CDVD Error!\n", 1);
    datafile_load_pictures();
    datafile_load_texts();
}

void console_vu0_reset()
{
    const uint32_t fbrst = ee_cop2_control(VU0_FBRST);
    ee_set_cop2_control(VU0_FBRST, (fbrst & ~0xFFu) | VU0_FBRST_RESET);
    ee_sync_p();
}

void console_flush_cache() { FlushCache(0); }

