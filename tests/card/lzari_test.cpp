// The LZARI coder: the format's own small vectors, streams made by an
// independent coder reproduced byte for byte, round trips of real snapshots
// and of hard blocks, and the output room.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "frontend/lzari.h"
#include "tests/card/card_support.h"

namespace {

using bytes = std::vector<uint8_t>;

bytes encode(const bytes& in, uint32_t room, int32_t* result = nullptr)
{
    // The stream gets room bytes plus 16 guard bytes of 0xEE. lzari_reset hands both buffers to
    // the coder, which keeps them for the next call, so the reset must come first. A negative
    // result gives an empty vector.
    bytes out(room + 16, 0xEE);
    lzari_reset(in.data(), static_cast<uint32_t>(in.size()), out.data(), room);
    const int32_t n = lzari_encode(static_cast<uint32_t>(in.size()));
    if (result)
        *result = n;
    EXPECT_TRUE(std::all_of(out.begin() + room, out.end(), [](uint8_t b) { return b == 0xEE; }))
        << "written past the output room";
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// The room is twice the input plus 64, which is enough for the random 5000-byte block, whose
// stream stays under 5110 bytes.
bytes encode(const bytes& in) { return encode(in, static_cast<uint32_t>(in.size() * 2 + 64)); }

bytes decode(const bytes& stream, uint32_t length)
{
    // Uses the same guard scheme: decoding length bytes must leave the 16 bytes after them at
    // 0xEE.
    bytes out(length + 16, 0xEE);
    lzari_reset(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), length);
    lzari_decode(length);
    EXPECT_TRUE(std::all_of(out.begin() + length, out.end(), [](uint8_t b) { return b == 0xEE; }))
        << "decoded past the length";
    out.resize(length);
    return out;
}

bytes random_block(size_t n, uint32_t seed)
{
    // The generator is seeded, so each block is the same on every run. Each byte is the low 8 bits
    // of one draw.
    std::mt19937 rng(seed);
    bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

TEST(Lzari, SmallVectorsOfTheFormat)
{
    struct vector_case {
        const char* what;
        bytes in, stream;
    } cases[] = {
        {"abc", {'a', 'b', 'c'}, {0xB0, 0xA8, 0xC2, 0x00}},
        {"100 spaces", bytes(100, ' '), {0x00, 0xBD, 0x9F, 0x39, 0xA0}},
        {"100 x 'a'", bytes(100, 'a'), {0xB0, 0x1A, 0xA8, 0xBA, 0xAF, 0xA8}},
    };
    for (const auto& c : cases) {
        // Each fixed stream must come out of the encoder exactly and decode back to its input.
        EXPECT_EQ(encode(c.in), c.stream) << c.what;
        EXPECT_EQ(decode(c.stream, static_cast<uint32_t>(c.in.size())), c.in) << c.what;
    }
}

TEST(Lzari, IndependentStreamsReproducedAndDecoded)
{
    const std::filesystem::path dir = std::filesystem::path(ZEVO_TESTDATA) / "lzari";
    // The pairs are name.in and name.lzari. Without the folder the test is skipped, and with it
    // exactly 13 pairs must be found.
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no reference streams at " << dir;
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".in")
            continue;
        auto stream_path = entry.path();
        stream_path.replace_extension(".lzari");
        const bytes in = card_test::read_file(entry.path());
        const bytes want = card_test::read_file(stream_path);
        const std::string name = entry.path().stem().string();
        EXPECT_EQ(encode(in), want) << name;
        EXPECT_EQ(decode(want, static_cast<uint32_t>(in.size())), in) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 13);
}

