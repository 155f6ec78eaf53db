// The IOP stand-in: the module loader with the build's real modules, the
// services they start, the reboot that drops them, and the IOP's memory.
#include <dlfcn.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "iop_fixture.h"
#include "platform/iop_memory.h"
#include "platform/sif.h"

namespace {

// Drives the module loader through SifLoadModule and checks what each start leaves behind:
// file-system devices, RPC servers, mapped module copies and IOP memory. server_exists probes a
// service by binding an RPC client to its id. load_program_modules repeats the program's start-up
// order, and the tests depend on that order: the datafile driver must come first, because the
// three service modules are read through the vkdata device it registers. SifIopReset must then
// drop every device, server and module copy. A last test checks the IOP allocator's placement and
// reuse of blocks directly.
constexpr uint32_t cdvd_server = 0x0B001337;
constexpr uint32_t pcm_server = 0x0B0110C5;
constexpr uint32_t amigamod_server = 0x0BADCA11;

// True only when the bind returns 0 and leaves a server attached to the client, so a failed bind
// and a null server both count as absent.
bool server_exists(uint32_t id)
{
    SifInitRpc(0);
    sif_rpc_client client;
    return SifBindRpc(&client, id, 0) == 0 && client.server != nullptr;
}

// Loads with no argument; every check below takes a positive result as success.
int load(const char* path) { return SifLoadModule(path, 0, nullptr); }

// The program's own start-up: the driver with the 19-byte argument, then the
// three service modules out of the datafile.
void load_program_modules()
{
    static const char argument[] = "cdrom0:\\ZEVO.DAT;1";
    // The size counts the terminating zero: 18 path characters plus one.
    static_assert(sizeof argument == 19);
    // The driver comes first because the three paths below name its vkdata device, which exists
    // only after the driver has started on the datafile.
    ASSERT_GT(SifLoadModule("cdrom0:\\VKDATA.IRX;1", sizeof argument, argument), 0);
    for (const char* m : {"vkdata:cdvd.irx", "vkdata:vkpcm.irx", "vkdata:amigamod.irx"})
        ASSERT_GT(load(m), 0) << m;
}

using IopTest = IopFixture;

TEST_F(IopTest, ServiceModulesLoadOutOfTheDatafileAndGoWithAReboot)
{
    EXPECT_EQ(fioOpen("cdfs:ZEVO.DAT", FIO_O_RDONLY), -ENODEV) << "no CD file system before its module";
    EXPECT_EQ(load("vkdata:cdvd.irx"), -ENODEV) << "no datafile device before its driver";

    static const char argument[] = "cdrom0:\\ZEVO.DAT;1";
    ASSERT_GT(SifLoadModule("cdrom0:\\VKDATA.IRX;1", sizeof argument, argument), 0);
    EXPECT_NE(iop_find_device("vkdata"), nullptr);
    // The server appears only once cdvd.irx runs, so the driver alone does not register it.
    EXPECT_FALSE(server_exists(cdvd_server));
    ASSERT_GT(load("vkdata:cdvd.irx"), 0);
    EXPECT_TRUE(server_exists(cdvd_server));
    const int fd = fioOpen("cdfs:\\ZEVO.DAT", FIO_O_RDONLY);
    EXPECT_GT(fd, 0) << "the CD file system serves the CD folder";
    fioClose(fd);
    EXPECT_FALSE(server_exists(pcm_server));
    EXPECT_FALSE(server_exists(amigamod_server));
    ASSERT_GT(load("vkdata:vkpcm.irx"), 0);
    ASSERT_GT(load("vkdata:amigamod.irx"), 0);
    EXPECT_TRUE(server_exists(pcm_server));
    EXPECT_TRUE(server_exists(amigamod_server));
    // Four mapped copies: the driver plus the three service modules.
    EXPECT_EQ(iop_mapped_module_count(), 4);

    // The reboot must remove every device, file path and server, unmap each module copy and return
    // all IOP memory; the checks below cover each in turn.
    SifIopReset(nullptr, 0);
    EXPECT_EQ(iop_find_device("vkdata"), nullptr);
    EXPECT_EQ(fioOpen("vkdata:credits", FIO_O_RDONLY), -ENODEV);
    EXPECT_EQ(fioOpen("cdfs:ZEVO.DAT", FIO_O_RDONLY), -ENODEV);
    for (const uint32_t id : {cdvd_server, pcm_server, amigamod_server})
        EXPECT_FALSE(server_exists(id)) << std::hex << id;
    EXPECT_EQ(iop_mapped_module_count(), 0) << "every module copy is unmapped";
    EXPECT_EQ(iop_memory_used(), 0u);

    // A second start after the reboot must bring all three servers back, so nothing left from the
    // first load blocks a second registration.
    load_program_modules();
    for (const uint32_t id : {cdvd_server, pcm_server, amigamod_server})
        EXPECT_TRUE(server_exists(id)) << std::hex << id;
}

TEST_F(IopTest, AReloadedModuleStartsFromItsInitialState)
{
    load_program_modules();
    // An entry left open with the datafile open inside the driver.
    const int fd = fioOpen("vkdata:credits", FIO_O_RDONLY);
    char c;
    // The one-byte read makes the driver open the datafile, so the reboot happens while the module
    // holds a host descriptor.
    ASSERT_EQ(fioRead(fd, &c, 1), 1);

    SifIopReset(nullptr, 0);
    EXPECT_EQ(fioRead(fd, &c, 1), -ENODEV) << "a file of a dropped device answers no more";
    fioClose(fd);
    // A copy that kept its state would read through the descriptor of the
    // datafile it had open before the reboot.
    load_program_modules();
    // The read must go through a newly opened datafile to give the entry's expected size and
    // leading text.
    const std::vector<uint8_t> credits = read_entry("vkdata:credits");
    ASSERT_EQ(credits.size(), 4200u);
    EXPECT_STREQ(reinterpret_cast<const char*>(credits.data()), "ZEVO");
}

TEST_F(IopTest, TheLoaderRefusesWhatItCannotStart)
{
    // A text file with a module's extension, which the loader must refuse.
    std::ofstream(dir_ / "text.irx") << "not a module";
    // A loadable object that is no module: zlib has no module entry.
    Dl_info info{};
    // dladdr finds the file of the loaded zlib library from one of its functions; its bytes become
    // plain.irx, a real shared object with no module entry.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &info), 0);
    std::ifstream library(info.dli_fname, std::ios::binary);
    write_file("plain.irx", std::vector<uint8_t>(std::istreambuf_iterator<char>(library), {}));
    const struct {
        const char* path;
        bool loads;
    } cases[] = {
        {"cdrom0:\\NONE.IRX;1", false}, {"tst:text.irx", false},     {"tst:plain.irx", false},
        {"nodevice:x.irx", false},      {"rom0:SIO2MAN", true},      {"rom0:PADMAN", true},
        {"rom0:LIBSD", true},           {"rom0:MCMAN", true},        {"rom0:MCSERV", true},
        {"rom0:OTHER", false},          {"cdrom0:\\LIBSD.IRX;1", true},
    };
    // rom0 loads only the five names expected to load; OTHER, missing files, text and a shared
    // object without an entry are all refused.
    for (const auto& c : cases)
        EXPECT_EQ(load(c.path) > 0, c.loads) << c.path;
    // Five ROM loads succeed yet the count is 1, so ROM modules leave no mapped copy and refused
    // loads leave none either.
    EXPECT_EQ(iop_mapped_module_count(), 1) << "only LIBSD.IRX stays";
}

TEST_F(IopTest, AbsentRomModulesFailToLoad)
{
    // A comma-separated list with spaces after the commas; only the named modules become
    // unavailable from rom0.
    iop_set_absent_rom_modules("LIBSD, MCSERV");
    EXPECT_LT(load("rom0:LIBSD"), 0);
    EXPECT_LT(load("rom0:MCSERV"), 0);
    EXPECT_GT(load("rom0:MCMAN"), 0);
    EXPECT_GT(load("rom0:SIO2MAN"), 0);
    EXPECT_GT(load("cdrom0:\\LIBSD.IRX;1"), 0) << "the CD's sound library stands in";
}

TEST(IopMemoryTest, BlocksAreFreedAndTheirRoomTakenAgain)
{
    iop_memory_reset();
    // Blocks are placed end to end from the base, each size rounded up: 100 takes 128 bytes and
    // 1000 takes 1024.
    const uint32_t a = iop_alloc(100), b = iop_alloc(1000), c = iop_alloc(64);
    EXPECT_EQ(a, iop_memory_base);
    EXPECT_EQ(b, a + 128);
    EXPECT_EQ(c, b + 1024);
    EXPECT_EQ(iop_free(b), 0);
    // A second free of the same block and a free of an address inside a block both give -1; only
    // the start of a live block is accepted.
    EXPECT_EQ(iop_free(b), -1);
    EXPECT_EQ(iop_free(b + 64), -1);
    // A freed block gives no host pointer.
    EXPECT_EQ(iop_block_pointer(b, 1), nullptr);
    // The 1024-byte gap left by b cannot hold 2000, so the block goes right after c's 64 bytes.
    EXPECT_EQ(iop_alloc(2000), c + 64) << "too large for the gap";
    // 960 fits b's old gap, and the lowest gap that fits is chosen over the room after the
    // 2000-byte block.
    EXPECT_EQ(iop_alloc(960), b) << "the lowest gap that holds it";
    // Blocks are already taken, so a request for the whole memory fails with 0.
    EXPECT_EQ(iop_alloc(iop_memory_size), 0u);
    // A tune loaded at every return to the menus never runs the memory out.
    for (int i = 0; i < 100; ++i) {
        // Each block is freed before the next is taken, so a hundred such loads must reuse the
        // same room instead of growing.
        const uint32_t t = iop_alloc(300000);
        ASSERT_NE(t, 0u);
        ASSERT_EQ(iop_free(t), 0);
    }
    iop_memory_reset();
    EXPECT_EQ(iop_memory_used(), 0u);
}

}  // namespace
