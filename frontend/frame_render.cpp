// The frame render glue: emulated lines and frames into the frame ring.
#include "frontend/frame_render.h"

#include "core/frame_ring.h"
#include "vdp/render.h"
#include "vdp/vdp.h"

namespace {

// The renderer option value for the line renderer; any other value selects the cell renderer in
// frame_finish.
constexpr uint32_t renderer_line = 0;

} // namespace

void frame_render_line(int32_t row)
{
    if (!frame_ring.draw || frontend_options.renderer != renderer_line)
        return;
    // Rows before the first visible line or at or past vdp_timing.visible_lines (for example
    // during the blanking lines) draw nothing.
    if (row < 0 || static_cast<uint32_t>(row) >= vdp_timing.visible_lines)
        return;
    vdp_line_render(frame_ring.current_pixels, FRAME_PICTURE_WIDTH, row);
}

void frame_finish()
{
    if (!frame_ring.draw)
        return;
    if (frontend_options.renderer != renderer_line)
        vdp_cell_render_frame(frame_ring.current_pixels, FRAME_PICTURE_WIDTH);
    // The palette is converted after the pixels and before the push, so the queued slot is
    // complete.
    vdp_convert_palette(frame_ring.current_palette);
    frame_ring_push();
}
