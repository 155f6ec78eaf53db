// The memory-card browser: the card's directory entries of the save folder
// and the head of every file they list, read into the browser's list, then
// drawn page by page.
//
// Input: files, each a name-length byte (the name's bytes follow, at most 40
// of them, '/' and zero bytes read as '_'), a 2-byte little-endian size and
// that many bytes of content (fewer when the input ends).
#include <algorithm>
#include <string>

#include "frontend/menus.h"
#include "fuzz/card_host.h"

namespace fuzz {

namespace {

void put_file(bytes& out, const std::string& name, const bytes& content)
{
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<uint8_t>(content.size()));
    out.push_back(static_cast<uint8_t>(content.size() >> 8));
    out.insert(out.end(), content.begin(), content.end());
}

// A save file with its game name at its place (2 in a state, 0 in SRAM).
bytes save_file(bool state, const std::string& game, size_t size)
{
    bytes b(size);
    std::copy_n(game.begin(), std::min(game.size(), size - (state ? 2 : 0)), b.begin() + (state ? 2 : 0));
    return b;
}

} // namespace

std::vector<bytes> seeds()
{
    bytes listing;
    put_file(listing, "100.zvr", save_file(false, "DRAGON'S CASTLE", 64 + 512));
    put_file(listing, "100.zvs", save_file(true, "DRAGON'S CASTLE", 3000));
    put_file(listing, "7.zvs", save_file(true, "SHORT", 40));
    put_file(listing, "9.zvs", bytes(80, 'A'));
    put_file(listing, "options.cfg", bytes(16));
    bytes many;
    for (int i = 0; i < 12; ++i)
        put_file(many, std::to_string(10 + i) + ".zvs", save_file(true, "GAME " + std::to_string(i), 100));
    return {listing, many};
}

void start()
{
    start_console();
    start_card();
}

void run(const uint8_t* data, size_t size)
{
    const std::filesystem::path folder = card_folder() / "zevo";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    for (size_t at = 0; at < size;) {
        const size_t name_size = std::min<size_t>(data[at++], 40);
        if (at + name_size + 2 > size)
            break;
        std::string name(reinterpret_cast<const char*>(data + at), name_size);
        std::replace(name.begin(), name.end(), '/', '_');
        std::replace(name.begin(), name.end(), '\0', '_');
        at += name_size;
        const size_t n = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        at += 2;
        if (!name.empty() && name != "." && name != "..")
            write_file(folder / name, data + at, n);
        at += n;
    }
    if (ui_card_read_list() < 0)
        return;
    ui_card_browser_state_t& s = ui_card_browser_state;
    ui_card_draw_frame();
    for (s.cursor.first = 0; s.cursor.first < s.count; s.cursor.first += 8)
        ui_card_draw_rows();
}

} // namespace fuzz
