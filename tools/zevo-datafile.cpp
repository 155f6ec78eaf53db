// Builds and reads Zevo datafiles.
//
//   zevo-datafile pack OUT [--zeros-header=H] [--manifest=M] NAME=FILE...
//       packs the files under the entry names, in the order given; entries
//       named "*.mod" must be 4-channel ProTracker modules ("M.K.").  With
//       --zeros-header, writes a C++ header holding the datafile's count of
//       zero bytes (left untouched when it already says the same); with
//       --manifest, a list of the entries ("NAME<tab>FILE" lines).
//   zevo-datafile list DATAFILE
//       prints each entry's name, size and offset.
//   zevo-datafile extract DATAFILE DIR [NAME...]
//       writes the entries (all, or those named) as files into DIR.
//
// Exit status 0 on success, 1 on any error (the message says which).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tools/datafile_io.h"

namespace {

namespace fs = std::filesystem;

// Fails only when the file cannot be opened or the stream goes bad while reading, so an empty file
// gives an empty vector and true.
bool read_file(const fs::path& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A failed open leaves the stream failed, so the write does nothing and the flush result reports
// false; one check covers open, write and flush.
bool write_file(const fs::path& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

// Returns 1 so that any command can end with `return fail(...)` and hand main its exit status.
int fail(const std::string& message)
{
    std::fprintf(stderr, "zevo-datafile: %s\n", message.c_str());
    return 1;
}

// A 4-channel ProTracker module carries "M.K." after its 31 sample records
// and its song table.
bool is_four_channel_module(const std::vector<uint8_t>& data)
{
    // 1080 is the 20-byte title, 31 sample records of 30 bytes, two bytes and a 128-entry song
    // table: 20 + 930 + 2 + 128 = 1080.
    constexpr size_t tag = 1080;
    // The size test keeps the four-byte read inside the buffer; a file of 1084 bytes or fewer is
    // never taken as a module.
    return data.size() > tag + 4 && std::string_view(reinterpret_cast<const char*>(&data[tag]), 4) == "M.K.";
}

int pack(const std::vector<std::string>& args)
{
    if (args.empty())
        return fail("pack: no output file");
    const fs::path out = args[0];
    fs::path zeros_header, manifest;
    std::string manifest_text;
    std::vector<datafile_item> items;
    // Options and NAME=FILE arguments may come in any order; entries keep the order of the
    // NAME=FILE arguments alone.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.starts_with("--zeros-header=")) {
            // 15 is the length of "--zeros-header=", so the rest is the path; a repeated option
            // keeps the last one.
            zeros_header = a.substr(15);
            continue;
        }
        if (a.starts_with("--manifest=")) {
            // 11 is the length of "--manifest=".
            manifest = a.substr(11);
            continue;
        }
        // The split is at the first '=', so "a.bin=dir/x=y" gives the name "a.bin" and the file
        // "dir/x=y"; an empty name ("=file") is refused.
        const size_t eq = a.find('=');
        if (eq == std::string::npos || eq == 0)
            return fail("pack: \"" + a + "\" is not NAME=FILE");
        datafile_item item{a.substr(0, eq), {}};
        const std::string source = a.substr(eq + 1);
        if (!read_file(source, item.data))
            return fail("cannot read " + source + " for entry " + item.name +
                        (item.name.ends_with(".mod") ? " (the tunes come from Debian packages: run scripts/setup.sh)"
                                                     : ""));
        if (item.name.ends_with(".mod") && !is_four_channel_module(item.data))
            return fail("tune " + source + " for entry " + item.name +
                        " is not a 4-channel ProTracker module (no \"M.K.\" tag)");
        // The manifest gets a line only after its entry has been read and checked, so it lists
        // exactly the entries that are packed.
        manifest_text += item.name + "\t" + source + "\n";
        items.push_back(std::move(item));
    }
    std::vector<uint8_t> file;
    try {
        // Errors that datafile_pack raises as exceptions become an exit status of 1 with their
        // message, before anything is written.
        file = datafile_pack(items);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // The datafile is written before the manifest and the header; a failure stops there and leaves
    // the later files alone.
    if (!write_file(out, file.data(), file.size()))
        return fail("cannot write " + out.string());
    if (!manifest.empty() && !write_file(manifest, manifest_text.data(), manifest_text.size()))
        return fail("cannot write " + manifest.string());
    if (!zeros_header.empty()) {
        const std::string text = "// Made by zevo-datafile from " + out.filename().string() +
                                 ": its count of zero bytes.\n#pragma once\n\n#include <cstdint>\n\n"
                                 "inline constexpr uint32_t datafile_built_zeros = " +
                                 std::to_string(datafile_count_zero_bytes(file)) + ";\n";
        std::vector<uint8_t> old;
        // A header that cannot be read counts as different and is written anew; an identical one
        // is not touched.
        if (!read_file(zeros_header, old) || std::string(old.begin(), old.end()) != text)
            if (!write_file(zeros_header, text.data(), text.size()))
                return fail("cannot write " + zeros_header.string());
    }
    return 0;
}

// Returns 0 with items filled, or the status from fail when the file cannot be read or unpacked.
int open_datafile(const std::string& path, std::vector<datafile_item>& items)
{
    std::vector<uint8_t> file;
    if (!read_file(path, file))
        return fail("cannot read " + path);
    try {
        items = datafile_unpack(file);
    } catch (const std::exception& e) {
        return fail(path + ": " + e.what());
    }
    return 0;
}

int list(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return fail("list: name one datafile");
    std::vector<datafile_item> items;
    if (const int r = open_datafile(args[0], items); r != 0)
        return r;
    // Each line is the entry's size, right-aligned in eight columns, then its name.
    for (const auto& item : items)
        std::printf("%8zu  %s\n", item.data.size(), item.name.c_str());
    std::printf("%zu entries\n", items.size());
    return 0;
}

int extract(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return fail("extract: name a datafile and a folder");
    std::vector<datafile_item> items;
    if (const int r = open_datafile(args[0], items); r != 0)
        return r;
    const fs::path dir = args[1];
    // The names after the folder; none means every entry.
    const std::vector<std::string> wanted(args.begin() + 2, args.end());
    // Every named entry is checked before the folder is made or any file written, so one unknown
    // name leaves nothing behind.
    for (const auto& name : wanted) {
        bool found = false;
        for (const auto& item : items)
            found = found || item.name == name;
        if (!found)
            return fail("no entry " + name + " in " + args[0]);
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& item : items) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), item.name) == wanted.end())
            continue;
        // Entry names come from the file: only plain names become files.
        if (item.name.find_first_of("/\\") != std::string::npos || item.name == "." || item.name == "..")
            return fail("entry name \"" + item.name + "\" is not a plain file name");
        // write_file truncates, so when two entries share a name the later one's data is what
        // remains on disk.
        if (!write_file(dir / item.name, item.data.data(), item.data.size()))
            return fail("cannot write " + (dir / item.name).string());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The command word comes first and is dropped before dispatch, so each command sees only its
    // own arguments.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::printf("usage: zevo-datafile pack OUT [--zeros-header=H] [--manifest=M] NAME=FILE...\n"
                    "       zevo-datafile list DATAFILE\n"
                    "       zevo-datafile extract DATAFILE DIR [NAME...]\n");
        // No arguments at all is an error (1); asking for help is not (0).
        return args.empty() ? 1 : 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "pack")
        return pack(rest);
    if (args[0] == "list")
        return list(rest);
    if (args[0] == "extract")
        return extract(rest);
    return fail("unknown command " + args[0]);
}
