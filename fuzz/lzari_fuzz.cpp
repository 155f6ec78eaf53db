// LZARI streams: any stream decodes into exactly its room, and whatever is
// encoded decodes back to itself.  Input: a mode byte (even: decode the rest
// as a stream; odd: encode the rest and decode it again), then the bytes.
//
// Decoding costs in proportion to the bytes written, and past its end a
// stream reads as ones: a stream decodes into 32 bytes a byte of it and a
// ring's worth more, at most a snapshot.  That is a whole snapshot from
// 4.3 KB of stream on (the sparsest one packs to 8 KB), and always a run
// past the stream's end.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/snapshot.h"
#include "frontend/lzari.h"
#include "fuzz/harness.h"

namespace fuzz {

std::vector<bytes> seeds()
{
    std::vector<bytes> out;
    for (const auto& p : files_in(testdata() / "lzari", {""})) {
        bytes b = read_file(p);
        // The snapshot-sized files take a tenth of a second each under the
        // sanitizers: the smaller ones pass the ring's wrap all the same.
        if (b.size() > 0x10000)
            continue;
        b.insert(b.begin(), uint8_t(p.extension() == ".lzari" ? 0 : 1));
        out.push_back(std::move(b));
    }
    out.push_back({1, 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'});
    return out;
}

void start() {}

void run(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const uint8_t* in = data + 1;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(size - 1, SNAPSHOT_SIZE));
    static bytes room(SNAPSHOT_SIZE + 64), back(SNAPSHOT_SIZE);
    if ((data[0] & 1) == 0) {
        // The room ends where the buffer does, so that a write past it is caught.
        const uint32_t out = std::min<uint32_t>(SNAPSHOT_SIZE, 32 * n + 4096);
        lzari_reset(in, n, back.data() + SNAPSHOT_SIZE - out, out);
        lzari_decode(out);
        return;
    }
    lzari_reset(in, n, room.data(), static_cast<uint32_t>(room.size()));
    const int32_t packed = lzari_encode(n);
    if (packed < 0)
        return;
    lzari_reset(room.data(), static_cast<uint32_t>(packed), back.data(), n);
    lzari_decode(n);
    if (std::memcmp(back.data(), in, n) != 0)
        std::abort(); // the round trip lost bytes
}

} // namespace fuzz
