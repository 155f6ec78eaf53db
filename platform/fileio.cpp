// File I/O on the console's devices, served from host folders or registered
// drivers.
#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <string>
#include <string_view>

#include "platform/trace.h"

namespace {

constexpr size_t max_devices = 8;
// A descriptor is its slot's index; free_slot starts at 1 and find_file rejects fd <= 0, so
// descriptors are positive and negative results are errors.
constexpr size_t max_files = 32;   // descriptors 1 to 31; 0 is never handed out
constexpr size_t max_device_name = 15;

struct device_entry {
    std::string name;              // empty: free slot
    std::string root;              // host folder, when driver is null
    const fio_driver* driver = nullptr;
    void* context = nullptr;
    bool strip_version = false;    // drop an ISO 9660 ";1" suffix
    // Only folder devices use this; fio_set_medium and fio_get_medium refuse driver devices.
    fio_medium medium;
};

struct file_entry {
    bool used = false;
    const fio_driver* driver = nullptr; // null: host descriptor
    void* context = nullptr;
    int handle = -1;
    // Copied from the medium at open; write_fits checks each host write against it.
    uint64_t capacity = 0;         // of the medium; 0: unlimited
    std::string root;              // the medium's host folder, when it has a capacity
};

struct fio_state_t {
    // The built-in devices are set up once, by ensure_ready, which each entry point that looks up
    // a device calls first.
    bool ready = false;
    std::array<device_entry, max_devices> devices;
    std::array<file_entry, max_files> files;
} fio_state;

std::string env_or(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return (v != nullptr && *v != 0) ? std::string(v) : fallback;
}

device_entry* find_device(std::string_view name)
{
    for (auto& d : fio_state.devices)
        if (!d.name.empty() && d.name == name)
            return &d;
    return nullptr;
}

bool valid_device_name(std::string_view name)
{
    // A colon would break split, which cuts the path at its first colon.
    return !name.empty() && name.size() <= max_device_name && name.find_first_of(":/\\") == std::string_view::npos;
}

// The entry of `name`, a free one taken for it, or null when the table is full.
device_entry* claim_device(std::string_view name)
{
    // An existing entry is reused, so registering a name again replaces its folder or driver.
    if (device_entry* d = find_device(name))
        return d;
    for (auto& d : fio_state.devices)
        if (d.name.empty()) {
            // Reset first, so a freed slot keeps nothing of its last device.
            d = device_entry{};
            d.name = name;
            return &d;
        }
    return nullptr;
}

void set_root(std::string_view name, const std::string& root, bool strip_version)
{
    // When the table is full, the device is silently left out.
    if (device_entry* d = claim_device(name)) {
        d->root = root;
        d->driver = nullptr;
        d->context = nullptr;
        d->strip_version = strip_version;
    }
}

void ensure_ready()
{
    if (fio_state.ready)
        return;
    fio_state.ready = true;
    // The disc's folder comes from ZEVO_CDROM0_ROOT, else ZEVO_CDFS_ROOT, else "cd", and its names
    // lose the ";1" suffix.
    set_root("cdrom0", env_or("ZEVO_CDROM0_ROOT", env_or("ZEVO_CDFS_ROOT", "cd")), true);
    set_root("mc0", env_or("ZEVO_MC0_ROOT", "mc0"), false);
    if (device_entry* card = find_device("mc0")) {
        const std::string size = env_or("ZEVO_MC0_SIZE_KB", "8192");
        char* end = nullptr;
        const unsigned long long kb = std::strtoull(size.c_str(), &end, 10);
        // "4096" gives a 4 MB card; "0" empties the slot; an unreadable value or one over 2^30 KB
        // gives a present 8 MB card.
        const bool valid = end != nullptr && *end == 0 && kb <= (1ull << 30);
        card->medium.present = !valid || kb != 0;
        card->medium.capacity = (valid && kb != 0 ? kb : 8192) * 1024;
        card->medium.durable = true;
        // A card in the slot is formatted: a folder named for it that is not
        // there yet is made, as an empty card.
        std::error_code ec;
        if (card->medium.present)
            std::filesystem::create_directories(card->root, ec);
    }
}

// Usage counts whole 1 KB clusters: a 1500-byte file takes 2048.
constexpr uint64_t cluster = 1024;

uint64_t clusters(uint64_t bytes) { return (bytes + cluster - 1) / cluster; }

uint64_t folder_usage(const std::string& root)
{
    uint64_t used = 0;
    std::error_code ec;
    // An error during the walk stops it, returning what was counted so far; a file whose size
    // cannot be read is skipped.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code size_ec;
        if (it->is_regular_file(size_ec)) {
            const uint64_t size = it->file_size(size_ec);
            if (!size_ec)
                used += clusters(size) * cluster;
        }
    }
    return used;
}

