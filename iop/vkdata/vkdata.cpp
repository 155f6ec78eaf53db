// VKDATA: the IOP driver that serves the named entries of the datafile as the
// read-only device "vkdata:".  Started with the datafile's path as its one
// argument; the datafile is opened lazily by the first read and closed when
// the last open entry is closed.
#include <cstddef>
#include <cstdint>

#include "iop/vkdata/vkdata_format.h"
#include "platform/iop_module.h"

using iop::iop_device;
using iop::iop_file;

namespace {

constexpr int max_open = 16;
constexpr int read_chunk = 16384;
constexpr int max_path = 251;

struct vkdata_open_slot {
    const iop_file* key;
    uint32_t size;
    uint32_t offset;
    int32_t position;
};

struct vkdata_state_t {
    char path[256];
    iop_device device;
    iop::iop_device_ops ops;
    uint8_t* table;        // the header, then the entries with their names restored
    int32_t entry_count;   // the count init checked; the table holds this many
    uint8_t* buffer;       // read_chunk data bytes and one seed byte
    int datafile;          // 0 while closed
    int open_count;
    vkdata_open_slot slots[max_open];
    uint32_t in_use[max_open];
};
vkdata_state_t vkdata_state;
iop_device& vkdata_device = vkdata_state.device;

int32_t get32(const uint8_t* p) { return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24); }

datafile_entry* entries() { return reinterpret_cast<datafile_entry*>(vkdata_state.table + sizeof(datafile_header)); }

// Restores a stored name in place: the run of non-zero bytes at the start of
// the field, each less the name constant, the last being the terminator.  The
// run never passes the field, so a field without a zero stays in its bounds.
void vkdata_decode_name(char* field)
{
    for (uint32_t i = 0; i < vkdata_name_field && field[i] != 0; ++i)
        field[i] = static_cast<char>(static_cast<uint8_t>(field[i]) - vkdata_name_constant);
}

// Undoes the XOR chain of length bytes; seed is the stored byte in front of
// the chunk unless the chunk starts the entry (first).
void vkdata_decode_data(const uint8_t* source, uint8_t* destination, int length, uint8_t seed, bool first)
{
    int i = 0;
    uint8_t running = seed;
    if (first && length > 0) {
        destination[0] = source[0];
        running = source[0];
        i = 1;
    }
    for (; i < length; ++i) {
        const uint8_t stored = source[i];
        destination[i] = stored ^ running;
        running = stored;
    }
}

// Exact comparison of a restored name with the name asked for; a name that
// fills its whole field ends at the field's end.
bool name_matches(const char* field, const char* name)
{
    for (uint32_t i = 0; i < vkdata_name_field; ++i) {
        if (field[i] != name[i])
            return false;
        if (field[i] == 0)
            return true;
    }
    return name[vkdata_name_field] == 0;
}

vkdata_open_slot* find_slot(const iop_file* file)
{
    auto& s = vkdata_state;
    for (int i = 0; i < max_open; ++i)
        if (s.in_use[i] != 0 && s.slots[i].key == file)
            return &s.slots[i];
    return nullptr;
}

vkdata_open_slot* find_open(const iop_file* file)
{
    vkdata_open_slot* slot = find_slot(file);
    if (slot == nullptr)
        iop::printf("VkDATA: ERROR: File does not appear to be open!\n");
    return slot;
}

// Ends a failed init: the device goes, so its names no longer open.
int init_failed(const char* message)
{
    iop::printf("%s", message);
    iop::DelDrv("vkdata");
    return -1;
}

