// Test doubles for the calls the scheduler makes into the rest of the machine:
// a 68000 that runs each slice exactly (plus a chosen overrun) and records
// what the machine looked like at the start of every slice, and recorders for
// interrupts, rendered rows and the per-line and per-frame calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "core/sched.h"
#include "frontend/frontend.h"
#include "vdp/vdp.h"

struct SchedTrace {
    struct Slice {
        uint32_t frame, line, offset; // offset: clocks into the line
        uint32_t next_event;
        uint8_t vblank, hblank, dma_busy;
    };
    struct Interrupt {
        int level;
        uint32_t line, offset, hold;
    };
    struct Row {
        int32_t row;
        uint32_t line, offset;
    };

    int32_t overrun = 0;            // clocks each slice runs past its budget
    std::function<void(int32_t budget)> in_slice; // runs inside a slice, before its clocks are charged
    int32_t part_run = 0; // clocks of the current slice already run by in_slice (run_part)
    std::vector<Slice> slices;
    std::vector<Interrupt> interrupts;
    std::vector<Row> rows;
    std::vector<uint32_t> z80_interrupt_lines;
    std::vector<std::string> calls; // the per-frame calls, in order
    uint32_t sound_lines = 0, z80_syncs = 0;
    uint32_t clock_at_frame_end = 0;

    static inline SchedTrace* current = nullptr;

    static uint32_t offset() { return cpu68k_clock_count - line_events[LINE_START]; }

    static int32_t run(int32_t budget)
    {
        SchedTrace& t = *current;
        t.slices.push_back({sched_state.frame, sched_state.line, offset(), sched_state.next_event, vdp_state.vblank,
                            vdp_state.hblank, vdp_state.dma_busy});
        t.part_run = 0;
        if (t.in_slice)
            t.in_slice(budget);
        cpu68k_clock_count += static_cast<uint32_t>(budget + t.overrun - t.part_run);
        return t.overrun;
    }
    // Inside in_slice: the 68000 runs this many clocks of the slice's budget
    // now; the slice then runs only the rest.
    void run_part(int32_t clocks)
    {
        cpu68k_clock_count += static_cast<uint32_t>(clocks);
        part_run += clocks;
    }
    static int32_t step()
    {
        cpu68k_clock_count += 4;
        return 4;
    }
    static void interrupt(int level)
    {
        current->interrupts.push_back({level, sched_state.line, offset(), cpu68k_hold});
    }
    static void z80_sync() { ++current->z80_syncs; }
    static void z80_interrupt() { current->z80_interrupt_lines.push_back(sched_state.line); }
    static void z80_clear_sync() { current->calls.push_back("z80_clear_sync"); }
    static void frame_begin() { current->calls.push_back("sound_frame_begin"); }
    static void sound_line() { ++current->sound_lines; }
    static void frame_end()
    {
        current->calls.push_back("sound_frame_end");
        current->clock_at_frame_end = cpu68k_clock_count;
    }
    static void render(int32_t row) { current->rows.push_back({row, sched_state.line, offset()}); }
    static void finish() { current->calls.push_back("frame_finish"); }

    SchedTrace()
    {
        current = this;
        sched_links = {run, step, interrupt, z80_sync, z80_interrupt, z80_clear_sync,
                       frame_begin, sound_line, frame_end, render, finish};
    }
    ~SchedTrace()
    {
        sched_links = sched_default_links;
        current = nullptr;
    }
    SchedTrace(const SchedTrace&) = delete;
    SchedTrace& operator=(const SchedTrace&) = delete;
};

// Work RAM of the test's own, put in place of the engine's for the test.
struct TestWorkRam {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(CPU68K_WORK_RAM_SIZE + CPU68K_WORK_RAM_SLACK);
    uint8_t* saved = cpu68k_work_ram;
    TestWorkRam() { cpu68k_work_ram = bytes.data(); }
    ~TestWorkRam() { cpu68k_work_ram = saved; }
};

// Puts the machine at the start of a frame as a machine reset does, with the
// region chosen, without the other modules.
inline void sched_test_reset(uint32_t pal)
{
    machine_pal = pal;
    vdp_reset();
    cpu68k_clock_count = 0;
    cpu68k_hold = 0;
    sched_state = {};
}
