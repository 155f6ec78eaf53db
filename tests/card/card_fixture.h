// A memory card on a scratch folder, with the messages the card operations
// show recorded instead of drawn.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frontend/card.h"
#include "frontend/frontend.h"
#include "platform/fileio.h"
#include "platform/memcard.h"
#include "scratch_folder.h"
#include "tests/card/card_support.h"

namespace card_test {

namespace fs = std::filesystem;

inline std::vector<std::string> shown;

inline void record_error(const char* m, int fatal) { shown.push_back(std::string(fatal ? "fatal: " : "error: ") + m); }
inline void record_busy(const char* m) { shown.push_back(std::string("busy: ") + m); }
inline void record_wait(const char* m) { shown.push_back(std::string("wait: ") + m); }

using messages = std::vector<std::string>;
using card_files = std::map<std::string, std::vector<uint8_t>>;

class card_fixture : public ::testing::Test {
public:
    void SetUp() override
    {
        scratch_.emplace();
        root_ = scratch_->path();
        fs::permissions(root_, fs::perms::all);
        ASSERT_EQ(fio_set_device_root("mc0", root_.c_str()), 0);
        set_card(8192);
        mcInit(0);
        card_messages = {record_error, record_busy, record_wait};
        shown.clear();
        frontend_options = frontend_options_t{};
        machine_pal = 0;
        card_sram_open = 0;
        ui_quick_slot_valid = 0;
    }
    void TearDown() override
    {
        set_card(8192);
        scratch_.reset();
    }

    static void set_card(uint64_t kb) { ASSERT_EQ(fio_set_medium("mc0", {kb != 0, kb * 1024, true}), 0); }
    fs::path folder() const { return root_ / "zevo"; }
    std::vector<uint8_t> card_file(const std::string& name) const { return read_file(folder() / name); }
    void put_card_file(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        fs::create_directories(folder());
        write_file(folder() / name, bytes);
    }
    // Every file of the card with its bytes.
    card_files all_files() const
    {
        card_files files;
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.is_regular_file())
                files[fs::relative(e.path(), root_).string()] = read_file(e.path());
        return files;
    }
    // Runs `body` as an unprivileged user in a child process (a read-only
    // folder stops nobody who runs as root); false when the child failed.
    // The child enters the card's folder before it drops its privileges and
    // serves the card from there, so the folders above it (a private
    // temporary folder, say) need not let that user through; it must find
    // the save folder on the card, so that what `body` meets is the card
    // as the test left it, not a card out of reach.
    bool as_unprivileged(const std::function<bool()>& body) const
    {
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(root_.c_str()) != 0 || fio_set_device_root("mc0", ".") != 0)
                _exit(2);
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
            mc_dir_entry save_folder{};
            if (mcGetDir(0, 0, "/zevo", 0, 1, &save_folder) != 1)
                _exit(3);
            _exit(body() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::optional<zevo_test::scratch_folder> scratch_;
    fs::path root_;
};

} // namespace card_test
