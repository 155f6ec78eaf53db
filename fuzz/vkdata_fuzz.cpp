// Datafiles read through the VKDATA driver as the program reads them: the
// driver starts on the file, then every entry the table names is opened,
// sought through and read in pieces, and a name it lacks is asked for.
//
// The driver's code is built into this target, so that its coverage guides
// the fuzzer (a loaded module's counters leave with it) and it restarts on
// each input without a load: an IOP reboot, then its state as a fresh load
// has it, then its start with the loader's own import table.
#include <algorithm>
#include <string>

#include "fuzz/harness.h"
#include "iop/module_imports.cpp"
#include "iop/vkdata/vkdata.cpp"
#include "platform/fileio.h"
#include "platform/iop.h"
#include "tools/datafile_io.h"

namespace fuzz {

namespace {

constexpr int entries_read = 32;
constexpr int pieces_read = 2; // the first read of an entry, then one past its start

// The names in the file's table, decoded as the driver decodes them.
std::vector<std::string> table_names(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    if (size < vkdata_header_size)
        return names;
    const int32_t count = static_cast<int32_t>(data[4] | data[5] << 8 | data[6] << 16 | uint32_t{data[7]} << 24);
    for (int32_t i = 0; i < std::min(count, entries_read); ++i) {
        const size_t at = vkdata_header_size + size_t(i) * vkdata_entry_size;
        if (at + vkdata_entry_size > size)
            break;
        std::string name;
        for (uint32_t k = 0; k < vkdata_name_field; ++k) {
            const auto c = static_cast<uint8_t>(data[at + k] - vkdata_name_constant);
            if (c == 0)
                break;
            name.push_back(static_cast<char>(c));
        }
        names.push_back(name);
    }
    return names;
}

void read_through(const std::string& name)
{
    const int fd = fioOpen(("vkdata:" + name).c_str(), FIO_O_RDONLY);
    if (fd < 0)
        return;
    static uint8_t piece[20000];
    const int size = fioLseek(fd, 0, FIO_SEEK_END);
    fioLseek(fd, size / 2 + 1, FIO_SEEK_SET);
    fioRead(fd, piece, 3);
    fioLseek(fd, 0, FIO_SEEK_SET);
    for (int n = 0; n < pieces_read && fioRead(fd, piece, sizeof piece) > 0; ++n) {
    }
    fioClose(fd);
}

} // namespace

std::vector<bytes> seeds()
{
    std::vector<bytes> out;
    const bytes shipped = read_file(build_dir() / "cd" / "ZEVO.DAT");
    if (!shipped.empty())
        out.push_back(shipped);
    out.push_back(datafile_pack({{"a", {1, 2, 3}}, {"empty", {}}, {"B", bytes(40000, 7)}}, {2, 0, 1}));
    return out;
}

void start() { fio_set_device_root("tst", scratch().c_str()); }

void run(const uint8_t* data, size_t size)
{
    write_file(scratch() / "fuzz.dat", data, size);
    SifIopReset(nullptr, 0);
    iop_console_clear();
    vkdata_state = {};
    char path[] = "cdrom0:\\VKDATA.IRX;1", datafile[] = "tst:fuzz.dat";
    char* argv[] = {path, datafile, nullptr};
    if (iop_module_entry(&iop_module_imports(), 2, argv) < 0)
        return;
    for (const std::string& name : table_names(data, size))
        read_through(name);
    read_through("no such entry");
}

} // namespace fuzz
