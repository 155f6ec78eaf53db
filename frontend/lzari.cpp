// LZARI coder: LZSS match finder and adaptive arithmetic coder.
#include "frontend/lzari.h"

#include <algorithm>
#include <cstring>

namespace {

// A power of two: every `& (N - 1)` below wraps a ring index this way, e.g. (5 - 4090) & 4095 =
// 11.
constexpr int N = 4096;          // ring size
constexpr int F = 60;            // look-ahead size, the longest match
constexpr int THRESHOLD = 2;     // matches this short are sent as literals
constexpr int NIL = N;           // no node
// A match of length L is sent as character 253 + L: length 3 is 256 and length 60 is 313, the last
// of the 314.
constexpr int N_CHAR = 256 - THRESHOLD + F; // 314 symbols: bytes, then lengths 3-60
constexpr uint32_t M = 15;
// Q1..Q4 are 32768, 65536, 98304 and 131072; the coding interval [low, high) stays inside [0, Q4].
constexpr uint32_t Q1 = 1u << M;
constexpr uint32_t Q2 = 2 * Q1;
constexpr uint32_t Q3 = 3 * Q1;
constexpr uint32_t Q4 = 4 * Q1;
// Symbol totals are halved once they reach this value, so a total stays below 2^15. With a range
// of at most Q4 = 2^17, the product range * cum therefore fits in 32 bits.
constexpr int MAX_CUM = Q1 - 1;

// All coder state is in one static object, so lzari_reset can clear the whole of it with a single
// assignment.
struct lzari_state_t {
    const uint8_t* input;
    uint32_t input_length, input_position;
    uint8_t* output;
    uint32_t output_room, output_position;
    bool failed;                 // the output room ran out

    // With the mirror, the tree comparisons can read ring[p + i] for every p < N and i < F without
    // wrapping; the largest index read is N + F - 2.
    uint8_t ring[N + F - 1];     // bytes N .. N + F - 2 mirror 0 .. F - 2
    // Indexed by ring position. N is NIL, and the parent of a tree's top node is its root slot N +
    // 1 + first byte.
    int left[N + 1], parent[N + 1];
    int right[N + 257];          // N + 1 .. N + 256: one tree root per first byte
    int match_position, match_length;

    uint32_t low, high, value;   // value wraps, so a damaged stream stays defined
    // Opposite bits owed after the next settled bit. They come from intervals that straddled the
    // middle (Q1..Q3) and were widened without yet settling a bit.
    int pending;
    // Bits are packed most significant first; the mask marks the next bit's place.
    uint32_t writer_byte, writer_mask;
    uint32_t reader_byte, reader_mask;
    uint32_t reader_overrun;     // bytes the decoder read past its input