std::string parent_folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A write of `size` bytes at the file's position must fit the medium.
bool write_fits(const file_entry& f, int size)
{
    // Media without a capacity, and empty writes, pass without a look at the folder.
    if (f.capacity == 0 || size <= 0)
        return true;
    struct stat st {};
    const off_t at = ::lseek(f.handle, 0, SEEK_CUR);
    if (::fstat(f.handle, &st) != 0 || at < 0)
        return false;
    const uint64_t old_end = static_cast<uint64_t>(st.st_size);
    const uint64_t new_end = std::max(old_end, static_cast<uint64_t>(at) + static_cast<uint64_t>(size));
    // A 1000-byte file with its position at 900 and a write of 300 ends at 1200: clusters go from
    // 1 to 2, so 1024 bytes must still fit. A write inside the last cluster needs no folder walk.
    const uint64_t growth = (clusters(new_end) - clusters(old_end)) * cluster;
    return growth == 0 || folder_usage(f.root) + growth <= f.capacity;
}

// Splits "device:rest" and finds the device.
int split(const char* path, device_entry*& device, std::string_view& rest)
{
    if (path == nullptr)
        return -EINVAL;
    ensure_ready();
    const std::string_view p(path);
    const size_t colon = p.find(':');
    // A path without a device prefix finds no device.
    if (colon == std::string_view::npos)
        return -ENODEV;
    device = find_device(p.substr(0, colon));
    if (device == nullptr)
        return -ENODEV;
    rest = p.substr(colon + 1);
    return 0;
}

// The host path of `rest` below the device's folder, or a negative error.
int host_path(const device_entry& device, std::string_view rest, std::string& out)
{
    std::vector<std::string_view> parts;
    // fio_path_parts refuses "..", so the result never leaves the device's folder.
    if (rest.find(':') != std::string_view::npos || !fio_path_parts(rest, device.strip_version, parts))
        return -EACCES;
    // An empty rest names the folder itself.
    out = device.root;
    for (const std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return 0;
}

int host_flags(int mode)
{
    int flags = 0;
    switch (mode & FIO_O_RDWR) {
    case FIO_O_RDONLY: flags = O_RDONLY; break;
    case FIO_O_WRONLY: flags = O_WRONLY; break;
    case FIO_O_RDWR: flags = O_RDWR; break;
    // An access value other than the three is refused.
    default: return -1;
    }
    if (mode & FIO_O_APPEND)
        flags |= O_APPEND;
    if (mode & FIO_O_CREAT)
        flags |= O_CREAT;
    if (mode & FIO_O_TRUNC)
        flags |= O_TRUNC;
    if (mode & FIO_O_EXCL)
        flags |= O_EXCL;
    // O_CLOEXEC keeps the host descriptors out of any child process.
    return flags | O_CLOEXEC;
}

file_entry* find_file(int fd)
{
    // Rejects descriptors out of range and free slots.
    if (fd <= 0 || static_cast<size_t>(fd) >= max_files || !fio_state.files[fd].used)
        return nullptr;
    return &fio_state.files[fd];
}

int free_slot()
{
    for (size_t i = 1; i < max_files; ++i)
        if (!fio_state.files[i].used)
            return static_cast<int>(i);
    return -EMFILE;
}

int clamp_result(ssize_t r) { return r < 0 ? -errno : static_cast<int>(r); }

} // namespace

int fioOpen(const char* name, int mode)
{
    platform_trace("fioOpen", name, mode);
    return fio_iop_open(name, mode);
}

