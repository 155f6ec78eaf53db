/*
 * Provides the IOP's reboot, module loader and kernel imports. Modules are ELF shared objects read
 * through the file layer, copied into a memory file and opened with dlopen; their entry receives
 * the imports table, whose ioman_add bridges each registered device into the file layer through
 * ioman_bridge. A file handle indexes a fixed table of file slots, each recording its device
 * slot's generation at open, so bumping that generation in ioman_remove makes the device's open
 * files answer -ENODEV. SifIopReset tears down devices, open descriptors, services, RPC servers
 * and IOP memory before closing module code.
 */
#include "platform/iop.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileio.h"
#include "platform/iop_memory.h"
#include "platform/iop_services.h"
#include "platform/sif.h"
#include "platform/trace.h"

using iop::iop_device;
using iop::iop_file;

namespace {

// The sizes of the two slot arrays, so at most 16 devices and 32 open device files at once.
constexpr size_t max_devices = 16;
constexpr size_t max_files = 32;
// 16 MiB; larger module files are refused with -ENOEXEC.
constexpr int max_module_bytes = 16 << 20;
// Module copies are opened under this prefix, which iop_mapped_module_count also uses to recognise
// them.
constexpr std::string_view mapped_prefix = "/proc/self/fd/";

// A slot's address is the context the file layer passes back to the bridge functions, which is why
// slots live in a fixed array rather than a growing one.
struct device_slot {
    iop_device* device = nullptr;  // null: free
    uint32_t generation = 0;       // counts removals, so stale files see theirs
};

// device indexes iop_state.devices and generation is that slot's generation at open; a later
// mismatch means the device was removed, even if a new device took the slot.
struct file_slot {
    bool used = false;             // from the open until the EE closes it
    iop_file record{};
    size_t device = 0;
    uint32_t generation = 0;
};

// handle and memfd stay open while the module is loaded; argv points into arguments, so arguments
// must not grow once argv is built.
struct loaded_module {
    void* handle = nullptr;
    int memfd = -1;
    std::string path;
    std::vector<char> arguments;
    std::vector<char*> argv;
};

struct iop_state_t {
    std::string console;
    std::array<device_slot, max_devices> devices;
    std::array<file_slot, max_files> files;
    std::vector<int> open_fds;               // descriptors opened by IOP code
    std::vector<std::unique_ptr<loaded_module>> modules;
    // Shared by ROM and file modules and never reset, not even by SifIopReset, so ids keep rising
    // across reboots.
    int last_id = 0;                         // of the last module started
    // Set once the absent list is filled, from the environment or by iop_set_absent_rom_modules,
    // so an explicit call always wins over the environment.
    bool absent_read = false;
    // Names are wrapped in commas so a lookup of ,NAME, matches whole names only: LIB does not
    // match inside ,LIBSD,.
    std::string absent;                      // ",NAME,NAME,"
};
iop_state_t iop_state;

// ---- Console ----

int console_vprintf(const char* format, va_list arguments)
{
    // vsnprintf consumes a va_list, so the sizing pass runs on a copy and the original stays
    // usable for the second pass.
    va_list copy;
    va_copy(copy, arguments);
    // A null buffer of size 0 makes vsnprintf return the length the text needs without writing
    // anything.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return n;
    // One extra byte for the terminator vsnprintf writes; pop_back then drops it so the string
    // holds only the text.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.pop_back();
    // Kept for iop_console_text as well as echoed to stderr.
    iop_state.console += text;
    std::fputs(text.c_str(), stderr);
    return n;
}

// ---- ioman ----

device_slot* find_device_slot(std::string_view name)
{
    for (auto& d : iop_state.devices)
        if (d.device != nullptr && name == d.device->name)
            return &d;
    return nullptr;
}

// The live file of a handle, or nullptr when its device has gone.
file_slot* live_file(int handle)
{
    // Handles are indices into the file table, so anything outside 0..31 is rejected before
    // indexing.
    if (handle < 0 || static_cast<size_t>(handle) >= max_files)
        return nullptr;
    file_slot& f = iop_state.files[static_cast<size_t>(handle)];
    if (!f.used)
        return nullptr;
    const device_slot& d = iop_state.devices[f.device];
    // A removed device leaves a null pointer, and a slot reused by a later device has a higher
    // generation than the file recorded, so either way the file is dead.
    return d.device != nullptr && d.generation == f.generation ? &f : nullptr;
}

// The file layer's side of an ioman device: a file handle is the index of
// its file record.
int bridge_open(void* context, const char* name, int mode)
{
    // The device_slot that ioman_add registered as this driver's context.
    auto* d = static_cast<device_slot*>(context);
    if (d->device == nullptr)
        return -ENODEV;
    const auto free = std::find_if(iop_state.files.begin(), iop_state.files.end(),
                                   [](const file_slot& f) { return !f.used; });
    if (free == iop_state.files.end())
        return -EMFILE;
    // Index by pointer subtraction; kept instead of the pointer so the generation check in
    // live_file can find the slot.
    const size_t device = static_cast<size_t>(d - iop_state.devices.data());
    *free = {true, {mode, 0, d->device, nullptr}, device, d->generation};
    const int r = d->device->ops->open(&free->record, name, mode);
    if (r < 0) {
        free->used = false;
        return r;
    }
    // The handle is the slot index, e.g. the third slot gives handle 2.
    return static_cast<int>(free - iop_state.files.begin());
}

int bridge_close(void*, int handle)
{
    file_slot* f = live_file(handle);
    const int r = f != nullptr ? f->record.device->ops->close(&f->record) : -ENODEV;
    // The slot is freed even when its device is gone, so a stale handle can still be closed to get
    // its slot back, answering -ENODEV.
    if (handle >= 0 && static_cast<size_t>(handle) < max_files)
        iop_state.files[static_cast<size_t>(handle)].used = false;
    return r;
}

int bridge_read(void*, int handle, void* buffer, int size)
{
    file_slot* f = live_file(handle);
    return f != nullptr ? f->record.device->ops->read(&f->record, buffer, size) : -ENODEV;
}

int bridge_write(void*, int handle, const void* buffer, int size)
{
    file_slot* f = live_file(handle);
    return f != nullptr ? f->record.device->ops->write(&f->record, const_cast<void*>(buffer), size) : -ENODEV;
}

int bridge_lseek(void*, int handle, int offset, int whence)
{
    file_slot* f = live_file(handle);
    return f != nullptr ? f->record.device->ops->lseek(&f->record, offset, whence) : -ENODEV;
}

// A directory operation runs on a file record of its own, as in ioman.
int bridge_mkdir(void* context, const char* name)
{
    auto* d = static_cast<device_slot*>(context);
    if (d->device == nullptr)
        return -ENODEV;
    // A local record that lives only for this call and takes no file slot.
    iop_file record{0, 0, d->device, nullptr};
    return d->device->ops->mkdir(&record, name);
}

// One bridge table serves every device; the per-device context tells them apart.
constexpr fio_driver ioman_bridge = {bridge_open, bridge_close, bridge_read, bridge_write, bridge_lseek, bridge_mkdir};

int ioman_add(iop_device* device)
{
    // Refuses incomplete devices and duplicate names, so each name maps to at most one slot.
    if (device == nullptr || device->name == nullptr || device->ops == nullptr ||
        find_device_slot(device->name) != nullptr)
        return -1;
    const auto free = std::find_if(iop_state.devices.begin(), iop_state.devices.end(),
                                   [](const device_slot& d) { return d.device == nullptr; });
    if (free == iop_state.devices.end())
        return -1;
    // Registered before the device is stored, so a failed registration leaves the slot free.
    if (fio_register_driver(device->name, &ioman_bridge, &*free) < 0)
        return -1;
    free->device = device;
    // The init may remove the device again (a driver that cannot serve).
    if (device->ops->init != nullptr)
        device->ops->init(device);
    return 0;
}

int ioman_remove(const char* name)
{
    device_slot* d = name != nullptr ? find_device_slot(name) : nullptr;
    if (d == nullptr)
        return -1;
    // Unregisters the name, then frees the slot and bumps its generation so every file opened
    // through it turns stale.
    fio_remove_device(name);
    d->device = nullptr;
    ++d->generation;
    return 0;
}

int ioman_open(const char* name, int mode)
{
    const int fd = fio_iop_open(name, mode);
    // Only positive descriptors are tracked, for SifIopReset to close those a module left open.
    if (fd > 0)
        iop_state.open_fds.push_back(fd);
    return fd;
}

int ioman_close(int fd)
{
    auto& fds = iop_state.open_fds;
    // Removes every record of fd, duplicates too, before closing it.
    fds.erase(std::remove(fds.begin(), fds.end(), fd), fds.end());
    return fioClose(fd);
}

// ---- sysmem ----

void* sysmem_alloc(int, int size, void*)
{
    // Zero or negative sizes give null rather than an empty block.
    if (size <= 0)
        return nullptr;
    const uint32_t address = iop_alloc(static_cast<uint32_t>(size));
    // iop_alloc answers 0 when full; otherwise the host pointer to the block, checked against its
    // bounds.
    return address != 0 ? iop_block_pointer(address, static_cast<uint32_t>(size)) : nullptr;
}

int sysmem_free(void* block)
{
    // A pointer outside IOP memory maps to 0 and fails; iop_free also fails for any address that
    // is not a block start.
    const uint32_t address = iop_address_of(block);
    return address != 0 ? iop_free(address) : -1;
}

// The first field carries the table's own size; the rest are filled by position, so their order
// must follow the declaration of iop::iop_imports.
const iop::iop_imports imports = {
    sizeof(iop::iop_imports),
    ioman_add,
    ioman_remove,
    ioman_open,
    ioman_close,
    fioRead,
    fioLseek,
    sysmem_alloc,
    sysmem_free,
    console_vprintf,
    [](void* to, const void* from, size_t size) { return std::memcpy(to, from, size); },
    [](void* to, int value, size_t size) { return std::memset(to, value, size); },
    [](const char* a, const char* b) { return std::strcmp(a, b); },
    [](char* to, const char* from, size_t size) { return std::strncpy(to, from, size); },
    [](const char* text) { return std::strlen(text); },
    iop_service_start,
};

// ---- Loader ----

void unload(loaded_module& m)
{
    // Each part is closed only if it was opened and both are reset, so a partly built module can
    // be unloaded and a second call does nothing.
    if (m.handle != nullptr)
        dlclose(m.handle);
    if (m.memfd >= 0)
        ::close(m.memfd);
    m.handle = nullptr;
    m.memfd = -1;
}

bool rom_module_absent(std::string_view name)
{
    auto& s = iop_state;
    // The environment is read at most once, and only if no list was set before; an unset variable
    // gives the empty list ,,.
    if (!s.absent_read) {
        s.absent_read = true;
        const char* env = std::getenv("ZEVO_ABSENT_MODULES");
        iop_set_absent_rom_modules(env != nullptr ? env : "");
    }
    // With ZEVO_ABSENT_MODULES=LIBSD,MCMAN the list is ,LIBSD,MCMAN, and LIBSD is found as
    // ,LIBSD,.
    return s.absent.find("," + std::string(name) + ",") != std::string::npos;
}

// The console's ROM modules: their services are the stand-in's own, always there.
int load_rom_module(std::string_view name)
{
    // Only these names load, and no code is mapped for them; each success just takes the next id.
    static constexpr std::string_view rom_modules[] = {"SIO2MAN", "PADMAN", "LIBSD", "MCMAN", "MCSERV"};
    if (std::find(std::begin(rom_modules), std::end(rom_modules), name) == std::end(rom_modules) ||
        rom_module_absent(name)) {
        std::fprintf(stderr, "IOP: no module rom0:%.*s\n", static_cast<int>(name.size()), name.data());
        return -ENOENT;
    }
    return ++iop_state.last_id;
}

// The whole module file, read through the file layer; empty on failure.
std::vector<char> read_module_file(const char* path, int& error)
{
    std::vector<char> bytes;
    const int fd = fio_iop_open(path, FIO_O_RDONLY);
    if (fd < 0) {
        error = fd;
        return bytes;
    }
    // The size comes from seeking to the end; a size of 0, a failed seek back or more than
    // max_module_bytes leave bytes empty.
    const int size = fioLseek(fd, 0, FIO_SEEK_END);
    // Set ahead so every failure after a successful open reports -ENOEXEC.
    error = -ENOEXEC;
    if (size > 0 && size <= max_module_bytes && fioLseek(fd, 0, FIO_SEEK_SET) == 0) {
        bytes.resize(static_cast<size_t>(size));
        // A short read empties the vector, which the caller takes as failure.
        if (fioRead(fd, bytes.data(), size) != size)
            bytes.clear();
    }
    fioClose(fd);
    return bytes;
}

// Maps a fresh copy of the module's code: a new memory file each time, so the
// dynamic loader never hands back a copy that is already mapped.
bool map_module(loaded_module& m, const std::vector<char>& bytes)
{
    // Only the ELF magic is checked here; dlopen rejects anything else.
    static constexpr char elf_magic[4] = {0x7F, 'E', 'L', 'F'};
    if (bytes.size() < sizeof elf_magic || std::memcmp(bytes.data(), elf_magic, sizeof elf_magic) != 0)
        return false;
    // MFD_CLOEXEC keeps the descriptor out of child processes; the memory file is named after the
    // module path.
    m.memfd = memfd_create(m.path.c_str(), MFD_CLOEXEC);
    if (m.memfd < 0)
        return false;
    size_t done = 0;
    // write may take fewer bytes than asked, so it loops; 0 or an error gives up and leaves the
    // memfd for unload to close.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m.memfd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // E.g. memfd 7 gives /proc/self/fd/7.
    const std::string name = std::string(mapped_prefix) + std::to_string(m.memfd);
    // RTLD_NOW resolves every symbol before the entry runs, and RTLD_LOCAL keeps one module's
    // symbols out of later modules' lookups.
    m.handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m.handle == nullptr)
        std::fprintf(stderr, "IOP: %s is no module: %s\n", m.path.c_str(), dlerror());
    return m.handle != nullptr;
}

}  // namespace

