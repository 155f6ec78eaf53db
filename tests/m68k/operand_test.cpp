// The operand-access layer of the handler template, checked against the
// reference cases through the MOVE family (lines 1-3: the shared move body
// of m68k/shared_ops.h, which is nothing but a read of the source and a
// write of the destination), and the edge cases of the access rules.
#include <gtest/gtest.h>

#include "core/cpu68k.h"
#include "m68k/flat_memory.h"
#include "m68k/reference.h"

namespace {

using zevo_test::flat_memory;

class OperandLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(cpu68k_init(), 0);
    }
    void TearDown() override { cpu68k_init(); }
    flat_memory memory;

    // Runs one instruction at 0x1000.
    void step(std::initializer_list<uint16_t> words)
    {
        memory.put_words(0x1000, words);
        cpu68k_regs.pc = 0x1000;
        reg68k_step();
    }
    uint32_t* r = cpu68k_regs.regs;
};

TEST_F(OperandLayer, MoveMatchesTheReference)
{
    if (!zevo_reference_available())
        GTEST_SKIP() << "reference data not found";
    for (const char* family : {"MOVE.b", "MOVE.w", "MOVE.l", "MOVEA.w", "MOVEA.l"})
        EXPECT_EQ(zevo_reference_family(family), 0) << family;
}

struct step_case {
    const char* what;
    uint16_t opcode;
    uint32_t a_before, a_after;
};

TEST_F(OperandLayer, PostincrementAndPredecrementSteps)
{
    const step_case cases[] = {
        {"MOVE.B (A7)+,D0", 0x101F, 0xFF1000, 0xFF1002}, {"MOVE.B D0,-(A7)", 0x1F00, 0xFF1000, 0xFF0FFE},
        {"MOVE.B (A6)+,D0", 0x101E, 0xFF1000, 0xFF1001}, {"MOVE.B D0,-(A6)", 0x1D00, 0xFF1000, 0xFF0FFF},
        {"MOVE.W (A7)+,D0", 0x301F, 0xFF1000, 0xFF1002}, {"MOVE.L D0,-(A7)", 0x2F00, 0xFF1000, 0xFF0FFC},
        {"MOVE.B (A0)+ wraps", 0x1018, 0xFFFFFFFF, 0x00000000},
    };
    cpu68k_regs.sr = 0x2700;
    for (const auto& c : cases) {
        const unsigned n = 8 + ((c.opcode & 0x38) == 0x18 ? c.opcode & 7 : (c.opcode >> 9) & 7);
        r[n] = c.a_before;
        step({c.opcode});
        EXPECT_EQ(r[n], c.a_after) << c.what;
    }
}

TEST_F(OperandLayer, SameRegisterOnBothSides)
{
    r[8] = 0xFF2000;
    memory.put_words(0xFF2000, {0x1234});
    step({0x10D8}); // MOVE.B (A0)+,(A0)+
    EXPECT_EQ(memory.get(0xFF2001, 1), 0x12u);
    EXPECT_EQ(r[8], 0xFF2002u);

    r[8] = 0xFF2002;
    step({0x1120}); // MOVE.B -(A0),-(A0)
    EXPECT_EQ(memory.get(0xFF2000, 1), 0x12u); // read at A0 - 1, written at A0 - 2
    EXPECT_EQ(r[8], 0xFF2000u);

    r[8] = 0xFF3000;
    memory.put_words(0xFF3000, {0x8000});
    step({0x3058}); // MOVEA.W (A0)+,A0
    EXPECT_EQ(r[8], 0xFFFF8000u);
}

TEST_F(OperandLayer, IndexWords)
{
    memory.put_words(0x4000, {0x1122, 0x3344});
    r[8] = 0x4001;
    r[1] = 0x0001FFFF;
    step({0x1030, 0x1000}); // MOVE.B 0(A0,D1.W),D0: index -1
    EXPECT_EQ(r[0] & 0xFF, 0x11u);
    r[8] = 0x2000;
    step({0x1030, 0x8000}); // MOVE.B 0(A0,A0.W),D0: base and index alike
    EXPECT_EQ(r[0] & 0xFF, 0x11u);
    step({0x1030, 0x8700}); // bits 8-10 of the extension word change nothing
    EXPECT_EQ(r[0] & 0xFF, 0x11u);
}

TEST_F(OperandLayer, WritesReachWorkRamInPlace)
{
    const struct {
        uint32_t address;
        uint32_t offset;
    } cases[] = {{0xFFFF1234, 0x1234}, {0x01E01234, 0x1234}, {0x00FF8000, 0x8000}};
    for (const auto& c : cases) {
        flat_memory::store_calls() = 0;
        r[8] = c.address;
        r[0] = 0x5A;
        step({0x1080}); // MOVE.B D0,(A0)
        EXPECT_EQ(cpu68k_work_ram[c.offset], 0x5A) << std::hex << c.address;
        EXPECT_EQ(flat_memory::store_calls(), 0);
        EXPECT_EQ(r[8], c.address);
    }
    flat_memory::store_calls() = 0;
    r[8] = 0xC00011;
    step({0x1080});
    EXPECT_EQ(flat_memory::store_calls(), 1);
}

TEST_F(OperandLayer, LongAtTheEndOfWorkRamRunsIntoTheSpareBytes)
{
    r[8] = 0xFFFFFE;
    r[0] = 0x11223344;
    cpu68k_work_ram[0] = 0xEE;
    step({0x2080}); // MOVE.L D0,(A0)
    EXPECT_EQ(cpu68k_work_ram[0xFFFE], 0x11);
    EXPECT_EQ(cpu68k_work_ram[0xFFFF], 0x22);
    EXPECT_EQ(cpu68k_work_ram[0x10000], 0x33);
    EXPECT_EQ(cpu68k_work_ram[0x10001], 0x44);
    EXPECT_EQ(cpu68k_work_ram[0], 0xEE);
}

TEST_F(OperandLayer, RegisterWritesBySize)
{
    r[0] = 0xAABBCCDD;
    r[1] = 0x12345678;
    step({0x1001}); // MOVE.B D1,D0
    EXPECT_EQ(r[0], 0xAABBCC78u);
    step({0x3001}); // MOVE.W D1,D0
    EXPECT_EQ(r[0], 0xAABB5678u);
    cpu68k_regs.sr = 0x2713;
    r[2] = 0x80;
    step({0x1202}); // MOVE.B D2,D1: N set, V and C cleared, X kept
    EXPECT_EQ(cpu68k_regs.sr, 0x2718u);
}

} // namespace
