/*
 * Serves CD file requests over SIF RPC and a read-only "cdfs:" device, both working over a host
 * folder whose path is copied from cdvd_host when the module starts. Every lookup goes through
 * resolve, which walks the path one part at a time, reads each host folder with read_folder and
 * matches names case-insensitively. start_listing builds a whole listing of packed 144-byte
 * entries into cdvd_server_state.listing, and next_chunk hands it out while advancing next, so
 * function 2 must come before function 3. Open device files map small integer handles to host
 * descriptors in cdvd_server_state.files, and freed slots are reused.
 */
#include "platform/cdvd_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/fileio.h"
#include "platform/sif.h"

namespace fs = std::filesystem;

namespace {

std::string cd_root_from_environment()
{
    // An unset variable and an empty one both fall back to "cd", a path relative to the working
    // directory.
    const char* v = std::getenv("ZEVO_CDFS_ROOT");
    return v != nullptr && *v != 0 ? v : "cd";
}

}  // namespace

// Built during static initialization, so the environment is read once when the program starts;
// cdvd_server_start copies root, so a later change to cdvd_host.root takes effect only at the next
// start.
cdvd_host_t cdvd_host{cd_root_from_environment()};
cdvd_server_state_t cdvd_server_state;

namespace {

// Request layout: the path fills bytes 0-1023 and the filter bytes 1024-1151. Replies put their
// entries from byte 1024, over the filter field.
constexpr size_t path_field = 1024;
constexpr size_t filter_offset = 1024;
constexpr size_t filter_field = 128;
constexpr uint8_t folder_flag = 0x02;

// Only ASCII letters fold, so names with other bytes, such as UTF-8, match only byte for byte.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return upper(x) == upper(y);
           });
}

// Compares two name parts as a CD directory does: upper case, the shorter one
// padded with spaces.
int compare_padded(std::string_view a, std::string_view b)
{
    // Example: "AB" against "ABC" compares the padding ' ' (0x20) with 'C' and gives -1, while
    // "AB" against "ab " gives 0.
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const auto x = static_cast<uint8_t>(i < a.size() ? upper(a[i]) : ' ');
        const auto y = static_cast<uint8_t>(i < b.size() ? upper(b[i]) : ' ');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// A host folder entry as read_folder reports it; size stays 0 for folders.
struct host_entry {
    std::string name;
    bool folder;
    uint64_t size;
};

// A CD directory's order: the name, then the extension (a folder has none);
// names that differ only in case (a host folder may hold both) by their bytes.
bool cd_order(const host_entry& a, const host_entry& b)
{
    // A folder's whole name is its name part, so a folder "A.B" has no extension, and a file
    // without a dot has an empty one.
    auto split = [](const host_entry& e) -> std::pair<std::string_view, std::string_view> {
        const std::string_view n = e.name;
        const size_t dot = e.folder ? std::string_view::npos : n.rfind('.');
        if (dot == std::string_view::npos)
            return {n, {}};
        return {n.substr(0, dot), n.substr(dot + 1)};
    };
    const auto [an, ae] = split(a);
    const auto [bn, be] = split(b);
    if (const int c = compare_padded(an, bn))
        return c < 0;
    if (const int c = compare_padded(ae, be))
        return c < 0;
    // Host names such as "DATA" and "Data" compare equal above; the byte order breaks the tie, so
    // std::sort gets a strict order and every host lists them the same way.
    return a.name < b.name;
}

// The entries of a host folder in CD order; false when it cannot be read.
bool read_folder(const fs::path& folder, std::vector<host_entry>& out)
{
    // Errors come back through error_code, so an unreadable folder gives false instead of
    // throwing.
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    out.clear();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return false;
        std::string name = it->path().filename().string();
        std::error_code sec;
        const fs::file_status st = it->status(sec);  // follows links
        if (sec)
            continue;
        // Broken links and entries whose status cannot be read are skipped, and so is anything
        // that is neither a folder nor a regular file.
        if (fs::is_directory(st))
            out.push_back({std::move(name), true, 0});
        else if (fs::is_regular_file(st))
            out.push_back({std::move(name), false, static_cast<uint64_t>(it->file_size(sec))});
    }
    std::sort(out.begin(), out.end(), cd_order);
    return true;
}

