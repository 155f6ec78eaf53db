#include "frontend/datafile.h"

#include <algorithm>
#include <cstring>

#include "datafile_zeros.h"
#include "frontend/frontend.h"
#include "platform/ee_memory.h"
#include "platform/fileio.h"

uint32_t datafile_expected_zeros;
ui_background_t ui_background;
char ui_scroller_text[ui_scroller_capacity];
char ui_credits_text[ui_credits_capacity];
char ui_disclaimer_text[ui_disclaimer_capacity];

namespace {

constexpr uint32_t background_width = 320;
constexpr uint32_t background_height = 240;
constexpr int background_bytes = sizeof(iif_image) + background_width * background_height * 4;

// The size of an open file by seeking to its end; the position goes back to 0.
int file_size(int fd)
{
    const int size = fioLseek(fd, 0, FIO_SEEK_END);
    fioLseek(fd, 0, FIO_SEEK_SET);
    return size;
}

}  // namespace

uint32_t datafile_shipped_zeros() { return datafile_built_zeros; }

uint32_t datafile_count_zeros(const uint8_t* bytes, int32_t length)
{
    if (length < 1)
        return 0;
    return static_cast<uint32_t>(std::count(bytes, bytes + length, uint8_t{0}));
}

void datafile_check()
{
    const int fd = fioOpen("cdrom0:\\ZEVO.DAT;1", FIO_O_RDONLY);
    if (fd < 1) {
        ui_show_error("Unable to locate datafile", 1);
        return;
    }
    const int size = file_size(fd);
    uint32_t zeros = 0;
    if (size > 0) {
        auto* block = static_cast<uint8_t*>(ee_alloc(static_cast<size_t>(size), 16));
        if (block == nullptr) {
            fioClose(fd);
            ui_show_error("Failed to allocate memory!\n", 1);
            return;
        }
        const int got = fioRead(fd, block, size);
        zeros = datafile_count_zeros(block, got);
        ee_free(block);
    }
    fioClose(fd);
    if (zeros != datafile_expected_zeros)
        ui_show_error("Datafile is damaged\n", 1);
}

// Only a whole 320x240 IIF1 picture counts as loaded: the flag is set once it
// has been read and checked.
void datafile_load_pictures()
{
    static constexpr const char* failed = "Failed to read background bitmap!\n";
    const int fd = fioOpen("vkdata:zevobg.iif", FIO_O_RDONLY);
    if (fd < 0) {
        ui_show_error(failed, 1);
        return;
    }
    const int size = file_size(fd);
    if (size < background_bytes) {
        fioClose(fd);
        ui_show_error(failed, 1);
        return;
    }
    auto* picture = static_cast<iif_image*>(ee_alloc(static_cast<size_t>(size), 16));
    if (picture == nullptr) {
        fioClose(fd);
        ui_show_error("Failed to allocate memory!\n", 1);
        return;
    }
    const int got = fioRead(fd, picture, size);
    fioClose(fd);
    if (got != size || std::memcmp(picture->magic, "IIF1", 4) != 0 || picture->width != background_width ||
        picture->height != background_height) {
        ee_free(picture);
        ui_show_error(failed, 1);
        return;
    }
    ui_background.picture = picture;
    ui_background.loaded = 1;
}

void datafile_load_texts()
{
    static constexpr struct {
        const char* entry;
        char* buffer;
        int capacity;
    } texts[] = {
        {"vkdata:main_menu_scroller", ui_scroller_text, ui_scroller_capacity},
        {"vkdata:credits", ui_credits_text, ui_credits_capacity},
        {"vkdata:disclaimer", ui_disclaimer_text, ui_disclaimer_capacity},
    };
    for (const auto& t : texts) {
        const int fd = fioOpen(t.entry, FIO_O_RDONLY);
        if (fd < 0) {
            ui_show_error("Failed to read from datafile!\n", 1);
            return;
        }
        const int size = std::min(file_size(fd), t.capacity);
        if (size > 0)
            fioRead(fd, t.buffer, size);
        fioClose(fd);
    }
}