const iop::iop_imports& iop_module_imports() { return imports; }

int SifIopReset(const char* image, int mode)
{
    platform_trace("SifIopReset", image, mode);
    auto& s = iop_state;
    // First everything that points into module code or data, then the code.
    for (auto& d : s.devices)
        if (d.device != nullptr)
            ioman_remove(d.device->name);
    // Descriptors IOP code opened through ioman_open and never closed.
    for (const int fd : s.open_fds)
        fioClose(fd);
    s.open_fds.clear();
    iop_services_stop();
    sif_remove_all_servers();
    // Drops every block, so addresses handed out before the reboot can be handed out again.
    iop_memory_reset();
    for (auto& m : s.modules)
        unload(*m);
    s.modules.clear();
    // Always 1, whatever image and mode are.
    return 1;
}

int SifLoadModule(const char* path, int argument_length, const char* arguments)
{
    if (platform_tracing()) {
        // The block is copied into a string only when tracing; it may hold zero bytes between its
        // strings.
        const bool block = arguments != nullptr && argument_length > 0;
        platform_trace("SifLoadModule", path, argument_length,
                       block ? std::string(arguments, static_cast<size_t>(argument_length)) : std::string());
    }
    // A positive length needs a block; a null path or a negative length is refused.
    if (path == nullptr || argument_length < 0 || (argument_length > 0 && arguments == nullptr))
        return -EINVAL;
    const std::string_view p(path);
    // rom0: paths skip the file layer: rom0:PADMAN looks up PADMAN among the built-in modules.
    if (p.starts_with("rom0:"))
        return load_rom_module(p.substr(5));

    int error = 0;
    const std::vector<char> bytes = read_module_file(path, error);
    if (bytes.empty()) {
        std::fprintf(stderr, "IOP: cannot read module %s (%d)\n", path, error);
        return error < 0 ? error : -ENOEXEC;
    }
    auto m = std::make_unique<loaded_module>();
    m->path = path;
    if (!map_module(*m, bytes)) {
        unload(*m);
        return -ENOEXEC;
    }
    // Looked up by the shared name iop_module_entry_name; a module without it is unloaded again.
    const auto entry = reinterpret_cast<iop_module_entry_function>(dlsym(m->handle, iop_module_entry_name));
    if (entry == nullptr) {
        std::fprintf(stderr, "IOP: %s has no module entry\n", path);
        unload(*m);
        return -ENOEXEC;
    }
    // argv: the path, then each string of the argument block.
    m->arguments.assign(path, path + p.size() + 1);
    m->arguments.insert(m->arguments.end(), arguments, arguments + argument_length);
    // Adds a terminator when the block's last string lacks one, so the scan below always stops on
    // a zero; path "cdrom0:A.IRX" with block "x\0y\0" gives argv {path, "x", "y", null} and argc
    // 3.
    if (m->arguments.back() != 0)
        m->arguments.push_back(0);
    for (size_t i = 0; i < m->arguments.size(); i += std::strlen(&m->arguments[i]) + 1)
        m->argv.push_back(&m->arguments[i]);
    m->argv.push_back(nullptr);

    // argc leaves out the closing null entry.
    const int started = entry(&imports, static_cast<int>(m->argv.size() - 1), m->argv.data());
    if (started < 0) {
        std::fprintf(stderr, "IOP: module %s failed to start (%d)\n", path, started);
        // A module whose start fails is unloaded at once and takes no id.
        unload(*m);
        return started;
    }
    // Only started modules are kept, and SifIopReset unloads exactly these.
    iop_state.modules.push_back(std::move(m));
    // Same counter as ROM modules.
    return ++iop_state.last_id;
}

const std::string& iop_console_text() { return iop_state.console; }

void iop_console_clear() { iop_state.console.clear(); }

iop_device* iop_find_device(const char* name)
{
    device_slot* d = name != nullptr ? find_device_slot(name) : nullptr;
    return d != nullptr ? d->device : nullptr;
}

int iop_mapped_module_count()
{
    int count = 0;
    // Walks every object the dynamic loader has mapped and counts those whose name starts with
    // mapped_prefix, which map_module's copies are while their handles stay open.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && std::string_view(info->dlpi_name).starts_with(mapped_prefix))
                ++*static_cast<int*>(data);
            // Returning 0 keeps the walk going over every object.
            return 0;
        },
        &count);
    return count;
}

void iop_set_absent_rom_modules(const char* names)
{
    auto& s = iop_state;
    s.absent_read = true;
    s.absent = ",";
    // Spaces are dropped and commas kept, so "LIBSD, MCMAN" becomes ,LIBSD,MCMAN,; a null names
    // gives the empty list ,,.
    for (const char* c = names; c != nullptr && *c != 0; ++c)
        if (*c != ' ')
            s.absent += *c;
    s.absent += ",";
}
