// LZARI: LZSS string matching over a 4096-byte ring with binary search trees,
// followed by adaptive arithmetic coding of literals and match lengths and a
// static model of match distances.  Saved states carry their machine
// snapshot in this stream, so it is reproduced bit for bit: every constant,
// order and tie-break below is part of the file format.
//
// The coder works from one memory buffer into another with static tables and
// is not re-entrant; lzari_reset prepares it for one run.
#pragma once

#include <cstdint>

// Prepares one run over `input` (input_length bytes) into `output` (room for
// output_room bytes).  Must precede every encode and decode.
void lzari_reset(const uint8_t* input, uint32_t input_length, uint8_t* output, uint32_t output_room);

// Compresses the input given to lzari_reset (length is that input length).
// Returns the number of bytes written, or -1 when length is 0 or when the
// stream does not fit the output room (what was written is then of no use).
int32_t lzari_encode(uint32_t length);

// Writes exactly `length` bytes to the output (never more than its room) from
// the compressed input.  Bits past the end of the input read as 1; a damaged
// stream gives wrong bytes, never a write outside the output.
void lzari_decode(uint32_t length);

// After a decode: how many bytes the decoder read past the end of its input.
// The decoder reads 15 bits beyond the last bit the encoder wrote, so a whole
// stream is read at most LZARI_LOOKAHEAD_BYTES past its end; a stream cut
// short needs more.
uint32_t lzari_decode_overrun();
inline constexpr uint32_t LZARI_LOOKAHEAD_BYTES = 2;
