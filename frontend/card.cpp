// Memory-card persistence through the card client and the file layer: the
// folder, the SRAM files and what both releases' options and saved states
// share (their formats are in release1/ and release2/card_files.cpp).
#include "frontend/card.h"
#include "frontend/card_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/cart.h"
#include "core/snapshot.h"
#include "frontend/frontend.h"
#include "frontend/lzari.h"
#include "platform/ee_kernel.h"
#include "platform/fileio.h"
#include "platform/memcard.h"

uint32_t card_sram_open = 0;
card_messages_t card_messages = {ui_show_error, ui_show_busy_message, ui_show_message_wait_x};

namespace {

constexpr char options_path[] = "mc0:/zevo/options.cfg";
constexpr char sram_path[] = "mc0:zevo/%u.zvr";
constexpr char icon_name[] = "zozaz.ico";
constexpr char title[] = "ZEVO Saves";

constexpr int mode_read = FIO_O_RDONLY;
constexpr int mode_write = FIO_O_WRONLY;
constexpr int mode_create = FIO_O_WRONLY | FIO_O_CREAT;
constexpr int mode_replace = FIO_O_WRONLY | FIO_O_CREAT | FIO_O_TRUNC;

constexpr uint32_t name_bound = 49;
// The room of a state's stream: an incompressible state grows a little.
constexpr uint32_t state_room(const card_state_format& format) { return format.snapshot_size + 64; }
// The largest file a save writes: the header, the longest stream and its
// padding.  A load takes files up to this size, so every saved state loads.
constexpr uint32_t state_file_max(const card_state_format& format)
{
    return (CARD_STATE_HEADER_SIZE + state_room(format) + 15) & ~15u;
}
// One working buffer serves both releases' formats (the first release's
// snapshot is the longer).
constexpr uint32_t state_buffer_size = (state_file_max({0, 0, SNAPSHOT_SIZE}) + 63) & ~63u;
static_assert(state_buffer_size == 140480);

// A file of the card, closed when it goes out of scope.
class card_file {
public:
    card_file(const char* path, int mode) : fd_(fioOpen(path, mode)) {}
    ~card_file() { close(); }
    card_file(const card_file&) = delete;
    card_file& operator=(const card_file&) = delete;
    bool is_open() const { return fd_ > 0; }
    void close()
    {
        if (fd_ > 0)
            fioClose(fd_);
        fd_ = 0;
    }
    int descriptor() const { return fd_; }
    // Reads or writes exactly n bytes; false when fewer moved.
    bool read(void* to, uint32_t n) { return fioRead(fd_, to, static_cast<int>(n)) == static_cast<int>(n); }
    bool write(const void* from, uint32_t n) { return fioWrite(fd_, from, static_cast<int>(n)) == static_cast<int>(n); }

private:
    int fd_;
};

struct aligned_free {
    void operator()(uint8_t* p) const { std::free(p); }
};
using state_buffer = std::unique_ptr<uint8_t, aligned_free>;

// 0 and above with a usable card.
int card_info() { return mcGetInfo(0, 0, nullptr, nullptr, nullptr); }

// Whether `bytes` fit on the card in place of the file at `path` (the
// card's free kilobytes and those the file takes now).
bool room_for(const char* path, uint32_t bytes)
{
    int free_kb = 0;
    if (mcGetInfo(0, 0, nullptr, &free_kb, nullptr) < 0)
        return false;
    mc_dir_entry entry{};
    const uint64_t old_kb = mcGetDir(0, 0, path + 4, 0, 1, &entry) == 1 ? (entry.size + 1023) / 1024 : 0;
    return (static_cast<uint64_t>(free_kb) + old_kb) * 1024 >= bytes;
}

// The start of a state save or load: the card is asked for (whatever it
// answers) and the working buffer allocated; null after the message.
state_buffer begin_state_operation()
{
    card_info();
    state_buffer buffer(static_cast<uint8_t*>(std::aligned_alloc(64, state_buffer_size)));
    if (!buffer)
        card_messages.wait_x("Failed to allocate memory!");
    return buffer;
}

bool card_usable() { return card_info() >= -1; }

bool folder_missing()
{
    mc_dir_entry entry{};
    return mcGetDir(0, 0, "/zevo", 0, 1, &entry) == 0;
}

struct cart_path {
    char text[64];
};

cart_path cart_file_path(const char* format)
{
    cart_path p{};
    std::snprintf(p.text, sizeof p.text, format, static_cast<unsigned>(cart_info.checksum));
    return p;
}

void put_le32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get_le32(const uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24; }

void put_floats(uint8_t* at, std::initializer_list<float> values)
{
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put_le32(at, bits);
        at += 4;
    }
}

