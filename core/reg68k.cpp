// The 68000 execution engine: runs cached blocks against a clock budget,
// takes autovectored interrupts and enters exceptions.
#include "core/cpu68k.h"
#include "core/log.h"
#include "core/mem68k.h"
#include "frontend/frontend.h"
#include "m68k/handler.h"

reg68k_state_t reg68k;

namespace {

void load_working_copies()
{
    reg68k_live_pc = cpu68k_regs.pc;
    reg68k_live_sr = cpu68k_regs.sr;
    reg68k_live_regs = cpu68k_regs.regs;
}

void store_working_copies()
{
    cpu68k_regs.pc = reg68k_live_pc;
    cpu68k_regs.sr = reg68k_live_sr;
}

// Loads the working copies and takes an interrupt left pending at a level
// above the mask.
void load_and_take_pending()
{
    load_working_copies();
    const uint16_t pending = cpu68k_regs.pending_level;
    if (pending && ((reg68k_live_sr >> 8) & 7) < pending)
        reg68k_take_autovector(pending);
}

// Code from here to the top of the address space (work RAM) is never cached.
constexpr uint32_t uncached_start = 0xFF0000;

uint32_t vector_address(uint32_t address)
{
    const uint32_t a = address & 0xFFFFFF;
    return mem68k_page_table.fetch_long[a >> 12](a);
}

// Enters supervisor mode and stacks the return PC and the SR from before
// the entry.
void exception_frame(uint32_t return_pc)
{
    const uint32_t old_sr = reg68k_live_sr;
    if (!(old_sr & SR_S)) {
        const uint32_t a7 = reg68k_live_regs[15];
        reg68k_live_regs[15] = cpu68k_regs.other_sp;
        cpu68k_regs.other_sp = a7;
        reg68k_live_sr |= SR_S;
    }
    m68k::push_long(return_pc);
    m68k::push_word(old_sr & 0xFFFF);
}

// Decodes and runs the instruction at the working PC with its
// flag-computing handler; returns its definition.
const iib* run_one(ipc* record, const char* invalid_message)
{
    const uint32_t pc = reg68k_live_pc & 0xFFFFFF;
    const uint16_t opcode = uint16_t(mem68k_page_table.fetch_word[pc >> 12](pc));
    const iib* def = cpu68k_iib_by_opcode[opcode];
    if (def == nullptr)
        ui_emulation_error(invalid_message, pc);
    cpu68k_decode_ipc(pc, mem68k_page_table.memptr[pc >> 12](pc), def, record);
    cpu68k_handlers_by_opcode[opcode].flags(record);
    return def;
}

ipc_list* find_block(uint32_t pc)
{
    for (ipc_list* l = cpu68k_block_cache[(pc >> 1) & (CPU68K_BLOCK_BUCKETS - 1)]; l; l = l->next)
        if (l->start_pc == pc)
            return l;
    ipc_list* l = cpu68k_build_ipc_list(pc);
    cpu68k_cache_block(l);
    return l;
}

} // namespace

void reg68k_take_autovector(int level)
{
    const uint32_t mask = (reg68k_live_sr >> 8) & 7;
    if ((mask >= uint32_t(level) && level != 7) || cpu68k_hold) {
        log_trace("%08X autovector %d pending", uint32_t(reg68k_live_pc), level);
        cpu68k_regs.pending_level = uint16_t(level);
        return;
    }
    if (cpu68k_regs.stopped) {
        cpu68k_regs.stopped = 0;
        reg68k_live_pc += 4;
    }
    const uint32_t pushed = reg68k_live_pc;
    exception_frame(pushed);
    reg68k_live_sr = (reg68k_live_sr & ~(SR_T | SR_MASK)) | uint32_t(level) << 8;
    reg68k_live_pc = vector_address(uint32_t(24 + level) * 4);
    log_trace("AUTOVECTOR %d: %X -> %X", level, pushed, uint32_t(reg68k_live_pc));
    cpu68k_regs.pending_level = 0;
}

void reg68k_exception(uint32_t vector, uint32_t return_pc)
{
    exception_frame(return_pc);
    reg68k_live_pc = vector_address(vector * 4);
    // The rest of a cached block was decoded for the old PC: it must not run.
    reg68k.cut = 1;
}

int32_t reg68k_run(int32_t budget)
{
    [[maybe_unused]] const reg68k_pinned_scope scope;
    reg68k.budget = budget;
    load_and_take_pending();

    do {
        const uint32_t pc = reg68k_live_pc & 0xFFFFFF;
        if (pc >= uncached_start) {
            // Work RAM runs an instruction at a time up to one that ends a
            // block, an exception, or the end of work RAM, where the budget is
            // looked at again: code that never branches (cleared RAM running
            // on into the cartridge, an exception handled by the instruction
            // that raised it) still lets the frame end.
            reg68k.cut = 0;
            const iib* def;
            do {
                def = run_one(&reg68k.uncached, "Invalid instruction (iib assert) @ %08X\n");
                reg68k.budget -= int32_t(def->clocks);
                cpu68k_clock_count += def->clocks;
            } while (!def->ends_block() && !reg68k.cut && (reg68k_live_pc & 0xFFFFFF) >= uncached_start);
            continue;
        }
        ipc_list* block = find_block(pc);
        reg68k.cut = 0;
        for (const ipc* i = block->records(); i->handler; ++i) {
            i->handler(i);
            if (reg68k.cut)
                break;
        }
        reg68k.budget -= int32_t(block->total_clocks);
        cpu68k_clock_count += block->total_clocks;
        if (block->waits && !reg68k.cut && (reg68k_live_pc & 0xFFFFFF) == pc && reg68k.budget > 0 &&
            !(reg68k_live_sr & SR_T)) {
            // A wait loop that branched back: each further pass would leave
            // all as it is, so the passes up to the end of the budget are
            // counted at once.
            const uint32_t passes = (uint32_t(reg68k.budget) + block->total_clocks - 1) / block->total_clocks;
            reg68k.budget -= int32_t(passes * block->total_clocks);
            cpu68k_clock_count += passes * block->total_clocks;
        }
    } while (reg68k.budget > 0);

    store_working_copies();
    return -reg68k.budget;
}

int32_t reg68k_step()
{
    [[maybe_unused]] const reg68k_pinned_scope scope;
    load_and_take_pending();
    const iib* def = run_one(&reg68k.step, "REG68K: Invalid instruction @ %08X\n");
    store_working_copies();
    cpu68k_clock_count += def->clocks;
    return int32_t(def->clocks);
}

void reg68k_request_interrupt(int level)
{
    [[maybe_unused]] const reg68k_pinned_scope scope;
    if (cpu68k_hold) {
        cpu68k_regs.pending_level = uint16_t(level);
        return;
    }
    load_working_copies();
    reg68k_take_autovector(level);
    store_working_copies();
}
