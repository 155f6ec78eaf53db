// The menu background out of the shipped datafile, drawn by the GS as the
// menus draw it.
#include "display_support.h"
#include "frontend/datafile.h"
#include "platform/iop_fixture.h"

using namespace display_test;

namespace {

class MenuBackground : public IopFixture {};

TEST_F(MenuBackground, TheShippedPictureDrawnFullScreen)
{
    power_on();
    gfx_draw_to_buffer(0);
    static const char argument[] = "cdrom0:\\ZEVO.DAT;1";
    ASSERT_GT(SifLoadModule("cdrom0:\\VKDATA.IRX;1", sizeof argument, argument), 0);
    ui_background = {};
    datafile_load_pictures();
    ASSERT_EQ(ui_background.loaded, 1u);

    gif_packet_buffer* b = &ui_packet_buffer;
    gfx_upload_image(b, GS_BACKGROUND, 512, 0, 0, gs::PSMCT32, ui_background.picture->pixels(), 320, 240);
    gfx_set_texture(b, GS_BACKGROUND, 512, 512, 256, gs::PSMCT32, 0, 0, 0);
    gfx_draw_textured_sprite(b, 0, 0, 0, 0, 320 * 16, 240 * 16, 320 * 16, 240 * 16, 1, 0x80808080);
    send_menu_packets();
    const gs_picture picture = menu_frame();
    // The picture's own pixels come through unchanged.
    const uint8_t* p = ui_background.picture->pixels() + (120 * 320 + 160) * 4;
    EXPECT_EQ(picture.at(160, 120) & 0xFFFFFF, p[0] | p[1] << 8 | p[2] << 16);
    expect_reference(picture, "menu_background");
    ee_free(ui_background.picture);
    ui_background = {};
}

}  // namespace