// Copies a name with the 49-byte bound, zero-padded to the bound.
void copy_name(void* to, const char* name) { std::strncpy(static_cast<char*>(to), name, name_bound); }

void build_icon_sys(uint8_t (&record)[CARD_ICON_SYS_SIZE])
{
    std::memset(record, 0, sizeof record);
    std::memcpy(record, "PS2D", 4);
    record[6] = 13; // the title's second line starts at byte 13
    put_le32(record + 12, 96);
    const uint32_t corners[4][4] = {{128, 0, 0, 0}, {0, 128, 0, 0}, {0, 0, 128, 0}, {128, 128, 128, 0}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            put_le32(record + 16 + 16 * c + 4 * k, corners[c][k]);
    put_floats(record + 80, {0.5f, 0.5f, 0.5f, 0.0f, 0.0f, -0.4f, -0.1f, 0.0f, -0.5f, -0.5f, 0.5f, 0.0f});
    put_floats(record + 128, {0.48f, 0.48f, 0.03f, 0.0f, 0.5f, 0.33f, 0.2f, 0.0f, 0.14f, 0.14f, 0.38f, 0.0f});
    put_floats(record + 176, {0.5f, 0.5f, 0.5f, 0.0f});
    card_title_to_sjis(record + 192, title);
    for (uint32_t at : {260u, 324u, 388u})
        std::memcpy(record + at, icon_name, sizeof icon_name);
}

// The folder must exist before a file is created in it.
bool ensure_folder()
{
    if (folder_missing() && card_create_save_folder() < 0) {
        card_messages.error("Failed to create ZEVO save!", 0);
        return false;
    }
    return true;
}

} // namespace

int32_t card_title_to_sjis(uint8_t* destination, const char* text)
{
    int32_t n = 0;
    for (; text[n] != 0; ++n) {
        const int c = static_cast<signed char>(text[n]);
        destination[2 * n] = 0x82;
        destination[2 * n + 1] = static_cast<uint8_t>(c >= 0x61 ? c + 0x20 : c + 0x1F);
    }
    return n;
}

int32_t card_create_save_folder()
{
    if (fioMkdir("mc0:zevo") < 0)
        return -1;
    uint8_t record[CARD_ICON_SYS_SIZE];
    build_icon_sys(record);
    // A file that cannot be written whole (a full card) fails like one that
    // cannot be opened, and the half-made folder goes again, so that the
    // next write makes it afresh instead of keeping a folder without icon.
    const auto write_whole = [](const char* path, const void* bytes, uint32_t n) {
        const int fd = fioOpen(path, mode_create);
        if (fd < 0)
            return false;
        const bool whole = fioWrite(fd, bytes, static_cast<int>(n)) == static_cast<int>(n);
        return fioClose(fd) >= 0 && whole;
    };
    int32_t result = 0;
    if (!write_whole("mc0:zevo/icon.sys", record, sizeof record))
        result = -2;
    else if (!write_whole("mc0:zevo/zozaz.ico", card_icon, CARD_ICON_SIZE))
        result = -6;
    if (result < 0)
        for (const char* made : {"/zevo/zozaz.ico", "/zevo/icon.sys", "/zevo"})
            mcDelete(0, 0, made);
    return result;
}

