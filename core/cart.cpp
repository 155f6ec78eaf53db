// Cartridge images: loading, de-interleaving, the header and the SRAM window.
#include "core/cart.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/machine.h"
#include "core/mem68k.h"
#include "frontend/frontend.h"
#include "platform/fileio.h"

cart_image_t cart_image;
cart_info_t cart_info;
cart_sram_t cart_sram;

namespace {

constexpr uint32_t smd_header = 512;
constexpr uint32_t smd_block = 16384;
constexpr uint32_t sram_limit = 0x1000000; // the 24-bit space

struct free_deleter {
    void operator()(uint8_t* p) const noexcept { std::free(p); }
};
using buffer_ptr = std::unique_ptr<uint8_t, free_deleter>;

// A zeroed buffer of `length` bytes and the zero bytes that follow an image.
buffer_ptr alloc_image(uint32_t length)
{
    return buffer_ptr(static_cast<uint8_t*>(std::calloc(size_t{length} + CART_IMAGE_PAD, 1)));
}

// Closes a platform file however the load ends.
struct file_guard {
    int fd;
    ~file_guard()
    {
        if (fd > 0)
            fioClose(fd);
    }
    void close()
    {
        fioClose(fd);
        fd = -1;
    }
};

bool is_smd(const uint8_t* file, uint32_t length)
{
    if (file[8] == 0xAA && file[9] == 0xBB && file[10] == 0x06)
        return true;
    return length >= 0x2282 && file[0x280] == 'E' && file[0x281] == 'A' && file[0x2280] == 'S' && file[0x2281] == 'G';
}

// Each 16 KB block holds the odd-addressed bytes first, then the even ones.
void deinterleave(uint8_t* image, const uint8_t* blocks, uint32_t length)
{
    for (uint32_t b = 0; b < length; b += smd_block) {
        const uint8_t* odd = blocks + b;
        const uint8_t* even = odd + smd_block / 2;
        for (uint32_t k = 0; k < smd_block / 2; ++k) {
            image[b + 2 * k] = even[k];
            image[b + 2 * k + 1] = odd[k];
        }
    }
}

void free_sram()
{
    std::free(cart_sram.buffer);
    cart_sram.buffer = nullptr;
    cart_sram.data = nullptr;
}

void no_sram()
{
    cart_sram.mapped = 0;
    cart_sram.length = 0;
    cart_sram.start = 0;
    cart_sram.end = 0;
}

// The SRAM window the header announces; a window that does not fit the 68000
// space (or ends before it starts) counts as none.
void setup_sram(const uint8_t* header)
{
    free_sram();
    if (header[0x1B0] != 'R' || header[0x1B1] != 'A') {
        no_sram();
        return;
    }
    uint32_t s = mem68k_get_be<4>(header + 0x1B4);
    uint32_t e = mem68k_get_be<4>(header + 0x1B8);
    if (s == e) {
        no_sram();
        return;
    }
    s &= ~1u;
    if ((e & 1) == 0)
        e += 1;
    const uint64_t end = uint64_t{e} + 1;
    if (!(s < end && end <= sram_limit)) {
        log_warning("SRAM window %X-%X ignored", s, e);
        no_sram();
        return;
    }
    const uint32_t length = static_cast<uint32_t>(end) - s;
    const size_t size = (size_t{length} + SRAM_FILE_HEADER_SIZE + 15) & ~size_t{15};
    auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(16, size));
    if (buffer == nullptr) {
        log_warning("No memory for SRAM of %d bytes", length);
        no_sram();
        return;
    }
    // Cleared, so that a game without a saved file finds the same SRAM on
    // every run; the front-end reads the saved file over it.
    std::memset(buffer, 0, size);
    cart_sram.buffer = buffer;
    cart_sram.data = buffer + SRAM_FILE_HEADER_SIZE;
    cart_sram.start = s;
    cart_sram.end = static_cast<uint32_t>(end);
    cart_sram.length = length;
    // Outside the image the SRAM is visible from the first instruction;
    // inside it the game switches it on through the control register.
    cart_sram.mapped = s >= cart_image.length ? 1 : 0;
}

bool ends_with_ignoring_case(const char* path, const char* ending)
{
    const size_t n = std::strlen(path);
    return n >= 3 && util_strcasecmp(path + n - 3, ending) == 0;
}

} // namespace

void cart_unload()
{
    if (cart_image.owned)
        std::free(cart_image.data);
    cart_image = {};
    free_sram();
    no_sram();
}

uint16_t cart_checksum(const uint8_t* data, uint32_t length)
{
    if (length & 1) {
        length &= ~1u;
        log_warning("checksum routines given odd length (%d)", length);
    }
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; i += 2)
        sum += mem68k_get_be<2>(data + i);
    return static_cast<uint16_t>(sum);
}

