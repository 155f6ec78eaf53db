// The frame ring's pacing and the vertical-blank presenter.
#include <filesystem>

#include "display_support.h"
#include "scratch_folder.h"

using namespace display_test;

namespace {

// One 60 Hz field in whole nanoseconds, 16666666. Tests add 1 to be sure a blank is passed.
constexpr uint64_t NTSC_FIELD_NS = 1'000'000'000 / 60;

// One emulated frame as the main loop runs it: pace, the lines, queue.  The
// host's time for the frame (none: faster than the display) is spread over
// the lines; a frame that is not drawn may take less.
void run_frame(uint32_t lines, uint64_t cost_ns = 0, uint64_t skipped_cost_ns = 0)
{
    // Pacing comes first because it sets frame_ring.draw for this frame, and that value chooses
    // both the host cost and whether the frame is pushed.
    frame_pace();
    const uint64_t cost = frame_ring.draw ? cost_ns : skipped_cost_ns;
    for (uint32_t i = 0; i < lines; ++i) {
        // The per-line times add up to exactly cost: the first cost % lines lines get one
        // nanosecond more. For example, 25000000 over 262 lines is 95419 per line, with 222 lines
        // at 95420.
        ee_advance_time(cost / lines + (i < cost % lines));
        // Each line is a poll point, where a blank that fell in the time just advanced gets
        // handled.
        frame_line_poll();
    }
    if (frame_ring.draw)
        frame_ring_push();
}

class FrameRing : public ::testing::Test {
protected:
    // Each test starts from the ring power_on leaves: slot 1 to write, slot 0 on screen, nothing
    // queued.
    void SetUp() override { power_on(); }
};

TEST_F(FrameRing, StartsEmptyWithSlotOneToWrite)
{
    EXPECT_EQ(frame_ring.write_index, 1);
    EXPECT_EQ(frame_ring.display_index, 0);
    EXPECT_EQ(frame_ring.queued, 0);
    EXPECT_EQ(frame_ring.current_pixels, frame_ring.pixels[1]);
    EXPECT_EQ(frame_ring.current_palette, frame_ring.palettes[1]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(ee_addr(frame_ring.pixels[i]), 0u) << "slot pictures are DMA-visible";
        EXPECT_EQ(ee_addr(frame_ring.pixels[i]) % 64, 0u);
        EXPECT_EQ(ee_addr(frame_ring.palettes[i]) % 64, 0u);
    }
    // Slots are 0x20000 bytes apart, the size of one 512 x 256 picture of one byte per pixel.
    EXPECT_EQ(frame_ring.pixels[1] - frame_ring.pixels[0], 0x20000);
}

TEST_F(FrameRing, PushQueuesAndMovesToTheNextSlot)
{
    struct Step {
        int32_t queued, write_index;
    };
    // The write index wraps from slot 3 to slot 0, and queued counts up to three.
    const Step steps[] = {{1, 2}, {2, 3}, {3, 0}};
    for (const auto& s : steps) {
        frame_ring_push();
        EXPECT_EQ(frame_ring.queued, s.queued);
        EXPECT_EQ(frame_ring.write_index, s.write_index);
        EXPECT_EQ(frame_ring.current_pixels, frame_ring.pixels[s.write_index]);
    }
    EXPECT_EQ(ee_kernel_stats().vblanks, 0u) << "no wait while fewer than four are queued";
}

TEST_F(FrameRing, FourthPushWaitsForTheHandlerToShowOne)
{
    for (int i = 0; i < 3; ++i)
        frame_ring_push();
    // The fourth push finds three frames queued and waits one blank. The handler shows slot 1,
    // which leaves three queued and slot 1 free to write.
    frame_ring_push();
    EXPECT_EQ(ee_kernel_stats().vblanks, 1u);
    EXPECT_EQ(frame_ring.queued, 3);
    EXPECT_EQ(frame_ring.display_index, 1);
    EXPECT_EQ(frame_ring.write_index, 1);
}

TEST_F(FrameRing, PaceWaitsWhileTheSlotToWriteIsOnScreen)
{
    for (int i = 0; i < 3; ++i)
        frame_ring_push();
    // After three pushes the next slot to write, 0, is the one still on screen.
    ASSERT_EQ(frame_ring.write_index, 0);
    ASSERT_EQ(frame_ring.display_index, 0);
    frame_pace();
    // One blank moves the display to slot 1 and frees slot 0, and the frame is still drawn.
    EXPECT_EQ(ee_kernel_stats().vblanks, 1u);
    EXPECT_EQ(frame_ring.display_index, 1);
    EXPECT_EQ(frame_ring.draw, 1);
}

TEST_F(FrameRing, AMissedVerticalBlankSkipsDrawingOneFrame)
{
    ee_advance_time(NTSC_FIELD_NS + 1); // a blank with nothing queued
    EXPECT_EQ(frame_ring.missed, 1);
    const int32_t queued = frame_ring.queued;
    // The missed blank is paid for by one skipped frame: draw becomes 0, missed drops back to 0,
    // skipped counts 1 and nothing is queued. The next pace draws again.
    frame_pace();
    EXPECT_EQ(frame_ring.draw, 0);
    EXPECT_EQ(frame_ring.missed, 0);
    EXPECT_EQ(frame_ring.skipped, 1u);
    EXPECT_EQ(frame_ring.queued, queued);
    frame_pace();
    EXPECT_EQ(frame_ring.draw, 1);
}

TEST_F(FrameRing, ResetEmptiesTheRingAndTheNextFrameIsTakenFromSlotOne)
{
    frame_ring_push();
    frame_ring_push();
    frame_ring_reset();
    EXPECT_EQ(frame_ring.queued, 0);
    EXPECT_EQ(frame_ring.write_index, 1);
    // A byte marked in slot 1 must reach GS memory at GS_PICTURE when the next blank shows it.
    // That proves the first push after reset comes from slot 1.
    frame_ring.current_pixels[0] = 0x5A;
    frame_ring_push();
    ee_advance_time(NTSC_FIELD_NS + 1);
    EXPECT_EQ(frame_ring.display_index, 1);
    EXPECT_EQ(frame_ring.queued, 0);
    EXPECT_EQ(gs_local_memory()[GS_PICTURE], 0x5A);
}

TEST_F(FrameRing, ResetLeavesAMissedBlankToSkipTheNextFrame)
{
    ee_advance_time(NTSC_FIELD_NS + 1); // a blank with nothing queued
    ASSERT_EQ(frame_ring.missed, 1);
    frame_ring_reset();
    frame_pace();
    EXPECT_EQ(frame_ring.draw, 0) << "the ring is emptied, the missed blank still counts";
    frame_pace();
    EXPECT_EQ(frame_ring.draw, 1);
}

TEST_F(FrameRing, AMenuKeepsQueuedFramesAndCountsBlanks)
{
    frame_ring_push();
    ui_menu_active = 1;
    // With a menu up, three blanks pass while the queued frame stays and the display stays at slot
    // 0, and missed becomes 1.
    gfx_wait_vsync(3);
    EXPECT_EQ(frame_ring.queued, 1);
    EXPECT_EQ(frame_ring.missed, 1);
    EXPECT_EQ(frame_ring.display_index, 0);
    EXPECT_EQ(ee_kernel_stats().vblanks, 3u);
}

TEST_F(FrameRing, FrameCounterCountsFramesShownPerSecond)
{
    struct Case {
        char region;
        uint32_t lines_per_frame, fps;
        uint64_t drawn_ns, skipped_ns; // host time of a frame
        int32_t expected;
    };
    const Case cases[] = {
        // Faster than the display: the ring fills and every blank shows one.
        {'A', 262, 60, 0, 0, 60},
        {'A', 262, 60, 12'000'000, 0, 60},
        // Drawn frames take 1.5 fields, skipped ones half a field: every
        // other blank finds nothing to show.
        {'A', 262, 60, 25'000'000, 8'333'333, 30},
        {'E', 312, 50, 0, 0, 50},
    };
    for (const auto& c : cases) {
        power_on(c.region);
        // power_on sets NTSC timing, so the PAL case sets the rate and lines per frame after it.
        vdp_timing.fps = c.fps;
        vdp_timing.lines_per_frame = c.lines_per_frame;
        // 130 frames give the counter at least one whole second to count at either rate.
        for (int i = 0; i < 130; ++i)
            run_frame(c.lines_per_frame, c.drawn_ns, c.skipped_ns);
        EXPECT_EQ(frame_presenter.frames_per_second, c.expected) << c.region << c.drawn_ns;
        EXPECT_LT(gfx_vblank_count, c.fps);
    }
}

// A known picture in the ring's layout: bars of palette colours inside a
// one-pixel frame of colour 63, everything outside the visible part 255.
void fill_slot(uint8_t* pixels, uint16_t* palette, int left, int top, int width, int height)
{
    // Everything is set to 255 first, so any pixel outside the picture uses the magenta entry.
    std::fill(pixels, pixels + 512 * 256, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            pixels[(top + y) * 512 + left + x] =
                static_cast<uint8_t>(edge ? 63 : 1 + (x / 20) % 15 + 16 * ((y / 56) % 4));
        }
    for (int i = 0; i < 256; ++i) {
        // The entries form four rows of 16. The row chooses red, green, blue or all three, and the
        // column sets the level from 0 to 30 in steps of 2, packed as r | g << 5 | b << 10. For
        // example, entry 19 is row 1, column 3, which gives 6 << 5.
        const int line = (i / 16) % 4, c = (i % 16) * 2;
        const int r = line == 0 || line == 3 ? c : 0, g = line == 1 || line == 3 ? c : 0, b = line == 2 || line == 3 ? c : 0;
        palette[i] = static_cast<uint16_t>(r | g << 5 | b << 10);
    }
    palette[255] = 0x7C1F; // magenta: must never be seen
}

TEST(PresenterPicture, ShowsTheSlotAtBothWidthsWithTheFrameCounter)
{
    struct Case {
        const char* name;
        char region;
        uint32_t renderer;   // 0 line, 1 cell
        bool wide;
        uint32_t visible, lines, fps;
    };
    const Case cases[] = {
        {"present_line_40_ntsc", 'A', 0, true, 224, 262, 60},
        {"present_cell_32_pal", 'E', 1, false, 224, 312, 50},
        {"present_line_32_pal_v30", 'E', 0, false, 240, 312, 50},
    };
    for (const auto& c : cases) {
        power_on(c.region);
        frontend_options.renderer = c.renderer;
        // In these cases register 12 value 0x81 goes with the 320-wide picture and 0 with the
        // 256-wide one.
        vdp_state.regs[12] = c.wide ? 0x81 : 0x00;
        vdp_timing.visible_lines = c.visible;
        vdp_timing.lines_per_frame = c.lines;
        vdp_timing.fps = c.fps;
        // The screens upload the small font before a game starts.
        text_upload_font(&ui_packet_buffer, &text_font_small, 192);
        send_menu_packets();
        const int width = c.wide ? 320 : 256;
        // Where the picture sits in the slot. The cell renderer's picture is at the corner, and
        // the line renderer's is 8 lines down and 16 or 48 columns in, so a 256-wide line picture
        // starts at column 48.
        const int left = c.renderer == 1 ? 0 : c.wide ? 16 : 48, top = c.renderer == 1 ? 0 : 8;
        for (int i = 0; i < 4; ++i)
            fill_slot(frame_ring.pixels[i], frame_ring.palettes[i], left, top, width, static_cast<int>(c.visible));
        // Until the counter has counted one second and its text has reached
        // the screen.
        while (ee_kernel_stats().vblanks < c.fps + 2)
            run_frame(c.lines);
        const gs_picture screen = gs_read_display();
        // The display is 256 lines high in region 'E' and 240 in the others.
        EXPECT_EQ(screen.height, c.region == 'E' ? 256u : 240u);
        // A visible pixel in the magenta of entry 255 would mean the presenter read outside the
        // picture.
        for (uint32_t y = 0; y < c.visible; ++y)
            for (uint32_t x = 0; x < 320; ++x)
                ASSERT_NE(screen.at(x, y) & 0xFFFFFF, 0xF800F8u) << c.name << " shows the margin at " << x << "," << y;
        expect_reference(screen, c.name);
    }
}

TEST(HeadlessOutput, WritesTheDisplayedFieldAsPng)
{
    power_on();
    const zevo_test::scratch_folder scratch;
    const std::filesystem::path& dir = scratch.path();
    ee_host.png_pattern = (dir / "field%d.png").string();
    ee_host.png_interval = 2;
    gfx_draw_to_buffer(0);
    // Coordinates are in 12.4 fixed point, so 320 * 16 and 240 * 16 cover the whole 320 x 240
    // buffer.
    gfx_draw_rect(&ui_packet_buffer, 0, 0, 320 * 16, 240 * 16, 1, 0x8000FF00);
    send_menu_packets();
    gfx_show_buffer(0);
    // Two fields plus 1 ns reach the second blank at 33333333 ns. With an interval of 2, only that
    // field is written, as field2.png.
    ee_advance_time(2 * NTSC_FIELD_NS + 1);
    // Set back straight away so later tests write no pictures.
    ee_host.png_interval = 0;
    EXPECT_FALSE(std::filesystem::exists(dir / "field1.png"));
    gs_picture field;
    ASSERT_TRUE(png_read((dir / "field2.png").string(), field));
    EXPECT_EQ(field.width, 320u);
    EXPECT_EQ(field.height, 240u);
    EXPECT_EQ(field.at(10, 10) & 0xFFFFFF, 0x00FF00u);
}

} // namespace