TEST(Lzari, RoundTripsOfHardBlocks)
{
    const bytes random5000 = random_block(5000, 1);
    struct block_case {
        const char* what;
        bytes in;
    } cases[] = {
        {"one byte", {0x42}},
        {"random 5000", random5000},
        {"all zero snapshot-sized", bytes(140296, 0)},
        {"all 0xFF 4097", bytes(4097, 0xFF)},
        {"random 70000", random_block(70000, 2)},
    };
    for (const auto& c : cases) {
        const bytes stream = encode(c.in);
        EXPECT_EQ(decode(stream, static_cast<uint32_t>(c.in.size())), c.in) << c.what;
        // Encoding the same input again must give the same stream, so no state is carried over
        // between runs after lzari_reset.
        EXPECT_EQ(encode(c.in), stream) << c.what << ": a second run gives the same stream";
    }
    // Random bytes do not compress, so the 5000-byte block must grow by more than 60 and less than
    // 110 bytes.
    const size_t grown = encode(random5000).size();
    EXPECT_GT(grown, 5060u);
    EXPECT_LT(grown, 5110u);
}

TEST(Lzari, LengthZeroWritesNothing)
{
    uint8_t out[4] = {1, 2, 3, 4};
    const uint8_t in[1] = {9};
    lzari_reset(in, 0, out, sizeof out);
    // Encoding zero bytes returns -1, and decoding zero bytes leaves all four output bytes as they
    // were.
    EXPECT_EQ(lzari_encode(0), -1);
    lzari_reset(in, 1, out, sizeof out);
    lzari_decode(0);
    EXPECT_EQ(bytes(out, out + 4), (bytes{1, 2, 3, 4}));
}

TEST(Lzari, StreamLongerThanItsRoomFails)
{
    int32_t n = 0;
    // 140296 random bytes grow by far more than 64 bytes, so the encode fails with -1.
    encode(random_block(140296, 3), 140296 + 64, &n);
    EXPECT_EQ(n, -1);
    // The room exactly as long as the stream is enough.
    const bytes in = random_block(3000, 4);
    const bytes stream = encode(in);
    // A room of exactly the stream's size gives the same stream, while one byte less fails with an
    // empty result.
    EXPECT_EQ(encode(in, static_cast<uint32_t>(stream.size()), &n), stream);
    EXPECT_EQ(encode(in, static_cast<uint32_t>(stream.size() - 1), &n).size(), 0u);
    EXPECT_EQ(n, -1);
}

TEST(Lzari, DamagedStreamsStayInsideTheirBuffers)
{
    const bytes good = encode(card_test::text_block(20000));
    for (uint32_t seed = 0; seed < 8; ++seed) {
        bytes bad = good;
        std::mt19937 rng(seed);
        for (int k = 0; k < 20; ++k)
            bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
        bad.resize(bad.size() - seed * 100);
        decode(bad, 20000); // checks the bytes past the length
    }
    // Random bytes asked for 50000 output bytes, and an empty stream asked for 1000, must also
    // stay inside their buffers.
    decode(random_block(300, 9), 50000);
    decode({}, 1000);
}

// A whole stream is read within its look-ahead past its end; a stream cut
// short is read further, which is how a truncated saved state shows.  (The
// last byte may hold only the encoder's closing bits: cuts start at two.)
TEST(Lzari, CutStreamsReadPastTheirEnd)
{
    const bytes inputs[] = {{'a', 'b', 'c'}, bytes(100, ' '), card_test::text_block(20000), random_block(5000, 1),
                            bytes(140292, 0), random_block(70000, 2)};
    for (const bytes& in : inputs) {
        const bytes stream = encode(in);
        const auto length = static_cast<uint32_t>(in.size());
        decode(stream, length);
        // lzari_decode_overrun reports how far the last decode read past the stream's end, and for
        // a whole stream that must be at most LZARI_LOOKAHEAD_BYTES.
        EXPECT_LE(lzari_decode_overrun(), LZARI_LOOKAHEAD_BYTES) << in.size() << " bytes in " << stream.size();
        // Cuts of 2 to 5 bytes are skipped when the stream is too short, so the 4-byte stream for
        // "abc" is cut by 2 and 3 only.
        for (size_t cut = 2; cut < 6 && cut < stream.size(); ++cut) {
            decode(bytes(stream.begin(), stream.end() - static_cast<ptrdiff_t>(cut)), length);
            EXPECT_GT(lzari_decode_overrun(), LZARI_LOOKAHEAD_BYTES) << in.size() << " bytes less " << cut;
        }
    }
}

} // namespace
