// Lines 3-5 against the single-step reference cases: the shared runner
// checks the flag-computing handlers through reg68k_step, and every case is
// run once more through both handlers of its definition, which must do the
// same work on registers, memory and PC; the plain one leaves SR alone
// (except the SR loads, which write it in both, and the S an exception
// entry sets).
#include "m68k/twin_reference.h"

namespace {

using zevo_test::machine_state;
using zevo_test::twin_run;

// ADDQ and SUBQ sit among the ADD and SUB cases.
const char* const families[] = {
    "MOVE.w",   "MOVEA.w",    "NEGX.b",     "NEGX.w",      "NEGX.l",    "CLR.b",     "CLR.w", "CLR.l",  "NEG.b",
    "NEG.w",    "NEG.l",      "NOT.b",      "NOT.w",       "NOT.l",     "MOVEfromSR", "MOVEtoSR", "MOVEtoCCR",
    "SWAP",     "EXT.w",      "EXT.l",      "TST.b",       "TST.w",     "TST.l",     "TAS",   "NBCD",   "LEA",
    "PEA",      "JMP",        "JSR",        "RTS",         "RTR",       "RTE",       "LINK",  "UNLINK", "TRAP",
    "TRAPV",    "CHK",        "MOVEfromUSP", "MOVEtoUSP",  "NOP",       "MOVEM.w",   "MOVEM.l", "Scc",  "DBcc",
    "ADD.b",    "ADD.w",      "ADD.l",      "SUB.b",       "SUB.w",     "SUB.l",
};
constexpr uint32_t FIRST_DEFINITION = 426, LAST_DEFINITION = 1030;

class Lines3to5Reference : public zevo_test::TwinReference {};

TEST_F(Lines3to5Reference, FamiliesMatchTheReference) { expect_families_match(families); }

TEST_F(Lines3to5Reference, PlainHandlersDifferFromTheirTwinsOnlyInStatus)
{
    // Lines 3-5 that stay inside the emulation: ILLEGAL and RESET leave the run.
    const auto lines3_5 = [](const iib& def, uint16_t opcode) {
        return def.handler_number >= FIRST_DEFINITION && def.handler_number <= LAST_DEFINITION && opcode != 0x4AFC &&
               opcode != 0x4E70;
    };
    const int pairs = run_twins(families, lines3_5, [](twin_run& r) {
        const std::string& name = r.name;
        const machine_state& plain = r.plain;
        machine_state& twin = r.twin;
        const uint32_t mn = r.def.mnemonic;
        const bool loads_sr = mn == MN_MOVE_TO_SR || mn == MN_STOP || mn == MN_RTE || mn == MN_RTR;
        if (!loads_sr) {
            // Only an exception entry may set S; nothing else moves.
            EXPECT_EQ(plain.sr & ~SR_S, r.before.sr & ~SR_S) << name;
            if (mn == MN_CHK && twin.sr != plain.sr) {
                // N differs in SR and in the status word the trap stacked.
                EXPECT_EQ(twin.sr ^ plain.sr, SR_N) << name;
                int stacked = 0;
                for (auto* bytes : {&twin.work_ram, &twin.listed}) {
                    const auto& other = bytes == &twin.work_ram ? plain.work_ram : plain.listed;
                    for (size_t i = 0; i < bytes->size(); ++i)
                        if ((*bytes)[i] != other[i]) {
                            EXPECT_EQ((*bytes)[i] ^ other[i], SR_N) << name;
                            (*bytes)[i] = other[i];
                            ++stacked;
                        }
                }
                EXPECT_EQ(stacked, 1) << name;
            }
            twin.sr = plain.sr;
        }
        EXPECT_TRUE(plain == twin) << name;
    });
    EXPECT_GT(pairs, 7000);
}

} // namespace