    // Symbols are kept in order of falling frequency. sym_to_char and char_to_sym are swapped
    // together so that they stay inverse.
    int char_to_sym[N_CHAR];
    int sym_to_char[N_CHAR + 1];
    int sym_freq[N_CHAR + 1];    // entry 0 is a sentinel 0
    int sym_cum[N_CHAR + 1];     // sym_cum[i] = sum of sym_freq[j], j > i
    int position_cum[N + 1];
} lzari_state;

auto& s = lzari_state;

// The coder's only error: the output room is used up.  The encoder stops
// writing and reports failure; the caller tells the user.
void lzari_error(const char* /*message*/) { s.failed = true; }

// When the room is full, nothing is written and false is returned.
bool lzari_put_byte(uint8_t b)
{
    if (s.output_position >= s.output_room)
        return false;
    s.output[s.output_position++] = b;
    return true;
}

// -1 marks the end of the input.
int lzari_get_byte()
{
    if (s.input_position >= s.input_length)
        return -1;
    return s.input[s.input_position++];
}

// After the first failed write, s.failed stops further writes, but bits are still packed and
// dropped so the encoder can run to its end.
void lzari_put_bit(int bit)
{
    if (bit)
        s.writer_byte |= s.writer_mask;
    s.writer_mask >>= 1;
    if (s.writer_mask == 0) {
        if (!s.failed && !lzari_put_byte(static_cast<uint8_t>(s.writer_byte)))
            lzari_error("Write Error");
        s.writer_byte = 0;
        s.writer_mask = 0x80;
    }
}

// Seven zero bits push out a byte that holds at least one bit. With the mask still at 0x80
// (nothing packed), the mask only reaches 0x01 and nothing is written.
void lzari_flush_bits()
{
    for (int i = 0; i < 7; ++i)
        lzari_put_bit(0);
}

// reader_mask starts at 0, so the first call fetches a byte. A byte fetched past the end is
// 0xFFFFFFFF: every bit reads 1, and each such byte counts once in reader_overrun.
int lzari_get_bit()
{
    s.reader_mask >>= 1;
    if (s.reader_mask == 0) {
        s.reader_byte = static_cast<uint32_t>(lzari_get_byte()); // -1: every bit set
        s.reader_mask = 0x80;
        if (s.reader_byte == ~0u)
            ++s.reader_overrun;
    }
    return (s.reader_byte & s.reader_mask) != 0;
}

void lzari_init_tree()
{
    for (int i = N + 1; i <= N + 256; ++i)
        s.right[i] = NIL;
    // A parent of NIL marks a position that is not in any tree; lzari_delete_node relies on it to
    // do nothing.
    for (int i = 0; i < N; ++i)
        s.parent[i] = NIL;
}

// Adds the string starting at ring[r] to the tree of its first byte. On the way down it records
// the longest match as a distance back from r, preferring the nearer position when two lengths
// tie. A full F-byte match makes r replace p in the tree.
void lzari_insert_node(int r)
{
    // The first step goes from the root slot to its right child, where the tree's top node hangs.
    int cmp = 1;
    const uint8_t* key = &s.ring[r];
    int p = N + 1 + key[0];
    s.right[r] = s.left[r] = NIL;
    s.match_length = 0;
    for (;;) {
        int* child = cmp >= 0 ? &s.right[p] : &s.left[p];
        if (*child == NIL) {
            *child = r;
            s.parent[r] = p;
            return;
        }
        p = *child;
        // Comparison starts at byte 1, because every node in this tree shares key[0].
        int i = 1;
        for (; i < F; ++i)
            if ((cmp = key[i] - s.ring[p + i]) != 0)
                break;
        // Only matches longer than THRESHOLD are recorded; shorter ones are sent as literals.
        if (i > THRESHOLD) {
            const int distance = (r - p) & (N - 1);
            if (i > s.match_length) {
                s.match_position = distance;
                if ((s.match_length = i) >= F)
                    break;
            } else if (i == s.match_length && distance < s.match_position) {
                s.match_position = distance;
            }
        }
    }
    // r holds the same 60 bytes as p: r takes p's place in the tree.
    s.parent[r] = s.parent[p];
    s.left[r] = s.left[p];
    s.right[r] = s.right[p];
    s.parent[s.left[p]] = r;
    s.parent[s.right[p]] = r;
    if (s.right[s.parent[p]] == p)
        s.right[s.parent[p]] = r;
    else
        s.left[s.parent[p]] = r;
    // p is now out of the tree, so a later lzari_delete_node(p) does nothing.
    s.parent[p] = NIL;
}

// Removes p from its tree. A node with two children is replaced by its in-order predecessor, the
// rightmost node of its left subtree.
void lzari_delete_node(int p)
{
    if (s.parent[p] == NIL)
        return;
    int q;
    if (s.right[p] == NIL) {
        q = s.left[p];
    } else if (s.left[p] == NIL) {
        q = s.right[p];
    } else {
        q = s.left[p];
        // If the predecessor is not p's left child itself, it is unhooked first: its left subtree
        // takes its place, and it adopts p's left subtree.
        if (s.right[q] != NIL) {
            do
                q = s.right[q];
            while (s.right[q] != NIL);
            s.right[s.parent[q]] = s.left[q];
            s.parent[s.left[q]] = s.parent[q];
            s.left[q] = s.left[p];
            s.parent[s.left[p]] = q;
        }
        s.right[q] = s.right[p];
        s.parent[s.right[p]] = q;
    }
    s.parent[q] = s.parent[p];
    if (s.right[s.parent[p]] == p)
        s.right[s.parent[p]] = q;
    else
        s.left[s.parent[p]] = q;
    s.parent[p] = NIL;
}

// Character ch starts as symbol ch + 1 with frequency 1, so sym_cum[k] = 314 - k and the total is
// 314. Distance weights fall with distance: position 0 gets 10000 / 201 = 49 and position 4095
// gets 10000 / 4296 = 2.
void lzari_start_model()
{
    s.sym_cum[N_CHAR] = 0;
    for (int sym = N_CHAR; sym >= 1; --sym) {
        const int ch = sym - 1;
        s.char_to_sym[ch] = sym;
        s.sym_to_char[sym] = ch;
        s.sym_freq[sym] = 1;
        s.sym_cum[sym - 1] = s.sym_cum[sym] + 1;
    }
    // This 0 differs from every real frequency (each stays at least 1), so it stops the equal-run
    // search below at symbol 1.
    s.sym_freq[0] = 0;
    s.position_cum[N] = 0;
    for (int i = N; i >= 1; --i)
        s.position_cum[i - 1] = s.position_cum[i] + 10000 / (i + 200);
}

void lzari_update_model(int sym)
{
    // Halving rounds up, so no frequency drops to 0: 1 stays 1, 4 becomes 2 and 5 becomes 3.
    if (s.sym_cum[0] >= MAX_CUM) {
        int c = 0;
        for (int i = N_CHAR; i > 0; --i) {
            s.sym_cum[i] = c;
            c += (s.sym_freq[i] = (s.sym_freq[i] + 1) >> 1);
        }
        s.sym_cum[0] = c;
    }
    // Moves to the lowest symbol of the run of equal frequencies and gives it this character.
    // Incrementing that slot then keeps the frequencies non-increasing.
    int i = sym;
    while (s.sym_freq[i] == s.sym_freq[i - 1])
        --i;
    if (i < sym) {
        const int ch_i = s.sym_to_char[i];
        const int ch_sym = s.sym_to_char[sym];
        s.sym_to_char[i] = ch_sym;
        s.sym_to_char[sym] = ch_i;
        s.char_to_sym[ch_i] = sym;
        s.char_to_sym[ch_sym] = i;
    }
    ++s.sym_freq[i];
    // sym_cum[k] sums the frequencies above k, so one more count at i raises sym_cum[0..i-1].
    while (--i >= 0)
        ++s.sym_cum[i];
}

void lzari_output_bit(int bit)
{
    lzari_put_bit(bit);
    for (; s.pending > 0; --s.pending)
        lzari_put_bit(!bit);
}

// Narrows the interval to [cum[index + 1], cum[index]) of total cum[0] and
// sends the settled bits.
void encode_interval(const int* cum, int index)
{
    // For a character in a fresh model, index sym - 1 = 65 (for 'A') narrows the interval to [248,
    // 249) of 314.
    const uint32_t range = s.high - s.low;
    const uint32_t total = static_cast<uint32_t>(cum[0]);
    s.high = s.low + range * static_cast<uint32_t>(cum[index]) / total;
    s.low = s.low + range * static_cast<uint32_t>(cum[index + 1]) / total;
    for (;;) {
        // Each branch settles or defers one bit and then doubles the interval. The loop stops once
        // the interval straddles Q2 without fitting inside Q1..Q3.
        if (s.high <= Q2) {
            lzari_output_bit(0);
        } else if (s.low >= Q2) {
            lzari_output_bit(1);
            s.low -= Q2;
            s.high -= Q2;
        } else if (s.low >= Q1 && s.high <= Q3) {
            ++s.pending;
            s.low -= Q1;
            s.high -= Q1;
        } else {
            break;
        }
        s.low += s.low;
        s.high += s.high;
    }
}

void lzari_encode_char(int ch)
{
    const int sym = s.char_to_sym[ch];
    encode_interval(s.sym_cum, sym - 1);
    lzari_update_model(sym);
}

void lzari_encode_position(int position) { encode_interval(s.position_cum, position); }

// The extra pending bit plus one bit choosing the quarter pins down a value inside the final
// interval; lzari_flush_bits then writes out the last partial byte.
void lzari_encode_end()
{
    ++s.pending;
    lzari_output_bit(s.low < Q1 ? 0 : 1);
    lzari_flush_bits();
}

// The first index i in [first, last] with cum[i] <= x (cum falls with i).
int search_cum(const int* cum, int first, int last, uint32_t x)
{
    while (first < last) {
        const int k = (first + last) / 2;
        if (static_cast<uint32_t>(cum[k]) > x)
            first = k + 1;
        else
            last = k;
    }
    return first;
}

int lzari_search_symbol(uint32_t x) { return search_cum(s.sym_cum, 1, N_CHAR, x); }

// The search over 1..N minus 1 gives positions 0..N-1. The offset of 1 in decode_interval then
// uses cum[index] and cum[index + 1], as the encoder did.
int lzari_search_position(uint32_t x) { return search_cum(s.position_cum, 1, N, x) - 1; }

// Reads M + 2 = 17 bits, the width of [0, Q4). s.value starts at 0 after lzari_reset.
void lzari_start_decode()
{
    for (uint32_t i = 0; i < M + 2; ++i)
        s.value = 2 * s.value + static_cast<uint32_t>(lzari_get_bit());
}

// Decodes one index of the model `cum` (total cum[0]) found by `search`:
// narrows the interval as the encoder did and reads the bits it settled.
template <int (*search)(uint32_t), int offset>
int decode_interval(const int* cum)
{
    const uint32_t range = s.high - s.low;
    const uint32_t total = static_cast<uint32_t>(cum[0]);
    // Scales the offset of value inside the interval back to the model's total. The search then
    // finds the index whose cum range holds that offset.
    const int index = search(((s.value - s.low + 1) * total - 1) / range);
    s.high = s.low + range * static_cast<uint32_t>(cum[index + offset - 1]) / total;
    s.low = s.low + range * static_cast<uint32_t>(cum[index + offset]) / total;
    for (;;) {
        // Mirrors the encoder's tests. When high <= Q2, none of the branches applies, and the
        // interval is only doubled.
        if (s.low >= Q2) {
            s.value -= Q2;
            s.low -= Q2;
            s.high -= Q2;
        } else if (s.low >= Q1 && s.high <= Q3) {
            s.value -= Q1;
            s.low -= Q1;
            s.high -= Q1;
        } else if (s.high > Q2) {
            break;
        }
        s.low += s.low;
        s.high += s.high;
        s.value = 2 * s.value + static_cast<uint32_t>(lzari_get_bit());
    }
    return index;
}

int lzari_decode_char()
{
    const int sym = decode_interval<lzari_search_symbol, 0>(s.sym_cum);
    const int ch = s.sym_to_char[sym];
    lzari_update_model(sym);
    return ch;
}

int lzari_decode_position() { return decode_interval<lzari_search_position, 1>(s.position_cum); }

} // namespace