int vkdata_init(iop_device* device)
{
    auto& s = vkdata_state;
    iop::printf("VkDATA: Initializing '%s' file driver.\n", device->name);
    s.buffer = static_cast<uint8_t*>(iop::AllocSysMemory(iop::IOP_ALLOC_FIRST, read_chunk + 1, nullptr));
    if (s.buffer == nullptr)
        return init_failed("VkDATA: Failed to allocate memory! (file buffer)\n");
    iop::memset(s.slots, 0, sizeof s.slots);
    iop::memset(s.in_use, 0, sizeof s.in_use);
    s.entry_count = 0;
    iop::memset(s.buffer, 0, read_chunk + 1);
    auto* header = static_cast<uint8_t*>(iop::AllocSysMemory(iop::IOP_ALLOC_FIRST, 64, nullptr));
    if (header == nullptr)
        return init_failed("VkDATA: Failed to allocate memory! (temporary)\n");
    const int fd = iop::open(s.path, iop::IOP_O_RDONLY);
    if (fd < 0) {
        iop::printf("VkDATA: Failed to open datafile: %d\n", fd);
        iop::FreeSysMemory(header);
        iop::DelDrv("vkdata");
        return -1;
    }
    // The file is closed on every way out, so no descriptor is left behind.
    auto fail = [&](const char* message) {
        iop::close(fd);
        if (header != nullptr)
            iop::FreeSysMemory(header);
        return init_failed(message);
    };
    if (iop::read(fd, header, 64) != 64)
        return fail("VkDATA: Failed to read datafile header!\n");
    for (int i = 0; i < 4; ++i)
        if (header[i] != static_cast<uint8_t>(vkdata_magic[i]))
            return fail("VkDATA: Invalid datafile!\n");
    // A negative count, or one whose table size does not fit, is no datafile.
    const int32_t count = get32(header + offsetof(datafile_header, count));
    if (count < 0 || count > (INT32_MAX - static_cast<int32_t>(vkdata_header_size)) / 64)
        return fail("VkDATA: Invalid datafile!\n");
    const int size = count * static_cast<int>(sizeof(datafile_entry)) + static_cast<int>(sizeof(datafile_header));
    iop::FreeSysMemory(header);
    header = nullptr;
    s.table = static_cast<uint8_t*>(iop::AllocSysMemory(iop::IOP_ALLOC_FIRST, size, nullptr));
    if (s.table == nullptr)
        return fail("VkDATA: Failed to allocate memory! (header buffer)\n");
    if (iop::lseek(fd, 0, iop::IOP_SEEK_SET) != 0 || iop::read(fd, s.table, size) != size)
        return fail("VkDATA: Failed to read datafile header!\n");
    // The table's own count is not read again: the file may have changed
    // since the header was checked, and only `count` entries were read.
    s.entry_count = count;
    for (int32_t i = 0; i < count; ++i)
        vkdata_decode_name(entries()[i].name);
    iop::close(fd);
    s.datafile = 0;
    iop::printf("VkDATA: Initilisation complete. Datafile: %s\n", s.path);
    return 0;
}

int vkdata_open(iop_file* file, const char* name, int mode)
{
    auto& s = vkdata_state;
    const datafile_entry* entry = nullptr;
    for (int32_t i = 0; i < s.entry_count && entry == nullptr; ++i)
        if (name_matches(entries()[i].name, name))
            entry = &entries()[i];
    if (entry == nullptr)
        return -1;
    if (mode != iop::IOP_O_RDONLY)
        return -2;
    for (int i = 0; i < max_open; ++i) {
        if (s.in_use[i] == 0) {
            s.slots[i] = {file, entry->size, entry->offset, 0};
            s.in_use[i] = 1;
            ++s.open_count;
            return 0;
        }
    }
    return -3;
}

int vkdata_close(iop_file* file)
{
    auto& s = vkdata_state;
    vkdata_open_slot* slot = find_open(file);
    if (slot == nullptr)
        return -1;
    s.in_use[slot - s.slots] = 0;
    --s.open_count;
    if (s.open_count == 0 && s.datafile != 0) {
        iop::close(s.datafile);
        s.datafile = 0;
    }
    return 0;
}

