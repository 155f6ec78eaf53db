// The host's EE stand-in: interrupt delivery at poll points in virtual
// time, masking, the refresh of each video mode, DMA-visible memory and the
// host options.
#include <vector>

#include "display_support.h"

namespace {

// Virtual times at which record_time ran. SetUp clears it so each test sees only its own
// deliveries.
std::vector<uint64_t> handler_times;
// Handler that every test here registers: it records the virtual time of each call and returns -1
// for a vertical-blank-start cause, 0 for any other.
int record_time(int cause)
{
    handler_times.push_back(ee_kernel_stats().time_ns);
    return cause == INTC_VBLANK_START ? -1 : 0;
}

class EeKernel : public ::testing::Test {
protected:
    // Each test starts headless with region letter 'A', so the first blank falls at 16666666 ns,
    // as the wait test checks.
    void SetUp() override
    {
        ee_host.output = ee_display_output::headless;
        ee_host.region_letter = 'A';
        ee_kernel_reset();
        handler_times.clear();
    }
};

TEST_F(EeKernel, VerticalBlanksRunTheHandlerAtTheirTimeInVirtualTime)
{
    struct Case {
        short mode;
        uint64_t period_ns;
    };
    // Mode 2 is checked against 60 blanks a second and mode 3 against 50, as the expected times
    // show.
    for (const Case c : {Case{2, 16666666}, Case{3, 20000000}}) {
        ee_kernel_reset();
        handler_times.clear();
        SetGsCrt(0, c.mode, 0);
        const int id = AddIntcHandler(INTC_VBLANK_START, record_time, 0);
        EXPECT_GT(id, 0);
        _EnableIntc(INTC_VBLANK_START);
        // 999 steps of a hundredth of a period cover 9.99 periods, so exactly nine blanks fall
        // inside. At 60 Hz, 999 * 166666 = 166499334 ns, which passes the ninth blank at 150000000
        // but not the tenth at 166666666.
        for (int line = 0; line < 999; ++line)
            ee_advance_time(c.period_ns / 100); // emulated work in small steps
        ASSERT_EQ(handler_times.size(), 9u);
        for (size_t i = 0; i < handler_times.size(); ++i)
            EXPECT_EQ(handler_times[i], (i + 1) * 1'000'000'000 / (c.mode == 3 ? 50 : 60)) << i;
    }
}

TEST_F(EeKernel, WaitsJumpToTheNextBlankAndMaskedBlanksWaitForEi)
{
    AddIntcHandler(INTC_VBLANK_START, record_time, 0);
    _EnableIntc(INTC_VBLANK_START);
    // With nothing else to do, the wait moves time straight to the first blank at 16666666 ns.
    ee_wait_poll();
    ASSERT_EQ(handler_times.size(), 1u);
    EXPECT_EQ(handler_times[0], 16666666u);

    DI();
    // From 16666666 ns, 40 ms more reaches 56666666 and passes the blanks at about 33.3 and 50 ms.
    // That makes three counted blanks, none of them delivered while DI is in force.
    ee_advance_time(40'000'000); // two blanks pass while masked
    EXPECT_EQ(handler_times.size(), 1u);
    EXPECT_EQ(ee_kernel_stats().vblanks, 3u);
    EI();
    ee_poll();
    EXPECT_EQ(handler_times.size(), 2u) << "the masked blanks are delivered once";

    // Disabling the cause, unlike DI, leaves no handler call for the blank at about 66.7 ms that
    // the next 20 ms passes.
    _DisableIntc(INTC_VBLANK_START);
    ee_advance_time(20'000'000);
    EXPECT_EQ(handler_times.size(), 2u);
}

TEST_F(EeKernel, RemovedHandlersNoLongerRun)
{
    const int a = AddIntcHandler(INTC_VBLANK_START, record_time, 0);
    AddIntcHandler(INTC_VBLANK_START, record_time, 0);
    _EnableIntc(INTC_VBLANK_START);
    // Both handlers registered for the cause run on one blank. After the first is removed, the
    // next blank adds only one call, and removing the same id again returns -1.
    ee_wait_poll();
    EXPECT_EQ(handler_times.size(), 2u);
    EXPECT_EQ(RemoveIntcHandler(INTC_VBLANK_START, a), 0);
    EXPECT_EQ(RemoveIntcHandler(INTC_VBLANK_START, a), -1);
    ee_wait_poll();
    EXPECT_EQ(handler_times.size(), 3u);
    // A cause number of 99 is refused with -1 instead of an id.
    EXPECT_EQ(AddIntcHandler(99, record_time, 0), -1);
}

TEST_F(EeKernel, DmaVisibleMemoryHas32BitAddresses)
{
    void* a = ee_alloc(100, 64);
    void* b = ee_alloc(4096, 16);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ee_addr(a) % 64, 0u);
    EXPECT_GE(ee_addr(a), EE_RAM_BASE);
    EXPECT_LT(ee_addr(b), EE_RAM_END);
    EXPECT_EQ(ee_ptr(ee_addr(b)), b);
    EXPECT_EQ(ee_ptr(ee_addr(b) | 0x80000000u), b) << "the cached segment is the same memory";
    int host_variable = 0;
    // Memory outside the EE arena has no EE address and maps to 0, and address 0 maps back to
    // null.
    EXPECT_EQ(ee_addr(&host_variable), 0u);
    EXPECT_EQ(ee_ptr(0), nullptr);
    // A 16-byte access that would run past the end of RAM is refused with null.
    EXPECT_EQ(ee_ptr(EE_RAM_END - 8, 16), nullptr);
    EXPECT_EQ(ee_alloc(EE_RAM_SIZE, 64), nullptr);
    const uint32_t where = ee_addr(b);
    ee_free(b);
    ee_free(a);
    void* again = ee_alloc(4096, 16);
    EXPECT_LE(ee_addr(again), where) << "freed memory is reused";
    ee_free(again);
}

TEST_F(EeKernel, HostOptionsSetTheRegionAndTheOutput)
{
    char prog[] = "zevo", pal[] = "--pal", rom[] = "game.bin", png[] = "--png=/tmp/f%d.png", every[] = "--png-interval=30";
    char* argv[] = {prog, pal, rom, png, every, nullptr};
    const ee_host_t saved = ee_host;
    // Parsing drops the options it consumes and returns the remaining count, 2 here, which leaves
    // the ROM path in argv[1]; --pal makes the boot ROM region byte 'E'.
    EXPECT_EQ(ee_host_parse_options(5, argv), 2);
    EXPECT_STREQ(argv[1], "game.bin");
    EXPECT_EQ(ee_read8(BOOT_ROM_REGION), 'E');
    EXPECT_EQ(ee_host.png_pattern, "/tmp/f%d.png");
    EXPECT_EQ(ee_host.png_interval, 30u);
    // The region byte follows ee_host, so restoring the saved options turns it back to 'A'.
    ee_host = saved;
    EXPECT_EQ(ee_read8(BOOT_ROM_REGION), 'A');
}

} // namespace
