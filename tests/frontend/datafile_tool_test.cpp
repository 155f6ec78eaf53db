// The datafile tool as the build and a person run it: pack, list, extract,
// and the refusal of tunes that are missing or not 4-channel modules.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// status is the tool's exit code, or -1 when popen failed or the tool did not exit normally.
struct run_result {
    int status;
    std::string output;
};

run_result run_tool(const std::string& arguments)
{
    // The tool is found relative to ZEVO_CD_DIR. stderr is merged into stdout so refusal messages
    // reach output.
    const std::string command = std::string(ZEVO_CD_DIR) + "/../tools/zevo-datafile " + arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    run_result r{-1, ""};
    if (p == nullptr)
        return r;
    char buffer[256];
    // Reads until fread returns 0, so output holds everything the tool printed.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        r.output.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class DatafileTool : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }
    static std::string module_bytes(const char* tag)
    {
        // 2000 bytes of 0x11 with the four-character tag at offset 1080. Only the tag differs
        // between the accepted and the refused module.
        std::string m(2000, '\x11');
        m.replace(1080, 4, tag);
        return m;
    }

    const zevo_test::scratch_folder scratch_;
    const fs::path dir_ = scratch_.path();
};

TEST_F(DatafileTool, PacksListsAndExtracts)
{
    const std::string tune = write("tune.mod", module_bytes("M.K."));
    // The embedded zero makes 11 bytes, so extract must copy bytes and not stop at a terminator.
    const std::string text = write("text", std::string("hello\0world", 11));
    const std::string dat = (dir_ / "out.dat").string();
    const run_result packed = run_tool("pack " + dat + " song.mod=" + tune + " greeting=" + text);
    ASSERT_EQ(packed.status, 0) << packed.output;

    const run_result listed = run_tool("list " + dat);
    EXPECT_EQ(listed.status, 0);
    // Each line is the size right-aligned in 8 columns, two spaces, then the name, in packing
    // order, followed by the entry count.
    EXPECT_EQ(listed.output, "    2000  song.mod\n      11  greeting\n2 entries\n");

    ASSERT_EQ(run_tool("extract " + dat + " " + (dir_ / "x").string() + " greeting").status, 0);
    std::ifstream in(dir_ / "x" / "greeting", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("hello\0world", 11));
    // Only the named entry is extracted.
    EXPECT_FALSE(fs::exists(dir_ / "x" / "song.mod"));
}

TEST_F(DatafileTool, RefusesWhatTheDatafileCannotHold)
{
    const std::string dat = (dir_ / "out.dat").string();
    const struct {
        std::string entry;
        std::string message;
    } cases[] = {
        {"a.mod=" + write("six.mod", module_bytes("6CHN")), "is not a 4-channel ProTracker module"},
        {"a.mod=" + write("short.mod", "M.K."), "is not a 4-channel ProTracker module"},
        {"a.mod=" + (dir_ / "none.mod").string(), "cannot read"},
        {std::string(55, 'n') + "=" + write("t", "x"), "cannot be stored"},
        {"noequals", "is not NAME=FILE"},
    };
    for (const auto& c : cases) {
        const run_result r = run_tool("pack " + dat + " " + c.entry);
        EXPECT_EQ(r.status, 1) << c.entry;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // 64 bytes of 'x' are no datafile, so list exits with 1.
    EXPECT_EQ(run_tool("list " + write("bad.dat", std::string(64, 'x'))).status, 1);
}

}  // namespace
