// The line renderer against stored reference pictures, and its edge cases.
#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace fixture;

TEST(LineRenderer, DrawsTheReferencePictures)
{
    struct Case { const char* name; void (*setup)(); };
    const Case cases[] = {
        {"line_planes", [] { scene_planes(); }},
        {"line_hscroll_line", [] { scene_hscroll(0x07); }},
        {"line_hscroll_cell", [] { scene_hscroll(0x06); }},
        {"line_window_left_top", [] { scene_window(0x05, 0x04); }},
        {"line_window_right_bottom", [] { scene_window(0x8C, 0x98); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        const bool h40 = vdp_state.regs[12] & 1;
        expect_reference(c.name, render_lines(), h40 ? 320 : 256, 224);
    }
}
