/*
 * Checks the datafile at start-up and loads the menu's picture and texts from it. The check reads
 * all of "cdrom0:\ZEVO.DAT;1" and compares its count of zero bytes with datafile_expected_zeros,
 * which console start-up sets before the check runs. The pictures and texts are read through
 * "vkdata:" entries. Every failure goes to ui_show_error as a fatal box.
 */
#include "frontend/datafile.h"

#include <algorithm>
#include <cstring>

#include "frontend/frontend.h"
#include "platform/ee_memory.h"
#include "platform/fileio.h"

uint32_t datafile_expected_zeros;
ui_background_t ui_background;
char ui_scroller_text[ui_scroller_capacity];
char ui_credits_text[ui_credits_capacity];
char ui_disclaimer_text[ui_disclaimer_capacity];

namespace {

// The size of an open file by seeking to its end; the position goes back to 0.
int file_size(int fd)
{
    // The end offset is the size; an error result from the seek passes through unchanged. The
    // second seek rewinds so the next read starts at byte 0.
    const int size = fioLseek(fd, 0, FIO_SEEK_END);
    fioLseek(fd, 0, FIO_SEEK_SET);
    return size;
}

}  // namespace

uint32_t datafile_count_zeros(const uint8_t* bytes, int32_t length)
{
    if (length < 1)
        return 0;
    return static_cast<uint32_t>(std::count(bytes, bytes + length, uint8_t{0}));
}

void datafile_check()
{
    const int fd = fioOpen("cdrom0:\\ZEVO.DAT;1", FIO_O_RDONLY);
    // A descriptor of 0 counts as a failure here too, not only a negative one.
    if (fd < 1) {
        ui_show_error("Unable to locate datafile", 1);
        return;
    }
    const int size = file_size(fd);
    uint32_t zeros = 0;
    if (size > 0) {
        // The whole file is held at once just to be counted, then freed.
        auto* block = static_cast<uint8_t*>(ee_alloc(static_cast<size_t>(size), 16));
        if (block == nullptr) {
            fioClose(fd);
            ui_show_error("Failed to allocate memory!\n", 1);
            return;
        }
        const int got = fioRead(fd, block, size);
        // The count covers only the bytes actually read; a failed read (negative) counts 0 through
        // datafile_count_zeros.
        zeros = datafile_count_zeros(block, got);
        ee_free(block);
    }
    fioClose(fd);
    if (zeros != datafile_expected_zeros)
        ui_show_error("Datafile is damaged\n", 1);
}

iif_image* datafile_read_picture(const char* entry, uint32_t width, uint32_t height, const char* failed)
{
    const int fd = fioOpen(entry, FIO_O_RDONLY);
    if (fd < 0) {
        ui_show_error(failed, 1);
        return nullptr;
    }
    const int size = file_size(fd);
    // The file must hold at least the header plus 4 bytes per pixel: for 320x240, the header plus
    // 307200 bytes. Larger files pass and are kept whole.
    if (size < static_cast<int>(sizeof(iif_image) + width * height * 4)) {
        fioClose(fd);
        ui_show_error(failed, 1);
        return nullptr;
    }
    auto* picture = static_cast<iif_image*>(ee_alloc(static_cast<size_t>(size), 16));
    if (picture == nullptr) {
        fioClose(fd);
        ui_show_error("Failed to allocate memory!\n", 1);
        return nullptr;
    }
    const int got = fioRead(fd, picture, size);
    fioClose(fd);
    // The magic, the size and the dimensions are checked only after the read, so a bad picture's
    // block is freed before the fatal box.
    if (got != size || std::memcmp(picture->magic, "IIF1", 4) != 0 || picture->width != width ||
        picture->height != height) {
        ee_free(picture);
        ui_show_error(failed, 1);
        return nullptr;
    }
    return picture;
}

void datafile_load_background()
{
    ui_background.picture = datafile_read_picture("vkdata:zevobg.iif", 320, 240, "Failed to read background bitmap!\n");
    // loaded becomes 1 only for a whole picture, and only then do the error boxes draw it.
    ui_background.loaded = ui_background.picture != nullptr;
}

void datafile_load_texts()
{
    // Each text is read into its buffer from the start. Bytes past a short entry keep their
    // earlier contents (zero for these static buffers).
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
            // A missing entry stops the loop, so texts after it are not read.
            ui_show_error("Failed to read from datafile!\n", 1);
            return;
        }
        // An entry longer than the buffer is cut at the capacity; a size of 0 or less reads
        // nothing.
        const int size = std::min(file_size(fd), t.capacity);
        if (size > 0)
            fioRead(fd, t.buffer, size);
        fioClose(fd);
    }
}