// Reads count stored bytes at the entry's position, with the stored byte in
// front when the position is above 0, and restores them into destination.
// Returns 0, -2 for a failed seek or -3 for a short read.
int read_chunk_at(const vkdata_open_slot& slot, uint8_t* destination, int count, bool packet)
{
    auto& s = vkdata_state;
    const bool first = slot.position == 0;
    // The table's offsets are outside data: the sum wraps as the IOP's
    // 32-bit arithmetic does, and a position past the datafile fails the seek.
    const int target = static_cast<int>(slot.offset + static_cast<uint32_t>(slot.position) - (first ? 0u : 1u));
    const int seek = iop::lseek(s.datafile, target, iop::IOP_SEEK_SET);
    if (seek != target) {
        if (packet)
            iop::printf("VkDATA: ERROR: Read lseek failed! Pos = 0x%X Offset = 0x%X Ret = %d\n", target, slot.offset,
                        seek);
        else
            iop::printf("VkDATA: ERROR: Read lseek failed! Pos = 0x%X\n", target);
        return -2;
    }
    // A single read at the entry's start takes just its bytes; every other
    // read takes one byte more (the seed in front, or one unused byte past
    // the first packet).
    const int want = first && !packet ? count : count + 1;
    if (iop::read(s.datafile, s.buffer, want) != want) {
        if (packet)
            iop::printf("VkDATA: ERROR: Failed to read file! (packet mode)\n");
        return -3;
    }
    if (first)
        vkdata_decode_data(s.buffer, destination, count, 0, true);
    else
        vkdata_decode_data(s.buffer + 1, destination, count, s.buffer[0], false);
    return 0;
}

int vkdata_read(iop_file* file, void* destination, int count)
{
    auto& s = vkdata_state;
    if (s.datafile == 0) {
        const int fd = iop::open(s.path, iop::IOP_O_RDONLY);
        if (fd < 0) {
            iop::printf("VkDATA: Failed to open datafile: %d\n", fd);
            return iop::DelDrv("vkdata");
        }
        s.datafile = fd;
    }
    vkdata_open_slot* slot = find_open(file);
    if (slot == nullptr)
        return -1;
    const int64_t left = int64_t{slot->size} - slot->position;
    if (count > left)
        count = static_cast<int>(left);
    if (count <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    if (count <= read_chunk) {
        if (const int r = read_chunk_at(*slot, out, count, false); r < 0)
            return r;
        slot->position += count;
        return count;
    }
    int done = 0;
    for (int chunk = read_chunk; chunk != 0;) {
        if (const int r = read_chunk_at(*slot, out + done, chunk, true); r < 0)
            return r;
        done += chunk;
        slot->position += chunk;
        if (count - done < read_chunk)
            chunk = count - done;
    }
    return done;
}

int vkdata_lseek(iop_file* file, int offset, int whence)
{
    vkdata_open_slot* slot = find_open(file);
    if (slot == nullptr)
        return -1;
    int64_t position = 0;
    switch (whence) {
    case iop::IOP_SEEK_SET: position = offset; break;
    case iop::IOP_SEEK_CUR: position = int64_t{slot->position} + offset; break;
    case iop::IOP_SEEK_END: position = int64_t{slot->size} + offset; break;
    default: return -1;
    }
    // A position before the entry's start, or past what the position can
    // hold, is refused and the position stays.
    if (position < 0 || position > INT32_MAX)
        return -1;
    slot->position = static_cast<int32_t>(position);
    return slot->position;
}

int vkdata_write(iop_file*, void*, int count) { return count == 0 ? 0 : -1; }

template <typename... Arguments>
int vkdata_unsupported(Arguments...)
{
    return -5;
}

int vkdata_start(int argc, char** argv)
{
    auto& s = vkdata_state;
    if (argc < 2 || argv[1] == nullptr) {
        iop::printf("VkDATA: No datafile given!\n");
        return -1;
    }
    iop::strncpy(s.path, argv[1], max_path);
    s.path[max_path] = 0;
    s.ops = {vkdata_init,        vkdata_unsupported, vkdata_unsupported, vkdata_open,        vkdata_close,
             vkdata_read,        vkdata_write,       vkdata_lseek,       vkdata_unsupported, vkdata_unsupported,
             vkdata_unsupported, vkdata_unsupported, vkdata_unsupported, vkdata_unsupported, vkdata_unsupported,
             vkdata_unsupported, vkdata_unsupported};
    vkdata_device = {"vkdata", iop::IOP_DT_FS, 1, "VkDATA Filedriver", &s.ops};
    iop::DelDrv("vkdata");
    return iop::AddDrv(&vkdata_device);
}

}  // namespace

int iop_module_start(int argc, char** argv) { return vkdata_start(argc, argv); }
