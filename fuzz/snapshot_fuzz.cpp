// Machine snapshots (the quick-save slot and the saved states' payload)
// loaded into the reset machine, which then runs a frame.
//
// Input: a base record (the first byte picks one of the free cartridges'
// machines after a second of play, or an all-zero record), then patches over
// it, each a 3-byte little-endian offset (taken modulo the record's size), a
// length byte and that many bytes.  Small inputs so reach every field of the
// 140 KB record, from records a game really left.
#include <algorithm>

#include "fuzz/saved_machines.h"

namespace fuzz {

namespace {

std::vector<bytes> bases;

void keep_base(const bytes&) { bases.emplace_back(machine_snapshot.bytes, machine_snapshot.bytes + SNAPSHOT_SIZE); }

void patch(bytes& out, uint32_t offset, std::initializer_list<uint8_t> values)
{
    out.insert(out.end(), {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(values.size())});
    out.insert(out.end(), values);
}

} // namespace

std::vector<bytes> seeds()
{
    using at = snapshot_layout;
    for_each_saved_machine(keep_base);
    std::vector<bytes> out;
    for (size_t i = 0; i <= bases.size(); ++i)
        out.push_back({uint8_t(i)});
    // The other region; a 68000 stopped with an interrupt waiting; the Z80
    // running in a bank at the top of the 68000's space.
    bytes region{0};
    patch(region, at::pal, {1});
    bytes stopped{0};
    patch(stopped, at::cpu68k + 80, {6});
    patch(stopped, at::cpu68k + 12, {1});
    bytes z80{0};
    patch(z80, at::z80_running, {1, 0});
    patch(z80, at::z80_bank, {0x00, 0x80, 0xFF, 0x00});
    out.insert(out.end(), {region, stopped, z80});
    return out;
}

void start()
{
    for_each_saved_machine(keep_base);
    start_image(host_cartridge().data(), host_cartridge().size());
}

void run(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const size_t base = data[0] % (bases.size() + 1);
    if (base < bases.size())
        std::memcpy(machine_snapshot.bytes, bases[base].data(), SNAPSHOT_SIZE);
    else
        std::memset(machine_snapshot.bytes, 0, SNAPSHOT_SIZE);
    for (size_t at = 1; at + 4 <= size;) {
        const uint32_t offset = (data[at] | data[at + 1] << 8 | data[at + 2] << 16) % SNAPSHOT_SIZE;
        const size_t n = std::min<size_t>({data[at + 3], size - at - 4, SNAPSHOT_SIZE - offset});
        std::memcpy(machine_snapshot.bytes + offset, data + at + 4, n);
        at += 4 + n;
    }
    reset_machine();
    try {
        snapshot_load();
    } catch (const EmulationError&) {
        return;
    }
    run_frames(1);
}

} // namespace fuzz
