// The cell renderer against stored reference pictures, and its edge cases.
#include <gtest/gtest.h>

#include "render_fixture.h"

using namespace fixture;

TEST(CellRenderer, DrawsTheReferencePictures)
{
    struct Case { const char* name; bool shadow_highlight; };
    const Case cases[] = {{"cell_shadow", true}, {"cell_plain", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene_cells(c.shadow_highlight);
        expect_reference(c.name, render_cells(), 320, 224);
    }
}