bool card_read_options_file(options_file& options)
{
    if (!card_usable())
        return false;
    card_file file(options_path, mode_read);
    if (!file.is_open())
        return false;
    if (!file.read(&options, sizeof options)) {
        card_messages.error("Failed to read configuration file!", 0);
        return false;
    }
    return true;
}

void card_take_shared_options(const options_file& file)
{
    frontend_options.renderer = card_on_off(file.renderer);
    frontend_options.sound_on = card_on_off(file.sound_on);
    frontend_options.multimode_tv = card_on_off(file.multimode_tv);
    frontend_options.frame_counter = card_on_off(file.frame_counter);
}

options_file card_shared_options()
{
    return {
        .renderer = static_cast<uint8_t>(frontend_options.renderer),
        .sound_on = static_cast<uint8_t>(frontend_options.sound_on),
        .multimode_tv = static_cast<uint8_t>(frontend_options.multimode_tv),
        .frame_counter = static_cast<uint8_t>(frontend_options.frame_counter),
    };
}

void card_write_options_file(const options_file& options)
{
    if (!card_usable() || !ensure_folder())
        return;
    card_file file(options_path, mode_replace);
    if (!file.is_open()) {
        card_messages.error("Failed to open configuration file!", 0);
        return;
    }
    if (!file.write(&options, sizeof options))
        card_messages.error("Failed to write configuration file!", 0);
}

namespace {

// Writes the SRAM buffer over the cartridge's file at `path` in one write:
// the file keeps its length, so a full card takes it, and the card refuses
// a write whole, so a failure leaves the file as it was.  The failure's
// message, or null.
const char* write_sram(const char* path)
{
    card_info();
    card_file file(path, mode_write);
    if (!file.is_open())
        return "Unable to write SRAM save!";
    copy_name(cart_sram.buffer, cart_info.name_domestic);
    if (!file.write(cart_sram.buffer, SRAM_FILE_HEADER_SIZE + cart_sram.length))
        return "Failed to write SRAM save!";
    return nullptr;
}

} // namespace

void card_open_sram()
{
    if (cart_sram.buffer == nullptr || !card_usable() || !ensure_folder())
        return;
    const cart_path path = cart_file_path(sram_path);
    const uint32_t size = SRAM_FILE_HEADER_SIZE + cart_sram.length;
    {
        card_file file(path.text, mode_read);
        if (file.is_open()) {
            if (!file.read(cart_sram.buffer, size)) {
                card_messages.error("Failed to read SRAM save!", 0);
                return;
            }
        } else {
            std::memset(cart_sram.buffer, 0, size);
            copy_name(cart_sram.buffer, cart_info.name_domestic);
            card_file created(path.text, mode_create);
            if (!created.is_open()) {
                card_messages.error("Unable to create SRAM save!", 0);
                return;
            }
            if (!created.write(cart_sram.buffer, size)) {
                // An empty file would be refused at every later start, and
                // the game's saves with it: the next start creates it afresh.
                created.close();
                mcDelete(0, 0, path.text + 4);
                card_messages.error("Failed to write SRAM save!", 0);
                return;
            }
        }
    }
    card_sram_open = 1;
}

void card_flush_sram()
{
    if (card_sram_open != 1 || cart_sram.buffer == nullptr)
        return;
    if (const char* failure = write_sram(cart_file_path(sram_path).text))
        card_messages.error(failure, 0);
}

bool card_flush_sram_at_power_off()
{
    if (card_sram_open != 1 || cart_sram.buffer == nullptr)
        return true;
    const cart_path path = cart_file_path(sram_path);
    const char* failure = write_sram(path.text);
    if (failure == nullptr)
        return true;
    char line[128];
    std::snprintf(line, sizeof line, "%s (%s)", failure, path.text);
    ee_host_note_box(line);
    return false;
}

