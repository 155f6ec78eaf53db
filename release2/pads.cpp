// Six-button pads: the TH protocol on the pad data ports, its clock stamps
// across frame ends, and the resets that restart it.
#include "core/cpu68k.h"
#include "core/machine.h"
#include "core/mem68k.h"
#include "frontend/frontend.h"
#include "platform/pad.h"
#include "release2/release2.h"

six_button_pads_t six_button;
// Starts at 0, Japan; console start-up, the options file, a saved state and a cartridge's
// automatic choice can change it.
uint32_t region_code = 0;

namespace {

// The answer of a pad in the six-button protocol, before the control
// register; pressed buttons read 0.
uint8_t six_button_answer(int port)
{
    six_button_state& s = six_button.port[port];
    // Clocks since arming are the current count plus frame_base less stamp, because the count
    // restarts at each frame end. For example, armed at 100000 with the frame ending at 120000 and
    // a read at 3000: 3000 + 120000 - 100000 = 23000, above 8192, so the phase ends.
    if (s.armed && cpu68k_clock_count + s.frame_base - s.stamp > SIX_BUTTON_TIMEOUT) {
        // With edges back at 0 the read below falls to the three-button answer.
        s.armed = 0;
        s.edges = 0;
        s.frame_base = 0;
    }
    const uint32_t(&pad)[PAD_BUTTONS] = pad_state.pad[port];
    const bool th = mem68k_io_regs.data[port] & 0x40;
    unsigned pressed;
    // After the second edge with TH low, bits 0-3 read 0 and bits 4-5 carry A and START. After the
    // third edge, TH high gives Z, Y, X and Mode in bits 0-3 with B and C above them, and TH low
    // reads bits 0-3 as released. Any other count gives the three-button answer.
    if (s.edges == 2 && !th)
        pressed = 0x0F | pad[PAD_A] << 4 | pad[PAD_START] << 5;
    else if (s.edges == 3 && th)
        pressed = pad[PAD_Z] << 0 | pad[PAD_Y] << 1 | pad[PAD_X] << 2 | pad[PAD_MODE] << 3 | pad[PAD_B] << 4 |
                  pad[PAD_C] << 5;
    else if (s.edges == 3)
        pressed = pad[PAD_A] << 4 | pad[PAD_START] << 5;
    else
        return mem68k_three_button_answer(port);
    const uint8_t ctrl = mem68k_io_regs.ctrl[port];
    // Output pins, the bits set in ctrl, read back the data register. Inputs come from the six low
    // bits. With ctrl 0x40, data 0x40 and Z pressed (0x01), this gives 0x3E | 0x40 = 0x7E.
    return static_cast<uint8_t>((~pressed & 0x3F & ~ctrl) | (mem68k_io_regs.data[port] & ctrl));
}

} // namespace

uint32_t mem68k_io_fetch_byte(uint32_t address)
{
    const uint32_t offset = address - 0xA10000;
    switch (offset) {
    case 0x01:
        // Bit 7 comes from region bit 1 and bit 6 from bit 0. Region 3 gives 0xE0, and region 0
        // gives 0x20.
        return 0x20 | ((region_code >> 1) & 1) << 7 | (region_code & 1) << 6;
    case 0x03:
    case 0x05:
        // Offset 3 is port 0 and offset 5 is port 1.
        return six_button_mode ? six_button_answer(int(offset - 3) / 2)
                               : mem68k_three_button_answer(int(offset - 3) / 2);
    default:
        return mem68k_io_fetch_other(offset);
    }
}

void mem68k_io_store_byte(uint32_t address, uint32_t value)
{
    const uint32_t offset = address - 0xA10000;
    const auto byte = static_cast<uint8_t>(value);
    if (offset == 0x03 || offset == 0x05) {
        const int port = int(offset - 3) / 2;
        six_button_state& s = six_button.port[port];
        // A rising TH edge is judged against the data register before mem68k_io_store_other stores
        // the new byte, so this test must come first.
        if ((byte & 0x40) && !(mem68k_io_regs.data[port] & 0x40))
            ++s.edges;
        // Each third edge re-arms and restamps. Later edges push the count past 3, and reads then
        // give the three-button answer until the phase times out.
        if (s.edges == 3) {
            s.armed = 1;
            s.stamp = cpu68k_clock_count;
        }
    }
    mem68k_io_store_other(offset, byte);
}

void cpu68k_clear_clocks()
{
    // frame_base keeps only the count at the latest frame end, and only for armed ports.
    for (six_button_state& s : six_button.port)
        if (s.armed)
            s.frame_base = cpu68k_clock_count;
    cpu68k_clock_count = 0;
}

void cpu68k_reset()
{
    cpu68k_reset_common();
    for (six_button_state& s : six_button.port)
        s.frame_base = 0;
}

int mem68k_init()
{
    mem68k_init_common();
    for (six_button_state& s : six_button.port) {
        s.edges = 0;
        s.armed = 0;
    }
    return 0;
}

// cart_load_file sets six_button_mode before calling this, so holding Mode while a game loads
// leaves it in three-button mode.
void machine_reset()
{
    machine_reset_common();
    if (pad_mode_held())
        six_button_mode = 0;
}

int pad_mode_held()
{
    unsigned char report[32] = {};
    padRead(0, 0, report);
    // Bytes 2 and 3 form an active-low word. If report stays all zero, every bit counts as
    // pressed.
    const unsigned pressed = ~(unsigned(report[2]) << 8 | report[3]) & 0xFFFF;
    return (pressed & 0x0001) != 0;
}
