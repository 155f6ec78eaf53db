// Building and reading datafiles (the layout is in iop/vkdata/vkdata_format.h),
// for the packer tool and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "iop/vkdata/vkdata_format.h"

struct datafile_item {
    std::string name;
    std::vector<uint8_t> data;
    bool operator==(const datafile_item&) const = default;
};

namespace datafile_io_detail {

inline void put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t get32(const std::vector<uint8_t>& in, size_t at)
{
    return in[at] | in[at + 1] << 8 | in[at + 2] << 16 | uint32_t{in[at + 3]} << 24;
}

}  // namespace datafile_io_detail

// A name the datafile can hold: 1 to vkdata_max_name bytes, none of which
// would be stored as zero.
inline bool datafile_name_valid(const std::string& name)
{
    if (name.empty() || name.size() > vkdata_max_name)
        return false;
    for (const char c : name)
        if (static_cast<uint8_t>(static_cast<uint8_t>(c) + vkdata_name_constant) == 0 || c == 0)
            return false;
    return true;
}

// The datafile of items, in table order.  Entry data follows the table in
// data_order (indices into items; the table order when empty), so that
// offsets may run in any order.  Throws std::invalid_argument for a name the
// datafile cannot hold, a bad order or a file past 2 GB.
inline std::vector<uint8_t> datafile_pack(const std::vector<datafile_item>& items,
                                          std::vector<size_t> data_order = {})
{
    using datafile_io_detail::put32;
    if (data_order.empty())
        for (size_t i = 0; i < items.size(); ++i)
            data_order.push_back(i);
    std::vector<bool> seen(items.size());
    if (data_order.size() != items.size())
        throw std::invalid_argument("the data order must name every entry once");
    for (const size_t i : data_order) {
        if (i >= items.size() || seen[i])
            throw std::invalid_argument("the data order must name every entry once");
        seen[i] = true;
    }
    const size_t table = vkdata_header_size + vkdata_entry_size * items.size();
    std::vector<uint8_t> out(table);
    std::memcpy(out.data(), vkdata_magic, 4);
    put32(out, offsetof(datafile_header, count), static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& name = items[i].name;
        if (!datafile_name_valid(name))
            throw std::invalid_argument("entry name \"" + name + "\" cannot be stored");
        const size_t at = vkdata_header_size + vkdata_entry_size * i;
        for (size_t k = 0; k <= name.size(); ++k)
            out[at + k] = static_cast<uint8_t>(static_cast<uint8_t>(name.c_str()[k]) + vkdata_name_constant);
    }
    for (const size_t i : data_order) {
        const auto& data = items[i].data;
        if (out.size() + data.size() > 0x7FFFFFFF)
            throw std::invalid_argument("the datafile would pass 2 GB");
        const size_t at = vkdata_header_size + vkdata_entry_size * i;
        put32(out, at + offsetof(datafile_entry, size), static_cast<uint32_t>(data.size()));
        put32(out, at + offsetof(datafile_entry, offset), static_cast<uint32_t>(out.size()));
        uint8_t previous = 0;
        for (size_t k = 0; k < data.size(); ++k) {
            previous = k == 0 ? data[0] : static_cast<uint8_t>(data[k] ^ previous);
            out.push_back(previous);
        }
    }
    // The driver's first read takes 64 bytes.
    if (out.size() < 64)
        out.resize(64);
    return out;
}

// The entries of a datafile, with names and data restored.  Throws
// std::invalid_argument for a file that is no datafile or is cut short.
inline std::vector<datafile_item> datafile_unpack(const std::vector<uint8_t>& file)
{
    using datafile_io_detail::get32;
    if (file.size() < 64 || std::memcmp(file.data(), vkdata_magic, 4) != 0)
        throw std::invalid_argument("not a datafile");
    const auto count = static_cast<int32_t>(get32(file, offsetof(datafile_header, count)));
    if (count < 0 || vkdata_header_size + uint64_t{vkdata_entry_size} * static_cast<uint32_t>(count) > file.size())
        throw std::invalid_argument("the entry table runs past the end of the file");
    std::vector<datafile_item> items(static_cast<size_t>(count));
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t at = vkdata_header_size + vkdata_entry_size * i;
        for (size_t k = 0; k < vkdata_name_field && file[at + k] != 0; ++k)
            items[i].name += static_cast<char>(static_cast<uint8_t>(file[at + k] - vkdata_name_constant));
        if (!items[i].name.empty() && items[i].name.back() == 0)
            items[i].name.pop_back();
        const uint32_t size = get32(file, at + offsetof(datafile_entry, size));
        const uint32_t offset = get32(file, at + offsetof(datafile_entry, offset));
        if (uint64_t{offset} + size > file.size())
            throw std::invalid_argument("entry \"" + items[i].name + "\" runs past the end of the file");
        auto& data = items[i].data;
        data.resize(size);
        for (uint32_t k = 0; k < size; ++k)
            data[k] = k == 0 ? file[offset] : static_cast<uint8_t>(file[offset + k] ^ file[offset + k - 1]);
    }
    return items;
}

inline uint32_t datafile_count_zero_bytes(const std::vector<uint8_t>& file)
{
    uint32_t zeros = 0;
    for (const uint8_t b : file)
        zeros += b == 0;
    return zeros;
}