int fio_iop_open(const char* name, int mode)
{
    device_entry* device = nullptr;
    std::string_view rest;
    if (const int r = split(name, device, rest); r < 0)
        return r;
    // Checked before the driver is asked, so a full table opens nothing.
    const int slot = free_slot();
    if (slot < 0)
        return slot;
    if (device->driver != nullptr) {
        const fio_driver* driver = device->driver;
        void* context = device->context;
        if (driver->open == nullptr)
            return -ENOTSUP;
        const std::string n(rest);
        const int h = driver->open(context, n.c_str(), mode);
        if (h < 0)
            return h;
        // The driver may have opened files of its own meanwhile.
        const int taken = free_slot();
        if (taken < 0) {
            if (driver->close != nullptr)
                driver->close(context, h);
            return taken;
        }
        // Capacity 0: files of a driver never get the host capacity check.
        fio_state.files[taken] = {true, driver, context, h, 0, {}};
        return taken;
    }
    // A driver device answers for itself; a folder device with an empty slot has nothing to open.
    if (!device->medium.present)
        return -ENODEV;
    file_entry& f = fio_state.files[slot];
    std::string path;
    if (const int r = host_path(*device, rest, path); r < 0)
        return r;
    int flags = host_flags(mode);
    if (flags < 0)
        return -EINVAL;
    if (device->medium.durable)
        flags |= O_SYNC;
    const int h = ::open(path.c_str(), flags, 0666);
    if (h < 0)
        return -errno;
    struct stat st {};
    // Opening a folder read-only can succeed on the host; it is refused here and the descriptor
    // closed.
    if (::fstat(h, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(h);
        return -EISDIR;
    }
    if (device->medium.durable && (flags & O_CREAT))
        fio_sync_folder(parent_folder(path));
    f = {true, nullptr, nullptr, h, device->medium.capacity, device->medium.capacity ? device->root : std::string()};
    return slot;
}

int fioClose(int fd)
{
    file_entry* f = find_file(fd);
    if (f == nullptr)
        return -EBADF;
    // The slot is freed before the close and stays free even if the close fails.
    const file_entry e = *f;
    *f = {};
    if (e.driver != nullptr)
        return e.driver->close != nullptr ? e.driver->close(e.context, e.handle) : 0;
    return ::close(e.handle) < 0 ? -errno : 0;
}

namespace {

// A read or a write: through the file's driver when it has one, else the host.
template <typename Buffer>
int transfer(int fd, Buffer* buffer, int size, int (*fio_driver::*driver_op)(void*, int, Buffer*, int),
             ssize_t (*host_op)(int, Buffer*, size_t))
{
    file_entry* f = find_file(fd);
    if (f == nullptr)
        return -EBADF;
    // A null buffer is allowed only with a size of 0.
    if (size < 0 || (buffer == nullptr && size > 0))
        return -EINVAL;
    if (f->driver != nullptr) {
        const auto op = f->driver->*driver_op;
        return op != nullptr ? op(f->context, f->handle, buffer, size) : -ENOTSUP;
    }
    // Only writes (a const buffer) of host files are checked against the medium's capacity.
    if constexpr (std::is_const_v<Buffer>)
        if (!write_fits(*f, size))
            return -ENOSPC;
    return clamp_result(host_op(f->handle, buffer, static_cast<size_t>(size)));
}

} // namespace

int fioRead(int fd, void* buffer, int size) { return transfer(fd, buffer, size, &fio_driver::read, ::read); }

int fioWrite(int fd, const void* buffer, int size) { return transfer(fd, buffer, size, &fio_driver::write, ::write); }

int fioLseek(int fd, int offset, int whence)
{
    file_entry* f = find_file(fd);
    if (f == nullptr)
        return -EBADF;
    // Checked before any driver is called, so drivers only see the three values.
    if (whence < FIO_SEEK_SET || whence > FIO_SEEK_END)
        return -EINVAL;
    if (f->driver != nullptr)
        return f->driver->lseek != nullptr ? f->driver->lseek(f->context, f->handle, offset, whence) : -ENOTSUP;
    static constexpr int host_whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    const off_t at = ::lseek(f->handle, offset, host_whence[whence]);
    if (at < 0)
        return -errno;
    // The host position has moved even when it is too large for an int and -EOVERFLOW is returned.
    return at > INT_MAX ? -EOVERFLOW : static_cast<int>(at);
}

int fioMkdir(const char* name)
{
    device_entry* device = nullptr;
    std::string_view rest;
    if (const int r = split(name, device, rest); r < 0)
        return r;
    if (device->driver != nullptr) {
        const std::string n(rest);
        return device->driver->mkdir != nullptr ? device->driver->mkdir(device->context, n.c_str()) : -ENOTSUP;
    }
    if (!device->medium.present)
        return -ENODEV;
    std::string path;
    if (const int r = host_path(*device, rest, path); r < 0)
        return r;
    // A folder that is already there gives -EEXIST from the host.
    if (::mkdir(path.c_str(), 0777) < 0)
        return -errno;
    if (device->medium.durable)
        fio_sync_folder(parent_folder(path));
    return 0;
}

// Splits on '/' or '\', skips empty and "." parts and refuses "..". With strip_version, a last
// part ending in ';' and digits loses them: "DATA\FILE.BIN;1" gives "DATA" and "FILE.BIN", while
// "A;" stays. The parts are views into path.
bool fio_path_parts(std::string_view path, bool strip_version, std::vector<std::string_view>& parts)
{
    parts.clear();
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find_first_of("/\\", i);
        if (j == std::string_view::npos)
            j = path.size();
        std::string_view part = path.substr(i, j - i);
        i = j + 1;
        if (j == path.size() && strip_version) {
            const size_t semi = part.rfind(';');
            if (semi != std::string_view::npos && semi + 1 < part.size() &&
                part.find_first_not_of("0123456789", semi + 1) == std::string_view::npos)
                part = part.substr(0, semi);
        }
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // Cleared so that a caller never sees a partial list.
            parts.clear();
            return false;
        }
        parts.push_back(part);
    }
    return true;
}

