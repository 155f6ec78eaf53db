// The I/O ports with the version register and the pads (0xA10000), the Z80
// bus request and reset lines (0xA11000), and the cartridge's SRAM window
// with its control register (0xA130F1).

#include "core/cart.h"
#include "core/cpu68k.h"
#include "core/log.h"
#include "core/mem68k.h"
#include "frontend/frontend.h"
#include "sound/sound.h"
#include "vdp/vdp.h"
#include "z80/cpuz80.h"

mem68k_io_regs_t mem68k_io_regs;

namespace {

// Three-button pad: TH (bit 6 of the data register as last written) selects
// which half of the buttons the read shows; pressed buttons read 0.  Lines set
// as outputs in the control register read back the data register.
uint8_t pad_read(const uint32_t (&pad)[PAD_BUTTONS], uint8_t ctrl, uint8_t data)
{
    unsigned pressed;
    if (data & 0x40) {
        pressed = pad[PAD_UP] << 0 | pad[PAD_DOWN] << 1 | pad[PAD_LEFT] << 2 | pad[PAD_RIGHT] << 3 |
                  pad[PAD_B] << 4 | pad[PAD_C] << 5;
    } else {
        pressed = pad[PAD_UP] << 0 | pad[PAD_DOWN] << 1 | 0x0C | pad[PAD_A] << 4 | pad[PAD_START] << 5;
    }
    const unsigned buttons = ~pressed & 0x3F;
    return static_cast<uint8_t>((buttons & ~ctrl) | (data & ctrl));
}

// SRAM: an access is served when its first byte lies in the window.  The
// bytes of a word or long that run past the window's end read 0 and their
// writes are dropped, so no access leaves the buffer.
bool sram_in_window(uint32_t address)
{
    return cart_sram.mapped && cart_sram.length != 0 && address >= cart_sram.start && address < cart_sram.end;
}

template <int N> uint32_t sram_fetch(uint32_t address)
{
    if (!sram_in_window(address))
        return 0;
    uint32_t v = 0;
    for (uint32_t a = address; a < address + N; ++a)
        v = (v << 8) | (a < cart_sram.end ? cart_sram.data[a - cart_sram.start] : 0u);
    return v;
}

template <int N> void sram_store(uint32_t address, uint32_t value)
{
    if (cart_sram.write_protected || !sram_in_window(address))
        return;
    for (uint32_t a = address; a < address + N; ++a)
        if (a < cart_sram.end)
            cart_sram.data[a - cart_sram.start] = static_cast<uint8_t>(value >> (8 * (N - 1 - (a - address))));
}

void ctrl_reset_line(bool released)
{
    if (released) {
        cpuz80_release_reset();
    } else {
        cpuz80_hold_reset();
        sound_ym2612_reset();
    }
}

} // namespace

// I/O ports.  The data ports and the version register differ between the
// releases (release1/pads.cpp and release2/pads.cpp); the rest is shared.

uint8_t mem68k_three_button_answer(int port)
{
    return pad_read(pad_state.pad[port], mem68k_io_regs.ctrl[port], mem68k_io_regs.data[port]);
}

uint32_t mem68k_io_fetch_other(uint32_t offset)
{
    switch (offset) {
    case 0x07:
        return mem68k_io_regs.data[2] & mem68k_io_regs.ctrl[2];
    case 0x09:
    case 0x0B:
    case 0x0D:
        return mem68k_io_regs.ctrl[(offset - 9) / 2];
    default:
        log_warning("%08X [IO] Invalid memory fetch (byte) 0x%X", cpu68k_regs.pc, offset);
        return 0;
    }
}
uint32_t mem68k_io_fetch_word(uint32_t address) { return mem68k_io_fetch_byte(address + 1); }
uint32_t mem68k_io_fetch_long(uint32_t address)
{
    return mem68k_io_fetch_byte(address + 1) << 16 | mem68k_io_fetch_byte(address + 3);
}

void mem68k_io_store_other(uint32_t offset, uint8_t byte)
{
    switch (offset) {
    case 0x03:
    case 0x05:
    case 0x07:
        mem68k_io_regs.data[(offset - 3) / 2] = byte;
        break;
    case 0x09:
    case 0x0B:
        if (byte != 0x40) {
            if (offset == 0x09)
                log_warning("%08X [IO] Unknown controller 1 setting (0x%X)", cpu68k_regs.pc, byte);
            else
                log_warning("%08X [IO] Unknown controller 2 setting (0x%X)", cpu68k_regs.pc, byte);
        }
        mem68k_io_regs.ctrl[(offset - 9) / 2] = byte;
        break;
    case 0x0D:
        mem68k_io_regs.ctrl[2] = byte;
        break;
    default:
        log_warning("%08X [IO] Invalid memory store (byte) 0x%X", cpu68k_regs.pc, offset);
        break;
    }
}
void mem68k_io_store_word(uint32_t address, uint32_t value)
{
    if ((value & 0xFF00) != 0)
        log_warning("%08X [IO] Word store to %X of %X", cpu68k_regs.pc, address, value & 0xFFFF);
    mem68k_io_store_byte(address + 1, value & 0xFF);
}
void mem68k_io_store_long(uint32_t address, uint32_t value)
{
    mem68k_io_store_word(address, value >> 16);
    mem68k_io_store_word(address + 2, value & 0xFFFF);
}

