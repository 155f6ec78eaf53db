// The memory-card client on the host folder of "mc0:".
#include "platform/memcard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/fileio.h"
#include "platform/trace.h"

namespace {

// Set by mcInit and never cleared in this file; until then card_ready answers MC_NOT_BOUND to
// every call.
struct memcard_state_t {
    bool bound = false;
} memcard_state;

constexpr char card_device[] = "mc0";

// MC_NOT_BOUND, MC_NO_CARD, or 0 when the card can be used.
int card_ready(int port, int slot)
{
    if (!memcard_state.bound)
        return MC_NOT_BOUND;
    fio_medium medium;
    // Only port 0, slot 0 can hold a card; a failing medium query and an absent medium both give
    // MC_NO_CARD.
    if (port != 0 || slot != 0 || fio_get_medium(card_device, medium) < 0 || !medium.present)
        return MC_NO_CARD;
    return 0;
}

// Glob match by recursion: '*' tries every suffix of name, from skipping nothing up to skipping
// all of it, so "*.sav" against "a.sav" succeeds at skip 1; '?' takes exactly one character, and
// an empty pattern matches only an empty name.
bool matches(std::string_view pattern, std::string_view name)
{
    if (pattern.empty())
        return name.empty();
    if (pattern[0] == '*')
        for (size_t skip = 0; skip <= name.size(); ++skip)
            if (matches(pattern.substr(1), name.substr(skip)))
                return true;
    if (pattern[0] == '*' || name.empty())
        return false;
    return (pattern[0] == '?' || pattern[0] == name[0]) && matches(pattern.substr(1), name.substr(1));
}

// The host path of a card path ("/zevo/x" or "zevo/x"); empty when it would
// leave the card.
std::string host_path(std::string_view card_path)
{
    std::string out;
    // The card path gets the "mc0:" prefix so the file layer resolves it; any failure there
    // becomes an empty string, which callers treat as no access.
    if (fio_host_path((std::string(card_device) + ":" + std::string(card_path)).c_str(), out) < 0)
        return {};
    return out;
}

// tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900; the first byte stays 0.
mc_time card_time(time_t t)
{
    struct tm local {};
    localtime_r(&t, &local);
    return {0,
            static_cast<uint8_t>(local.tm_sec),
            static_cast<uint8_t>(local.tm_min),
            static_cast<uint8_t>(local.tm_hour),
            static_cast<uint8_t>(local.tm_mday),
            static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint16_t>(local.tm_year + 1900)};
}

mc_dir_entry make_entry(const std::string& host, const std::string& name)
{
    mc_dir_entry e{};
    struct stat st {};
    // Folders report size 0 and a file past 4 GB is clamped to UINT32_MAX; if stat fails the entry
    // keeps zero times, size and attributes but still gets its name.
    if (::stat(host.c_str(), &st) == 0) {
        e.created = card_time(st.st_ctime);
        e.modified = card_time(st.st_mtime);
        e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX));
        e.attributes = S_ISDIR(st.st_mode) ? MC_ATTR_FOLDER : MC_ATTR_FILE;
    }
    std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
    return e;
}

} // namespace

int mcInit(int type)
{
    platform_trace("mcInit", type);
    memcard_state.bound = true;
    return 0;
}

int mcGetInfo(int port, int slot, int* type, int* free, int* format)
{
    if (const int r = card_ready(port, slot); r < 0)
        return r;
    fio_medium medium;
    fio_get_medium(card_device, medium);
    const uint64_t used = fio_device_usage(card_device);
    if (type)
        *type = 2;
    if (free)
        *free = static_cast<int>((medium.capacity - std::min(used, medium.capacity)) / 1024);
    if (format)
        *format = 1;
    return 0;
}

int mcGetDir(int port, int slot, const char* name, unsigned mode, int max_entries, mc_dir_entry* table)
{
    if (const int r = card_ready(port, slot); r < 0)
        return r;
    if (name == nullptr || mode != 0 || max_entries < 0 || (table == nullptr && max_entries > 0))
        return -EINVAL;
    const std::string_view path(name);
    const size_t slash = path.rfind('/');
    // With no slash the whole name is the pattern in the card's root; "/zevo" splits into an empty
    // folder and the pattern "zevo", so the root is searched for that one name.
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    const std::string_view pattern = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string host = host_path(folder);
    std::error_code ec;
    if (host.empty() || !std::filesystem::is_directory(host, ec))
        return MC_NOT_FOUND;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(host, ec)) {
        const std::string n = entry.path().filename().string();
        // Names of 32 characters or more are skipped, since they would not fit the entry's name
        // field with its terminator.
        if (n.size() < sizeof mc_dir_entry::name && matches(pattern, n))
            names.push_back(n);
    }
    if (ec)
        return MC_NOT_FOUND;
    std::sort(names.begin(), names.end());
    // Sorting comes before the cut, so max_entries keeps the alphabetically first names;
    // max_entries 0 returns 0 without touching table.
    const int count = std::min(static_cast<int>(names.size()), max_entries);
    for (int i = 0; i < count; ++i)
        table[i] = make_entry(host + "/" + names[i], names[i]);
    return count;
}

int mcDelete(int port, int slot, const char* name)
{
    if (const int r = card_ready(port, slot); r < 0)
        return r;
    if (name == nullptr)
        return -EINVAL;
    const std::string host = host_path(name);
    // Deleting the card's root folder itself is refused like a path outside the card.
    if (host.empty() || host == fio_device_root(card_device))
        return -EACCES;
    if (::remove(host.c_str()) != 0)
        return errno == ENOENT ? MC_NOT_FOUND : -errno;
    fio_sync_folder(host.substr(0, host.rfind('/')));
    return 0;
}