int fio_register_driver(const char* device, const fio_driver* driver, void* context)
{
    if (device == nullptr || driver == nullptr || !valid_device_name(device))
        return -EINVAL;
    ensure_ready();
    device_entry* d = claim_device(device);
    if (d == nullptr)
        return -ENOSPC;
    // The folder is dropped; the entry's medium is left as it was.
    d->root.clear();
    d->driver = driver;
    d->context = context;
    d->strip_version = false;
    return 0;
}

int fio_set_device_root(const char* device, const char* host_folder)
{
    if (device == nullptr || host_folder == nullptr || !valid_device_name(device))
        return -EINVAL;
    ensure_ready();
    device_entry* d = claim_device(device);
    if (d == nullptr)
        return -ENOSPC;
    // strip_version stays as the entry had it; a newly claimed entry has it off.
    d->root = host_folder;
    d->driver = nullptr;
    d->context = nullptr;
    return 0;
}

int fio_remove_device(const char* device)
{
    if (device == nullptr)
        return -EINVAL;
    ensure_ready();
    device_entry* d = find_device(device);
    if (d == nullptr)
        return -ENODEV;
    *d = device_entry{};
    return 0;
}

int fio_set_medium(const char* device, const fio_medium& medium)
{
    if (device == nullptr)
        return -EINVAL;
    ensure_ready();
    device_entry* d = find_device(device);
    // Driver devices have no medium.
    if (d == nullptr || d->driver != nullptr)
        return -ENODEV;
    d->medium = medium;
    return 0;
}

int fio_get_medium(const char* device, fio_medium& medium)
{
    if (device == nullptr)
        return -EINVAL;
    ensure_ready();
    const device_entry* d = find_device(device);
    if (d == nullptr || d->driver != nullptr)
        return -ENODEV;
    medium = d->medium;
    return 0;
}

std::string fio_device_root(const char* device)
{
    if (device == nullptr)
        return {};
    ensure_ready();
    const device_entry* d = find_device(device);
    // Empty for unknown devices and for driver devices.
    return d != nullptr && d->driver == nullptr ? d->root : std::string();
}

int fio_host_path(const char* name, std::string& out)
{
    device_entry* device = nullptr;
    std::string_view rest;
    if (const int r = split(name, device, rest); r < 0)
        return r;
    // Only folder devices have a host path; whether their medium is present is not checked here.
    return device->driver != nullptr ? -ENODEV : host_path(*device, rest, out);
}

uint64_t fio_device_usage(const char* device)
{
    const std::string root = fio_device_root(device);
    // Unknown and driver devices count as using nothing.
    return root.empty() ? 0 : folder_usage(root);
}

void fio_sync_folder(const std::string& host_folder)
{
    // A folder that cannot be opened is skipped without an error.
    const int h = ::open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (h >= 0) {
        ::fsync(h);
        ::close(h);
    }
}