void card_save_state_as(const card_state_format& format)
{
    const state_buffer buffer = begin_state_operation();
    if (!buffer)
        return;
    // Cleared for the header's reserved bytes and the padding after the stream.
    std::memset(buffer.get(), 0, state_buffer_size);
    snapshot_save();
    ui_quick_slot_valid = 1;
    if (folder_missing()) {
        card_messages.busy("Creating ZEVO save...");
        if (card_create_save_folder() < 0) {
            card_messages.wait_x("Failed to create ZEVO save!");
            return;
        }
    }
    const cart_path path = cart_file_path("mc0:/zevo/%u.zvs");
    state_file_header header{};
    header.version = format.version;
    copy_name(header.name_domestic, cart_info.name_domestic);
    copy_name(header.name_overseas, cart_info.name_overseas);
    put_le32(header.snapshot_size, format.snapshot_size);
    uint8_t* bytes = buffer.get();
    std::memcpy(bytes, &header, sizeof header);

    lzari_reset(machine_snapshot.bytes, format.snapshot_size, bytes + sizeof header, state_room(format));
    card_messages.busy("Compressing state...");
    const int32_t n = lzari_encode(format.snapshot_size);
    if (n < 0) {
        // Does not fit its room: nothing is written and the game goes on.
        card_messages.wait_x("Unable to write saved state!");
        return;
    }
    const uint32_t total = (CARD_STATE_HEADER_SIZE + static_cast<uint32_t>(n) + 15) & ~15u;
    if (!room_for(path.text, total)) {
        // Replacing the file would empty it first: the previous state stays.
        card_messages.wait_x("Unable to write saved state!");
        return;
    }
    card_file file(path.text, mode_replace);
    if (file.is_open()) {
        card_messages.busy("Writing saved state...");
        if (file.write(bytes, total))
            return;
    }
    card_messages.wait_x("Unable to write saved state!");
}

// A state is refused before anything changes: the running game, the quick
// slot and the card stay as they were.
void card_load_state_as(const card_state_format& format)
{
    const state_buffer buffer = begin_state_operation();
    if (!buffer)
        return;
    const cart_path path = cart_file_path("mc0:/zevo/%u.zvs");
    mc_dir_entry entry{};
    const bool listed = mcGetDir(0, 0, path.text + 4, 0, 1, &entry) == 1;
    card_file file(path.text, mode_read);
    if (!listed || !file.is_open()) {
        card_messages.wait_x("Saved state not found!");
        return;
    }
    const uint32_t size = entry.size;
    if (size < CARD_STATE_HEADER_SIZE || size > state_file_max(format)) {
        card_messages.wait_x("Invalid saved state!");
        return;
    }
    card_messages.busy("Loading saved state...");
    uint8_t* bytes = buffer.get();
    if (!file.read(bytes, size)) {
        card_messages.wait_x("Failed to read saved state!");
        return;
    }
    state_file_header header;
    std::memcpy(&header, bytes, sizeof header);
    if (header.version < format.oldest_version) {
        card_messages.wait_x("Incompatible saved state!");
        return;
    }
    if (get_le32(header.snapshot_size) != format.snapshot_size) {
        card_messages.wait_x("Invalid saved state!");
        return;
    }
    // Decoded aside first: a stream cut short (a truncated file) is refused
    // with the quick slot untouched. The decoder fills the format's length;
    // a shorter format's snapshot ends in zeros.
    const std::unique_ptr<uint8_t[]> decoded(new (std::nothrow) uint8_t[SNAPSHOT_SIZE]);
    if (!decoded) {
        card_messages.wait_x("Failed to allocate memory!");
        return;
    }
    std::memset(decoded.get() + format.snapshot_size, 0, SNAPSHOT_SIZE - format.snapshot_size);
    const uint32_t stream = size - CARD_STATE_HEADER_SIZE;
    lzari_reset(bytes + CARD_STATE_HEADER_SIZE, stream, decoded.get(), format.snapshot_size);
    lzari_decode(format.snapshot_size);
    if (lzari_decode_overrun() > LZARI_LOOKAHEAD_BYTES) {
        card_messages.wait_x("Invalid saved state!");
        return;
    }
    std::memcpy(machine_snapshot.bytes, decoded.get(), SNAPSHOT_SIZE);
    snapshot_load();
    ui_quick_slot_valid = 1;
}
