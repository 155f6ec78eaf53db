// Lines 6-F against the single-step reference cases: the shared runner
// checks the flag-computing handlers, and every case of these lines is run
// once more through both handlers of its definition, which must agree on
// everything but SR. The plain one leaves SR alone unless it raised an
// exception (the zero divide, the line A and F traps), which stacks the same
// SR in both.
#include "m68k/twin_reference.h"

namespace {

using zevo_test::twin_run;

// The reference files holding the instructions of lines 6-F (some also hold
// the immediates of line 0, which the runner checks with their own line).
const char* const families[] = {
    "Bcc",    "BSR",    "MOVE.q", "EXG",    "OR.b",   "OR.w",   "OR.l",   "AND.b",  "AND.w",  "AND.l",
    "EOR.b",  "EOR.w",  "EOR.l",  "SUB.b",  "SUB.w",  "SUB.l",  "SUBA.w", "SUBA.l", "SUBX.b", "SUBX.w",
    "SUBX.l", "CMP.b",  "CMP.w",  "CMP.l",  "CMPA.w", "CMPA.l", "DIVU",   "DIVS",   "MULU",   "MULS",
    "ABCD",   "SBCD",   "ADD.b",  "ADD.w",  "ADD.l",  "ADDA.w", "ADDA.l", "ADDX.b", "ADDX.w", "ADDX.l",
    "ASL.b",  "ASL.w",  "ASL.l",  "ASR.b",  "ASR.w",  "ASR.l",  "LSL.b",  "LSL.w",  "LSL.l",  "LSR.b",
    "LSR.w",  "LSR.l",  "ROL.b",  "ROL.w",  "ROL.l",  "ROR.b",  "ROR.w",  "ROR.l",  "ROXL.b", "ROXL.w",
    "ROXL.l", "ROXR.b", "ROXR.w", "ROXR.l", "ILLEGAL_LINEA", "ILLEGAL_LINEF",
};
constexpr uint32_t FIRST_DEFINITION = 1031;

class Lines6toFReference : public zevo_test::TwinReference {};

TEST_F(Lines6toFReference, FamiliesMatchTheReference) { expect_families_match(families); }

TEST_F(Lines6toFReference, PlainHandlersDifferFromTheirTwinsOnlyInStatus)
{
    int exceptions = 0;
    const auto lines6_f = [](const iib& def, uint16_t) { return def.handler_number >= FIRST_DEFINITION; };
    const int pairs = run_twins(families, lines6_f, [&exceptions](twin_run& r) {
        if (!r.raised) {
            EXPECT_EQ(r.plain.sr, r.before.sr) << r.name;
            r.twin.sr = r.plain.sr;
        }
        exceptions += r.raised;
        EXPECT_TRUE(r.plain == r.twin) << r.name;
    });
    EXPECT_GT(pairs, 10000);
    EXPECT_GE(exceptions, 400); // every line A and line F case
}

} // namespace
