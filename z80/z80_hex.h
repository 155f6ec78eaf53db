// Stamps out the 256 names of one opcode table.  F is applied to the two hex
// digits of each slot in order (00, 01, ... ff); a table file defines its
// named handlers and lists them with it.
#pragma once

#define Z80_HEX_ROW(F, h) \
    F(h##0) F(h##1) F(h##2) F(h##3) F(h##4) F(h##5) F(h##6) F(h##7) \
    F(h##8) F(h##9) F(h##a) F(h##b) F(h##c) F(h##d) F(h##e) F(h##f)

#define Z80_HEX_TABLE(F) \
    Z80_HEX_ROW(F, 0) Z80_HEX_ROW(F, 1) Z80_HEX_ROW(F, 2) Z80_HEX_ROW(F, 3) \
    Z80_HEX_ROW(F, 4) Z80_HEX_ROW(F, 5) Z80_HEX_ROW(F, 6) Z80_HEX_ROW(F, 7) \
    Z80_HEX_ROW(F, 8) Z80_HEX_ROW(F, 9) Z80_HEX_ROW(F, a) Z80_HEX_ROW(F, b) \
    Z80_HEX_ROW(F, c) Z80_HEX_ROW(F, d) Z80_HEX_ROW(F, e) Z80_HEX_ROW(F, f)