void cart_clean_text(char* dst, const uint8_t* src, int n)
{
    char* out = dst;
    bool in_word = false;
    for (int i = 0; i < n - 1 && src[i] != 0; ++i) {
        const uint8_t c = src[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            const char lower = static_cast<char>(c | 0x20);
            *out++ = in_word ? lower : static_cast<char>(lower - 0x20);
            in_word = true;
        } else if (c == ' ') {
            if (in_word)
                *out++ = ' ';
            in_word = false;
        } else if (c >= 0x21 && c <= 0x7E) {
            *out++ = static_cast<char>(c);
            in_word = false;
        }
    }
    while (out > dst && out[-1] == ' ')
        --out;
    *out = 0;
}

void cart_parse_header_common()
{
    cart_info = {};
    // The header is read from a copy, so an image shorter than its header
    // reads zeros there.
    uint8_t header[0x200] = {};
    if (cart_image.data != nullptr)
        std::memcpy(header, cart_image.data, cart_image.length < sizeof header ? cart_image.length : sizeof header);

    cart_clean_text(cart_info.console, header + 0x100, 16);
    cart_clean_text(cart_info.copyright, header + 0x110, 16);
    cart_clean_text(cart_info.name_domestic, header + 0x120, 48);
    cart_clean_text(cart_info.name_overseas, header + 0x150, 48);
    if (header[0x180] == 'G' && header[0x181] == 'M')
        cart_info.kind = CART_KIND_GAME;
    else if (header[0x180] == 'A' && header[0x181] == 'I')
        cart_info.kind = CART_KIND_AI;
    cart_clean_text(cart_info.product_code, header + 0x182, 12);
    cart_info.checksum = cart_image.length > sizeof header
                             ? cart_checksum(cart_image.data + sizeof header, cart_image.length - sizeof header)
                             : 0;
    cart_clean_text(cart_info.memo, header + 0x1C8, 28);

    char* country = cart_info.country;
    for (int i = 0x1F0; i < 0x200; ++i) {
        const uint8_t c = header[i];
        if (c != 0 && c != ' ')
            *country++ = static_cast<char>(c);
        if (i < 0x1FF) {
            cart_info.japan |= c == 'J';
            cart_info.usa |= c == 'U';
            cart_info.europe |= c == 'E';
        }
    }
    *country = 0;

    setup_sram(header);
}

// Until the image is complete, cart_image stays empty: a failed load leaves
// no image behind.
void cart_read_file(const char* path)
{
    if (cart_image.owned)
        std::free(cart_image.data);
    cart_image = {};

    file_guard file{fioOpen(path, FIO_O_RDONLY)};
    if (file.fd <= 0)
        ui_emulation_error("Error loading rom!!");

    const int size = fioLseek(file.fd, 0, FIO_SEEK_END);
    fioLseek(file.fd, 0, FIO_SEEK_SET);
    if (size < static_cast<int>(smd_header))
        ui_emulation_error("File is too small");
    uint32_t length = static_cast<uint32_t>(size);

    buffer_ptr buffer = alloc_image(length);
    if (!buffer)
        ui_emulation_error("Out of memory!");

    // Ask for everything still missing until a read gives 0 or less.
    uint32_t got = 0;
    int r;
    for (;;) {
        const uint32_t asked = length - got;
        r = fioRead(file.fd, buffer.get() + got, static_cast<int>(asked));
        if (r <= 0 || static_cast<uint32_t>(r) > asked)
            break;
        got += static_cast<uint32_t>(r);
    }
    file.close();
    if (r == -1)
        ui_emulation_error("bytes == -1");
    if (r != 0)
        ui_emulation_error("invalid return code from read()");
    if (got < length) {
        log_warning("%d bytes left to read?!", length - got);
        ui_emulation_error("Error whilst loading file");
    }

    const bool smd = is_smd(buffer.get(), length);
    if (smd && ends_with_ignoring_case(path, "bin"))
        log_notice("File extension (bin) does not match detected type (smd)");
    if (!smd && ends_with_ignoring_case(path, "smd"))
        log_notice("File extension (smd) does not match detected type (bin)");

    if (smd) {
        // An .smd file without a single block of data is as corrupt as one
        // whose data is not a whole number of blocks.
        const uint32_t data_length = length - smd_header;
        if (data_length == 0 || data_length % smd_block != 0)
            ui_emulation_error("Image is corrupt.");
        buffer_ptr image = alloc_image(data_length);
        if (!image)
            ui_emulation_error("Out of memory!");
        deinterleave(image.get(), buffer.get() + smd_header, data_length);
        buffer = std::move(image);
        length = data_length;
    }

    cart_image = {buffer.release(), length, 1};
}

void cart_log_loaded()
{
    log_notice("Loaded '%s'/'%s' (%s %04X %s)", cart_info.name_domestic, cart_info.name_overseas,
               cart_info.product_code, cart_info.checksum, cart_info.country);
}