// Resolves a CD path (split by fio_path_parts) to its host entry, matching
// each part case-insensitively (an exact match first).  False when a part is
// missing, ".." or below a file.
bool resolve(std::string_view cd_path, fs::path& host, host_entry& entry)
{
    // The walk starts at the root, which counts as a folder, so a path that yields no parts
    // resolves to the root with an empty name.
    host = cdvd_server_state.root;
    entry = {"", true, 0};
    std::vector<std::string_view> parts;
    std::vector<host_entry> entries;
    if (!fio_path_parts(cd_path, true, parts))
        return false;
    for (const std::string_view part : parts) {
        // Each part re-reads its folder from the host, so every lookup sees the current contents;
        // a file in the middle of the path ends the walk with false.
        if (!entry.folder || !read_folder(host, entries))
            return false;
        // An exact match ends the search at once, and the first case-insensitive match in CD order
        // is kept only until then. Example: part "Data" among "DATA" and "Data" finds "DATA"
        // first, then "Data".
        const host_entry* found = nullptr;
        for (const auto& e : entries) {
            if (e.name == part) {
                found = &e;
                break;
            }
            if (found == nullptr && same_ignoring_case(e.name, part))
                found = &e;
        }
        if (found == nullptr)
            return false;
        entry = *found;
        // The host's own spelling is appended, so host names the real file even when the request's
        // case differs.
        host /= entry.name;
    }
    return true;
}

// Writes little-endian whatever the host's byte order.
void put_word(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t get_word(const uint8_t* p)
{
    // The top byte is widened before the shift so that bit 31 never shifts into a signed int.
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Value-initialization leaves bytes 0-3, 9-11 and the name's tail zero. At most 131 name bytes are
// copied, so the name always ends with a zero. A size above UINT32_MAX reads as UINT32_MAX.
cdvd_entry_bytes entry_bytes(const host_entry& e)
{
    cdvd_entry_bytes b{};
    put_word(b.bytes + 4, static_cast<uint32_t>(std::min<uint64_t>(e.size, UINT32_MAX)));
    b.bytes[8] = e.folder ? folder_flag : 0;
    std::memcpy(b.bytes + 12, e.name.data(), std::min<size_t>(e.name.size(), cdvd_entry_name_size - 1));
    return b;
}

// A zero-terminated text inside [p, p + field), or false.
bool text_in_field(const uint8_t* p, size_t field, std::string_view& out)
{
    // Text with no zero byte inside the field is rejected instead of being read past the field.
    const void* zero = std::memchr(p, 0, field);
    if (zero == nullptr)
        return false;
    out = std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(static_cast<const uint8_t*>(zero) - p));
    return true;
}

// The extensions of a filter such as ".smd, .bin", each with its dot.
std::vector<std::string> parse_filter(std::string_view text)
{
    // Example: " smd , .bin,," yields ".smd" and ".bin": spaces are trimmed, empty tokens are
    // skipped and a missing dot is added.
    std::vector<std::string> out;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view token = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        while (!token.empty() && token.front() == ' ')
            token.remove_prefix(1);
        while (!token.empty() && token.back() == ' ')
            token.remove_suffix(1);
        if (token.empty())
            continue;
        out.push_back(token.front() == '.' ? std::string(token) : "." + std::string(token));
    }
    return out;
}

bool matches(const std::string& name, const std::vector<std::string>& extensions)
{
    // With no filter every file passes.
    if (extensions.empty())
        return true;
    for (const auto& ext : extensions)
        if (name.size() >= ext.size() && same_ignoring_case(std::string_view(name).substr(name.size() - ext.size()), ext))
            return true;
    return false;
}

