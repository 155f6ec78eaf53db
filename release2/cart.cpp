// The second release's image loading: paths with '/' used as given, the
// country digits, the region chosen as a region code, the six-button flag
// from the header and the computed checksum written into the image.
#include <cstring>

#include "core/cart.h"
#include "core/log.h"
#include "core/machine.h"
#include "core/mem68k.h"
#include "frontend/frontend.h"
#include "release2/release2.h"

uint32_t region_default = 2;

uint32_t region_choose(uint32_t current, uint32_t preferred, bool japan, bool usa, bool europe)
{
    if (preferred == 2 && usa)
        return 2;
    if (preferred == 3 && europe)
        return 3;
    if (preferred == 0 && japan)
        return 0;
    if (usa)
        return 2;
    if (japan)
        return 0;
    if (europe)
        return 3;
    return current;
}

void cart_parse_header()
{
    cart_parse_header_common();
    // Besides the letters: 1 Japan, 4 and 5 USA, 8 Europe.
    for (uint32_t i = 0x1F0; i < 0x1FF && i < cart_image.length; ++i) {
        const uint8_t c = cart_image.data[i];
        cart_info.japan |= c == '1';
        cart_info.usa |= c == '4' || c == '5';
        cart_info.europe |= c == '8';
    }
}

int cart_load_file(char* path)
{
    cart_read_file(path);
    cart_parse_header();
    if (frontend_options.region_auto)
        region_code = region_choose(region_code, region_default, cart_info.japan, cart_info.usa, cart_info.europe);
    six_button_mode = cart_image.length > 0x191 && cart_image.data[0x191] == '6';
    console_apply_game_video_mode();
    machine_reset();

    // The cartridge's own checksum test passes on the computed sum.
    if (cart_image.length >= 0x190 && mem68k_get_be<2>(cart_image.data + 0x18E) != cart_info.checksum) {
        cart_image.data[0x18E] = static_cast<uint8_t>(cart_info.checksum >> 8);
        cart_image.data[0x18F] = static_cast<uint8_t>(cart_info.checksum);
    }
    cart_log_loaded();
    return 0;
}
