// Lines 0-2 against the single-step reference cases: the shared runner
// checks the flag-computing handlers, and every case is run once more
// through both handlers of its definition, which must agree on everything
// but SR; the plain one leaves SR alone (the bit operations set Z in both,
// and ORI, ANDI and EORI to CCR and SR have one function in both slots).
#include "m68k/twin_reference.h"

namespace {

using zevo_test::twin_run;

// The reference files holding the instructions of lines 0-2 (the
// immediates sit among their register and memory forms).
const char* const families[] = {
    "OR.b",    "OR.w",      "OR.l",      "AND.b",     "AND.w",     "AND.l",     "EOR.b",   "EOR.w",
    "EOR.l",   "SUB.b",     "SUB.w",     "SUB.l",     "ADD.b",     "ADD.w",     "ADD.l",   "CMP.b",
    "CMP.w",   "CMP.l",     "ORItoCCR",  "ORItoSR",   "ANDItoCCR", "ANDItoSR",  "EORItoCCR", "EORItoSR",
    "BTST",    "BCHG",      "BCLR",      "BSET",      "MOVEP.w",   "MOVEP.l",   "MOVE.b",  "MOVE.l",
    "MOVEA.l",
};
constexpr uint32_t LAST_DEFINITION = 425;

// SR bits of a definition's written-flag mask (X = 1 ... C = 16).
uint32_t sr_bits(uint8_t cc)
{
    return (cc & CC_X ? SR_X : 0) | (cc & CC_N ? SR_N : 0) | (cc & CC_Z ? SR_Z : 0) | (cc & CC_V ? SR_V : 0) |
           (cc & CC_C ? SR_C : 0);
}

class Lines0to2Reference : public zevo_test::TwinReference {};

TEST_F(Lines0to2Reference, FamiliesMatchTheReference) { expect_families_match(families); }

TEST_F(Lines0to2Reference, PlainHandlersDifferFromTheirTwinsOnlyInStatus)
{
    const auto lines0_2 = [](const iib& def, uint16_t) { return def.handler_number <= LAST_DEFINITION; };
    const int pairs = run_twins(families, lines0_2, [](twin_run& r) {
        const iib& def = r.def;
        const uint32_t written = sr_bits(def.flags_written());
        const bool z_in_both = def.mnemonic >= 17 && def.mnemonic <= 20; // BTST, BCHG, BCLR, BSET
        const bool status_form = def.mnemonic == 2 || def.mnemonic == 4 || def.mnemonic == 6;
        if (!status_form) {
            EXPECT_EQ(r.twin.sr & ~written, r.before.sr & ~written) << r.name;
        }
        if (written && !z_in_both) {
            EXPECT_EQ(r.plain.sr, r.before.sr) << r.name;
            r.twin.sr = r.plain.sr;
        }
        EXPECT_TRUE(r.plain == r.twin) << r.name;
    });
    EXPECT_GT(pairs, 3000);
}

} // namespace