void lzari_reset(const uint8_t* input, uint32_t input_length, uint8_t* output, uint32_t output_room)
{
    // Value-initialisation zeroes every table and counter. high = Q4 and writer_mask = 0x80 are
    // the only non-zero starting values.
    s = lzari_state_t{};
    s.input = input;
    s.input_length = input_length;
    s.output = output;
    s.output_room = output_room;
    s.high = Q4;
    s.writer_mask = 0x80;
}

int32_t lzari_encode(uint32_t length)
{
    if (length == 0)
        return -1;
    lzari_start_model();
    lzari_init_tree();
    int src = 0;
    // The first N - F = 4036 ring bytes are spaces, so early strings can match them; lzari_decode
    // fills its ring the same way.
    int r = N - F;
    std::memset(s.ring, ' ', N - F);
    int len = 0;
    for (int c; len < F && (c = lzari_get_byte()) != -1; ++len)
        s.ring[r + len] = static_cast<uint8_t>(c);
    // The F strings just before r are inserted before r itself, so the match recorded last belongs
    // to r.
    for (int i = 1; i <= F; ++i)
        lzari_insert_node(r - i);
    lzari_insert_node(r);
    while (len > 0 && !s.failed) {
        // Near the end, a match may run past the bytes left; it is cut to len.
        if (s.match_length > len)
            s.match_length = len;
        if (s.match_length <= THRESHOLD) {
            s.match_length = 1;
            lzari_encode_char(s.ring[r]);
        } else {
            lzari_encode_char(255 - THRESHOLD + s.match_length);
            // The distance d is sent as d - 1.
            lzari_encode_position(s.match_position - 1);
        }
        const int last = s.match_length;
        int i = 0;
        // Each new byte overwrites the oldest string at src, which trails r by N - F, and the
        // string starting at r joins the tree.
        for (int c; i < last && (c = lzari_get_byte()) != -1; ++i) {
            lzari_delete_node(src);
            s.ring[src] = static_cast<uint8_t>(c);
            if (src < F - 1)
                s.ring[src + N] = static_cast<uint8_t>(c);
            src = (src + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            lzari_insert_node(r);
        }
        // Once the input has ended, the window slides on with no new bytes and len shrinks. Once
        // len reaches 0, nothing more is inserted and the outer loop ends.
        for (; i < last; ++i) {
            lzari_delete_node(src);
            src = (src + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len)
                lzari_insert_node(r);
        }
    }
    lzari_encode_end();
    return s.failed ? -1 : static_cast<int32_t>(s.output_position);
}

// The stream has no end symbol: decoding stops after exactly `length` bytes.
void lzari_decode(uint32_t length)
{
    if (length == 0)
        return;
    lzari_start_decode();
    lzari_start_model();
    std::memset(s.ring, ' ', N - F);
    int r = N - F;
    uint32_t count = 0;
    // lzari_put_byte drops bytes beyond the room, but the ring and count still advance, so the
    // loop still ends at `length`.
    auto put = [&](uint8_t b) {
        lzari_put_byte(b);
        s.ring[r] = b;
        r = (r + 1) & (N - 1);
        ++count;
    };
    while (count < length) {
        const int c = lzari_decode_char();
        if (c < 256) {
            put(static_cast<uint8_t>(c));
            continue;
        }
        // Adding 1 to the decoded position gives the distance back from r, as the encoder measured
        // it.
        const int from = (r - lzari_decode_position() - 1) & (N - 1);
        // c - 253 is the match length: c = 256 gives 3.
        const int n = c - 255 + THRESHOLD;
        // count < length cuts a copy short at the requested end.
        for (int k = 0; k < n && count < length; ++k)
            put(s.ring[(from + k) & (N - 1)]);
    }
}

uint32_t lzari_decode_overrun() { return s.reader_overrun; }
