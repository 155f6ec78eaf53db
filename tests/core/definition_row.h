// An expected row of the 68000 definition table, for tests that pin down
// the rows the decoder and the handlers rely on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "core/cpu68k.h"

namespace zevo_test {

struct definition_row {
    uint16_t mask, bits;
    uint32_t size, stype, dtype, length, clocks;
    uint8_t read, written; // the flags read and written
    uint32_t marks;        // IIB_PRIVILEGED, IIB_ENDS_BLOCK, IIB_NONZERO_FIELD
};

inline void expect_row(const iib& d, const definition_row& row)
{
    EXPECT_EQ(d.mask, row.mask);
    EXPECT_EQ(d.bits, row.bits);
    EXPECT_EQ(d.size, row.size);
    EXPECT_EQ(d.stype, row.stype);
    EXPECT_EQ(d.dtype, row.dtype);
    EXPECT_EQ(d.length, row.length);
    EXPECT_EQ(d.clocks, row.clocks);
    EXPECT_EQ(d.flags_read(), row.read);
    EXPECT_EQ(d.flags_written(), row.written);
    EXPECT_EQ(d.flags & 7, row.marks);
}

} // namespace zevo_test