// Counts and logs each refusal, and returns -1 so that callers can pass it on as the reply word.
int32_t refuse(int function, const char* why)
{
    ++cdvd_server_state.refused;
    std::fprintf(stderr, "cdvd: request %d refused: %s\n", function, why);
    return -1;
}

int32_t find(uint8_t* buffer)
{
    std::string_view path;
    // The entry area is zeroed before anything else, so a not-found or refused reply carries no
    // stale bytes from an earlier request.
    std::memset(buffer + path_field, 0, cdvd_entry_size);
    if (!text_in_field(buffer, path_field, path))
        return refuse(1, "path without terminator");
    fs::path host;
    host_entry e;
    // A name too long for the 132-byte field answers not found, matching its absence from
    // listings.
    if (!resolve(path, host, e) || e.name.size() >= cdvd_entry_name_size)
        return 0;
    const cdvd_entry_bytes b = entry_bytes(e);
    std::memcpy(buffer + path_field, b.bytes, cdvd_entry_size);
    return 1;
}

int32_t start_listing(uint8_t* buffer)
{
    auto& s = cdvd_server_state;
    s.listing.clear();
    s.next = 0;
    // The second form starts with a mode word, which no path's first byte can be.
    const size_t path_at = static_cast<uint32_t>(get_word(buffer)) < 32 ? 4 : 0;
    std::string_view path, filter;
    if (!text_in_field(buffer + path_at, path_field - path_at, path))
        return refuse(2, "path without terminator");
    // A zero word at byte 1024 leaves filter empty, so parse_filter returns nothing and every file
    // matches.
    if (get_word(buffer + filter_offset) != 0 &&
        !text_in_field(buffer + filter_offset, filter_field, filter))
        return refuse(2, "filter without terminator");
    fs::path host;
    host_entry folder;
    std::vector<host_entry> entries;
    // A path naming a file, or a folder that cannot be read, answers -1 just as a missing one
    // does; the previous listing was already dropped above.
    if (!resolve(path, host, folder) || !folder.folder || !read_folder(host, entries))
        return -1;
    const std::vector<std::string> extensions = parse_filter(filter);
    for (const auto& e : entries)
        if (e.name.size() < cdvd_entry_name_size && (e.folder || matches(e.name, extensions)))
            s.listing.push_back(entry_bytes(e));
    // The count is capped at INT32_MAX so that the reply word stays non-negative.
    return static_cast<int32_t>(std::min<size_t>(s.listing.size(), INT32_MAX));
}

int32_t next_chunk(uint8_t* buffer)
{
    auto& s = cdvd_server_state;
    // A negative or over-large count is clamped to 0-128, as many entries as the buffer holds
    // after byte 1024.
    const int32_t wanted = std::clamp<int32_t>(get_word(buffer), 0, cdvd_chunk_entries);
    // next never passes the listing's size, so the subtraction cannot wrap; once the listing is
    // used up, each call returns 0.
    const size_t k = std::min<size_t>(static_cast<size_t>(wanted), s.listing.size() - s.next);
    for (size_t i = 0; i < k; ++i)
        std::memcpy(buffer + 1024 + i * cdvd_entry_size, s.listing[s.next + i].bytes, cdvd_entry_size);
    s.next += k;
    return static_cast<int32_t>(k);
}

void* serve(int function, void* buffer, int size)
{
    auto* b = static_cast<uint8_t*>(buffer);
    // What the request did not send reads as zeros.
    if (size >= 0 && static_cast<size_t>(size) < path_field + filter_field)
        std::memset(b + size, 0, path_field + filter_field - static_cast<size_t>(size));
    // Functions 4-6 keep this 0 as their answer.
    int32_t result = 0;
    switch (function) {
    case 1: result = find(b); break;
    case 2: result = start_listing(b); break;
    case 3: result = next_chunk(b); break;
    case 4:
    case 5:
    case 6: break;
    default: result = refuse(function, "no such function"); break;
    }
    // The result overwrites bytes 0-3 of the request path after the handler is done with it; the
    // entries from find and next_chunk stay at byte 1024.
    put_word(b, static_cast<uint32_t>(result));
    return buffer;
}

