// Port traffic for VDP tests: address settings in two words, register words,
// and a small table format of steps and expected memory contents.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vdp/vdp.h"

namespace vdp_test {

// The two control words that set `address` and access `code`.
constexpr uint16_t first_word(uint32_t code, uint32_t address)
{
    // Code bits 1-0 go to bits 15-14 and address bits 13-0 fill the rest; code 3 with address
    // 0xC000 gives 0xC000.
    return static_cast<uint16_t>((code & 3) << 14 | (address & 0x3FFF));
}
constexpr uint16_t second_word(uint32_t code, uint32_t address, bool dma = false)
{
    // Code bits 3-2 land in bits 5-4, the address bits above bit 13 in the low bits, and dma sets
    // bit 7; code 3 with address 0xC000 gives 0x0003, so the pair carries all 16 address bits.
    return static_cast<uint16_t>((code & 0x0C) << 2 | address >> 14 | (dma ? 0x80 : 0));
}
// Bit 15 marks a register write, with r from bit 8 up; value is not masked, so it must stay below
// 0x100 or it runs into the register number.
constexpr uint16_t reg_word(uint32_t r, uint32_t value) { return static_cast<uint16_t>(0x8000 | r << 8 | value); }

inline void set_reg(uint32_t r, uint32_t value) { vdp_ctrl_write(reg_word(r, value)); }
// Sends the two words in the same order as setting() below, first word first.
inline void set_address(uint32_t code, uint32_t address, bool dma = false)
{
    vdp_ctrl_write(first_word(code, address));
    vdp_ctrl_write(second_word(code, address, dma));
}

// Reads the two bytes at offset 2 * colour with the first stored byte as the high half, so the
// result does not depend on host byte order.
inline uint16_t cram_word(uint32_t colour)
{
    const auto* b = reinterpret_cast<const uint8_t*>(vdp_state.cram) + 2 * colour;
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}
// Takes a byte index, not a word index: word 3 is at byte index 6.
inline uint16_t vsram_word(uint32_t byte_index)
{
    return static_cast<uint16_t>(vdp_state.vsram[byte_index] << 8 | vdp_state.vsram[byte_index + 1]);
}
// The same high-byte-first read of VRAM at byte address a; a + 1 must also be in range.
inline uint16_t vram_word(uint32_t a) { return static_cast<uint16_t>(vdp_state.vram[a] << 8 | vdp_state.vram[a + 1]); }

enum class Op { Ctrl, Data, Read, Status };
// One port access in a table; a Status step reads and discards the status word only for what the
// read clears.
struct Step {
    Op op;
    uint16_t word; // written, or the value a Read must give
};
inline Step ctrl(uint16_t w) { return {Op::Ctrl, w}; }
inline Step data(uint16_t w) { return {Op::Data, w}; }
inline Step read(uint16_t expected) { return {Op::Read, expected}; }
inline Step status() { return {Op::Status, 0}; }
// Returns the two address words as control steps, to be joined with data steps by operator+.
inline std::vector<Step> setting(uint32_t code, uint32_t address, bool dma = false)
{
    return {ctrl(first_word(code, address)), ctrl(second_word(code, address, dma))};
}

enum class At { VramByte, CramWord, CramDirty, VsramWord, Reg, Address, Code, Pending, DmaBusy, DmaLeft };
// index picks the byte, word or register for VramByte, CramWord, CramDirty, VsramWord and Reg, and
// is ignored by the other kinds.
struct Check {
    At at;
    uint32_t index;
    uint32_t value;
};

inline uint32_t observe(At at, uint32_t i)
{
    const vdp_state_t& v = vdp_state;
    switch (at) {
    case At::VramByte: return v.vram[i];
    case At::CramWord: return cram_word(i);
    case At::CramDirty: return v.cram_dirty[i];
    case At::VsramWord: return vsram_word(i);
    case At::Reg: return v.regs[i];
    case At::Address: return v.address;
    case At::Code: return v.code;
    case At::Pending: return v.ctrl_pending;
    case At::DmaBusy: return v.dma_busy;
    case At::DmaLeft: return static_cast<uint32_t>(v.dma_bytes_left);
    }
    // Reached only with a value outside the enum.
    return 0;
}

inline void run_steps(const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        switch (s.op) {
        case Op::Ctrl: vdp_ctrl_write(s.word); break;
        case Op::Data: vdp_data_write(s.word); break;
        // EXPECT rather than ASSERT, so a wrong read is reported and the remaining steps still
        // run.
        case Op::Read: EXPECT_EQ(vdp_data_read(), s.word) << "data-port read"; break;
        case Op::Status: vdp_read_status(); break;
        }
    }
}

inline void expect_checks(const std::vector<Check>& checks)
{
    // The message names the kind by its enum number and the index in hex, for example check 1[0x3]
    // for CramWord 3.
    for (const Check& c : checks)
        EXPECT_EQ(observe(c.at, c.index), c.value) << "check " << static_cast<int>(c.at) << "[0x" << std::hex << c.index << "]";
}

// a is taken by value, so setting(...) + std::vector<Step>{data(x)} builds a new vector and leaves
// both operands unchanged.
inline std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace vdp_test
