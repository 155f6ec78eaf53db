// Small helpers shared by the card tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace card_test {

// A file that cannot be opened reads as an empty vector, because the unopened stream ends at once.
// Comparing the result against an expected vector therefore also covers a missing file.
inline std::vector<uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Words from a small vocabulary: compressible like text.
inline std::vector<uint8_t> text_block(size_t n)
{
    static const char* const words[] = {"the ", "card ", "holds ", "saved ", "states ", "and ", "options ", "\n"};
    std::vector<uint8_t> out;
    uint32_t x = 12345;
    while (out.size() < n) {
        // The seed and the update are fixed, so every call with the same n gives the same block.
        // Bits 16 to 18 of x pick the word, and the last word is cut short so the block is exactly
        // n bytes.
        x = x * 1103515245 + 12345;
        for (const char* w = words[(x >> 16) % 8]; *w && out.size() < n; ++w)
            out.push_back(static_cast<uint8_t>(*w));
    }
    return out;
}

} // namespace card_test