// ---- The device "cdfs:" ----

int* open_file(int handle)
{
    auto& f = cdvd_server_state.files;
    // A handle is valid only inside the table and only where the slot does not hold -1.
    return handle >= 0 && static_cast<size_t>(handle) < f.size() && f[handle] >= 0 ? &f[handle] : nullptr;
}

int cdfs_open(void*, const char* name, int mode)
{
    // Any write access, or a create, truncate or append flag, is refused as on read-only media.
    if ((mode & FIO_O_RDWR) != FIO_O_RDONLY || (mode & (FIO_O_CREAT | FIO_O_TRUNC | FIO_O_APPEND)))
        return -EROFS;
    fs::path host;
    host_entry e;
    if (!resolve(name, host, e))
        return -ENOENT;
    if (e.folder)
        return -EISDIR;
    // Opens the resolved host path, so the host's spelling is used. O_CLOEXEC keeps the descriptor
    // out of child processes.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    auto& files = cdvd_server_state.files;
    // The lowest free slot is reused before the table grows. Example: with handles 0 and 1 open
    // and 0 then closed, the next open returns 0.
    auto slot = std::find(files.begin(), files.end(), -1);
    if (slot == files.end())
        slot = files.insert(files.end(), -1);
    *slot = fd;
    return static_cast<int>(slot - files.begin());
}

int cdfs_close(void*, int handle)
{
    int* fd = open_file(handle);
    if (fd == nullptr)
        return -EBADF;
    ::close(*fd);
    *fd = -1;
    return 0;
}

int cdfs_read(void*, int handle, void* buffer, int size)
{
    int* fd = open_file(handle);
    if (fd == nullptr)
        return -EBADF;
    // Returns the bytes read, 0 at end of file, or a negated errno.
    const ssize_t n = ::read(*fd, buffer, static_cast<size_t>(size));
    return n < 0 ? -errno : static_cast<int>(n);
}

int cdfs_write(void*, int, const void*, int) { return -EROFS; }

int cdfs_lseek(void*, int handle, int offset, int whence)
{
    int* fd = open_file(handle);
    if (fd == nullptr)
        return -EBADF;
    // Maps the device's whence values 0, 1 and 2 to the host's SEEK_SET, SEEK_CUR and SEEK_END.
    static constexpr int host_whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t at = ::lseek(*fd, offset, host_whence[whence]);
    if (at < 0)
        return -errno;
    // A position beyond INT_MAX cannot fit the int result, so it answers -EOVERFLOW.
    return at > INT_MAX ? -EOVERFLOW : static_cast<int>(at);
}

int cdfs_mkdir(void*, const char*) { return -EROFS; }

// Registered by address, so it has static storage and stays valid for as long as the device is
// registered.
constexpr fio_driver cdfs_driver{cdfs_open, cdfs_close, cdfs_read, cdfs_write, cdfs_lseek, cdfs_mkdir};

// Closes every open host descriptor and empties the table, so every earlier handle becomes
// invalid.
void close_files()
{
    for (int& fd : cdvd_server_state.files)
        if (fd >= 0)
            ::close(fd);
    cdvd_server_state.files.clear();
}

}  // namespace

int cdvd_server_start()
{
    auto& s = cdvd_server_state;
    // Files left open by an earlier start are closed before the rest of the state is reset.
    close_files();
    s.root = cdvd_host.root;
    s.listing.clear();
    s.next = 0;
    s.refused = 0;
    // The device is registered before the server. If the server then fails to register, the device
    // stays registered and the result of sif_register_server is returned.
    if (const int r = fio_register_driver("cdfs", &cdfs_driver, nullptr); r < 0)
        return r;
    return sif_register_server(cdvd_server_id, serve, s.buffer, sizeof s.buffer);
}

void cdvd_server_stop()
{
    sif_remove_server(cdvd_server_id);
    fio_remove_device("cdfs");
    // The root and the listing stay as they are; the next cdvd_server_start resets them.
    close_files();
}
