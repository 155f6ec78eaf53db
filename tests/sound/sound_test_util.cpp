/*
 * Writes and reads the plain 16-bit PCM WAV layout whose 44-byte header has the data chunk at byte
 * 36, splits one side out of interleaved stereo, and estimates pitch from mean crossings.
 * write_wav builds the whole file in memory with the little-endian put and writes it in one go.
 * read_wav loads the whole file, checks header fields at their fixed offsets and decodes samples
 * with get, so it accepts what write_wav writes and rejects other layouts.
 */
#include "sound_test_util.h"

#include <cstdio>

namespace sound_test {

namespace {

// Appends the low byte first, so put(b, 0x1234, 2) adds 0x34 then 0x12.
void put(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads from the highest byte down, so p[0] lands in the lowest eight bits.
uint32_t get(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

}  // namespace

bool write_wav(const std::string& path, const std::vector<int16_t>& interleaved)
{
    std::vector<uint8_t> b;
    // Two bytes per sample; the RIFF size 36 + data covers everything after the first 8 bytes.
    const uint32_t data = static_cast<uint32_t>(interleaved.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put(b, 36 + data, 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(b, 16, 4);
    put(b, 1, 2);
    put(b, 2, 2);
    put(b, 48000, 4);
    // Bytes per second and per frame: 2 channels x 2 bytes = 4, so 48000 x 4.
    put(b, 48000 * 4, 4);
    put(b, 4, 2);
    put(b, 16, 2);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put(b, data, 4);
    for (int16_t s : interleaved)
        put(b, static_cast<uint16_t>(s), 2);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose is checked too, because buffered write errors can surface only on close.
    return std::fclose(f) == 0 && ok;
}

bool read_wav(const std::string& path, std::vector<int16_t>& interleaved, uint32_t* rate, uint32_t* channels)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::vector<uint8_t> b;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
    // Only format 1 at 16 bits with the data chunk at byte 36 is accepted, and shorter files are
    // refused before any offset is read.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" || get(&b[20], 2) != 1 ||
        get(&b[34], 2) != 16 || std::string(b.begin() + 36, b.begin() + 40) != "data")
        return false;
    if (rate)
        *rate = get(&b[24], 4);
    if (channels)
        *channels = get(&b[22], 2);
    const uint32_t data = get(&b[40], 4);
    // A data size running past the file is refused; an odd trailing byte is dropped by the loop
    // below.
    if (44 + static_cast<size_t>(data) > b.size())
        return false;
    interleaved.clear();
    for (uint32_t i = 0; i + 1 < data; i += 2)
        interleaved.push_back(static_cast<int16_t>(get(&b[44 + i], 2)));
    return true;
}

std::vector<int16_t> side(const std::vector<int16_t>& interleaved, int which, size_t first, size_t last)
{
    std::vector<int16_t> s;
    for (size_t i = first; 2 * i + 1 < interleaved.size() && i < last; ++i)
        s.push_back(interleaved[2 * i + which]);
    return s;
}

double measured_frequency(const std::vector<int16_t>& samples, double rate)
{
    if (samples.size() < 2)
        return 0;
    double mean = 0;
    for (int16_t s : samples)
        mean += s;
    mean /= static_cast<double>(samples.size());
    // Rising crossings of the mean; the span from the first to the last gives the period.
    long first = -1, last = -1, count = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < mean && samples[i] >= mean) {
            if (first < 0)
                first = static_cast<long>(i);
            last = static_cast<long>(i);
            ++count;
        }
    }
    if (count < 2)
        return 0;
    // Example: 11 rising crossings spanning 1090 samples at 48000 Hz give 10 x 48000 / 1090 =
    // 440.4 Hz.
    return static_cast<double>(count - 1) * rate / static_cast<double>(last - first);
}

}  // namespace sound_test
