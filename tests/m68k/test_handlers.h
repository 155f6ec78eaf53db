// Small stand-in handlers for engine tests, installed in every slot of the
// handler table: each advances the PC by its length, and a few do the part
// of their instruction that the engine tests look at (branches, BSR, RTS,
// RTE, TRAP, STOP, line A/F, DIVU's zero divide, MOVE, MOVEQ, TST).
// Restore the real table with cpu68k_init().
#pragma once

#include "core/cpu68k.h"
#include "m68k/handler.h"
#include "m68k/shared_ops.h"

namespace zevo_test {

struct test_op {
    template <class I, bool Flags> static void run(const ipc* p)
    {
        constexpr uint32_t mn = I::def.mnemonic;
        const uint32_t pc = reg68k_live_pc;
        if constexpr (mn == MN_BCC || mn == MN_DBCC || mn == MN_DBF) {
            if (mn == MN_BCC ? m68k::condition<I::condition>() : false)
                reg68k_live_pc = p->src;
            else
                m68k::next<I>();
        } else if constexpr (mn == MN_BSR) {
            m68k::push_long(pc + 2 * I::length);
            reg68k_live_pc = p->src;
        } else if constexpr (mn == 54) { // RTS
            reg68k_live_pc = m68k::pop_long();
        } else if constexpr (mn == 53) { // RTE
            const uint32_t sr = m68k::pop_word();
            reg68k_live_pc = m68k::pop_long();
            m68k::write_sr(sr);
        } else if constexpr (mn == 47) { // TRAP
            reg68k_exception(32 + p->src, pc + 2);
        } else if constexpr (mn == 74 || mn == 75) {
            reg68k_exception(mn == 74 ? 10 : 11, pc);
        } else if constexpr (mn == 50) { // STOP
            if (cpu68k_regs.stopped)
                return;
            reg68k_live_sr = p->src & 0xFFFF;
            cpu68k_regs.stopped = 1;
        } else if constexpr (mn == 64 && I::stype == data_reg) { // DIVU Dn,Dn: only the zero divide
            if ((m68k::dreg(p->opcode & 7) & 0xFFFF) == 0) {
                reg68k_exception(5, pc + 2);
                return;
            }
            m68k::next<I>();
        } else if constexpr (mn == 21 || mn == 22) { // MOVE, MOVEA, MOVEQ
            m68k::ops::move::run<I, Flags>(p);
        } else if constexpr (mn == 43) { // TST
            const uint32_t v = I::src(p).read();
            if constexpr (Flags)
                m68k::flags_logic<I::size>(v);
            m68k::next<I>();
        } else {
            m68k::next<I>();
        }
    }
};

// Fills every slot with the stand-ins and rebuilds the opcode tables.
inline int install_test_handlers()
{
    if (cpu68k_init())
        return 1;
    for (const m68k::slot& s : m68k::defs<test_op, 0, CPU68K_DEFINITIONS - 1>::slots) {
        cpu68k_handler_table[2 * s.definition] = s.plain;
        cpu68k_handler_table[2 * s.definition + 1] = s.flags;
    }
    return cpu68k_build_tables(cpu68k_definitions.data(), CPU68K_DEFINITIONS);
}

} // namespace zevo_test
