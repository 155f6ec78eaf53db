// A freshly rebooted IOP for each test: the build's CD folder as "cdrom0:",
// a scratch folder as "tst:", and helpers that make datafiles there and
// start the datafile driver on them through the module loader.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cdvd_server.h"
#include "platform/fileio.h"
#include "platform/iop.h"
#include "scratch_folder.h"
#include "tools/datafile_io.h"

class IopFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SifIopReset(nullptr, 0);
        iop_set_absent_rom_modules("");
        iop_console_clear();
        ASSERT_EQ(fio_set_device_root("cdrom0", ZEVO_CD_DIR), 0);
        cdvd_host.root = ZEVO_CD_DIR;
        fio_remove_device("cdfs");  // another test may have served a folder there
        ASSERT_EQ(fio_set_device_root("tst", dir_.c_str()), 0);
    }

    void TearDown() override
    {
        SifIopReset(nullptr, 0);
        fio_remove_device("tst");
    }

    std::string write_file(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return "tst:" + name;
    }

    // Loads VKDATA from the CD with the datafile path as its argument, as the
    // program does; returns the loader's result.
    static int load_vkdata(const std::string& datafile)
    {
        return SifLoadModule("cdrom0:\\VKDATA.IRX;1", static_cast<int>(datafile.size() + 1), datafile.c_str());
    }

    // Packs items into tst:NAME and starts the driver on it.
    void start_driver(const std::vector<datafile_item>& items, std::vector<size_t> order = {},
                      const std::string& name = "test.dat")
    {
        ASSERT_GT(load_vkdata(write_file(name, datafile_pack(items, std::move(order)))), 0);
        ASSERT_NE(iop_find_device("vkdata"), nullptr) << iop_console_text();
    }

    // Reads a whole entry through the file layer as the program does.
    static std::vector<uint8_t> read_entry(const std::string& path)
    {
        const int fd = fioOpen(path.c_str(), FIO_O_RDONLY);
        if (fd < 0)
            return {};
        const int size = fioLseek(fd, 0, FIO_SEEK_END);
        fioLseek(fd, 0, FIO_SEEK_SET);
        std::vector<uint8_t> data(static_cast<size_t>(std::max(size, 0)));
        const int got = fioRead(fd, data.data(), size);
        fioClose(fd);
        data.resize(static_cast<size_t>(std::max(got, 0)));
        return data;
    }

    const zevo_test::scratch_folder scratch_;
    const std::filesystem::path dir_ = scratch_.path();
};

inline std::vector<uint8_t> pattern_bytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> v(size);
    for (auto& b : v) {
        seed = seed * 1103515245 + 12345;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return v;
}