// Z80 bus request (0xA11100) and reset (0xA11200)

uint32_t mem68k_ctrl_fetch_byte(uint32_t address)
{
    const uint32_t offset = address - 0xA11000;
    if (offset == 0x100)
        return cpuz80_bus.running ? 1 : 0;
    log_warning("%08X [CTRL] Invalid memory fetch (byte) 0x%X", cpu68k_regs.pc, offset);
    return 0;
}
uint32_t mem68k_ctrl_fetch_word(uint32_t address)
{
    const uint32_t offset = address - 0xA11000;
    if (offset == 0x100)
        return cpuz80_bus.running ? 0x0100 : 0;
    log_warning("%08X [CTRL] Invalid memory fetch (word) 0x%X", cpu68k_regs.pc, offset);
    return 0;
}
uint32_t mem68k_ctrl_fetch_long(uint32_t address)
{
    log_warning("%08X [CTRL] Invalid memory fetch (long) 0x%X", cpu68k_regs.pc, address - 0xA11000);
    return 0;
}
void mem68k_ctrl_store_byte(uint32_t address, uint32_t value)
{
    const uint32_t offset = address - 0xA11000;
    switch (offset) {
    case 0x000:
    case 0x001:
    case 0x101:
    case 0x201:
        break;
    case 0x100:
        if (value & 1)
            cpuz80_bus_request();
        else
            cpuz80_bus_release();
        break;
    case 0x200:
        ctrl_reset_line((value & 1) != 0);
        break;
    default:
        log_warning("%08X [CTRL] Invalid memory store (byte) 0x%X", cpu68k_regs.pc, offset);
        break;
    }
}
void mem68k_ctrl_store_word(uint32_t address, uint32_t value)
{
    const uint32_t offset = address - 0xA11000;
    switch (offset) {
    case 0x000:
        break;
    case 0x100:
        if ((value & 0xFFFF) == 0x0100)
            cpuz80_bus_request();
        else
            cpuz80_bus_release();
        break;
    case 0x200:
        ctrl_reset_line((value & 0x100) != 0);
        break;
    default:
        log_warning("%08X [CTRL] Invalid memory store (word) 0x%X", cpu68k_regs.pc, offset);
        break;
    }
}
void mem68k_ctrl_store_long(uint32_t, uint32_t) {}

// SRAM window

void mem68k_map_sram()
{
    // A window that ends inside a page still maps that page; a cartridge
    // without SRAM maps nothing.
    if (cart_sram.length == 0)
        return;
    const uint32_t first = cart_sram.start >> 12;
    const uint32_t last = (cart_sram.end - 1) >> 12;
    for (uint32_t p = first; p <= last; ++p) {
        mem68k_page_table.memptr[p] = mem68k_unmapped_memptr;
        mem68k_page_table.fetch_byte[p] = mem68k_sram_fetch_byte;
        mem68k_page_table.fetch_word[p] = mem68k_sram_fetch_word;
        mem68k_page_table.fetch_long[p] = mem68k_sram_fetch_long;
        mem68k_page_table.store_byte[p] = mem68k_sram_store_byte;
        mem68k_page_table.store_word[p] = mem68k_sram_store_word;
        mem68k_page_table.store_long[p] = mem68k_sram_store_long;
    }
}

uint32_t mem68k_sram_control(uint8_t value)
{
    if ((value & 1) && !cart_sram.mapped && cart_sram.length != 0) {
        mem68k_map_sram();
        cart_sram.mapped = 1;
    } else if (!(value & 1) && cart_sram.mapped) {
        mem68k_map_defaults();
        cart_sram.mapped = 0;
    }
    cart_sram.write_protected = (value & 2) ? 1 : 0;
    return cart_sram.write_protected;
}

uint32_t mem68k_sram_fetch_byte(uint32_t address) { return sram_fetch<1>(address); }
uint32_t mem68k_sram_fetch_word(uint32_t address) { return sram_fetch<2>(address); }
uint32_t mem68k_sram_fetch_long(uint32_t address) { return sram_fetch<4>(address); }
void mem68k_sram_store_byte(uint32_t address, uint32_t value) { sram_store<1>(address, value); }
void mem68k_sram_store_word(uint32_t address, uint32_t value) { sram_store<2>(address, value); }
void mem68k_sram_store_long(uint32_t address, uint32_t value) { sram_store<4>(address, value); }
