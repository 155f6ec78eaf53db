// The first release's image loading: '/' rewritten as '\', the region as a PAL
// flag, a wrong header checksum only noted.
#include "core/cart.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/mem68k.h"
#include "frontend/frontend.h"

void cart_parse_header() { cart_parse_header_common(); }

int cart_load_file(char* path)
{
    for (char* p = path; *p != 0; ++p)
        if (*p == '/')
            *p = '\\';
    cart_read_file(path);
    cart_parse_header();

    if (frontend_options.region_auto) {
        if (cart_info.europe)
            machine_pal = (cart_info.japan || cart_info.usa) ? frontend_options.default_pal : 1;
        else
            machine_pal = 0;
    }
    console_apply_game_video_mode();
    machine_reset();

    const uint32_t stored = mem68k_get_be<2>(cart_image.data + 0x18E);
    if (cart_info.checksum != stored)
        log_notice("Warning: Checksum does not match in ROM (%04X)", stored);
    cart_log_loaded();
    return 0;
}
