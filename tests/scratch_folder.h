// A scratch folder of the running test's own, in the temporary folder that
// the environment names (TMPDIR, else /tmp).  It goes, with all it holds,
// when its holder does; a test that has failed by then keeps it and says
// where it is, so that what the test left can be looked at.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace zevo_test {

class scratch_folder {
public:
    scratch_folder()
    {
        // zevo-Suite.Test-XXXXXX: the test is found by its folder's name, and
        // the same test running in another process gets a folder of its own.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "test";
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_')
                c = '-';
        name.resize(std::min<size_t>(name.size(), 120));
        std::string pattern = (std::filesystem::temp_directory_path() / ("zevo-" + name + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot make a scratch folder " + pattern);
        path_ = pattern;
    }
    ~scratch_folder()
    {
        if (::testing::Test::HasFailure()) {
            std::fprintf(stderr, "The failed test's scratch folder is kept: %s\n", path_.c_str());
            return;
        }
        // A folder that the test made read-only is opened first: only root
        // removes what it holds as it is.
        open_folders(path_);
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (error)
            std::fprintf(stderr, "Cannot remove the scratch folder %s: %s\n", path_.c_str(), error.message().c_str());
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    static void open_folders(const std::filesystem::path& folder)
    {
        std::error_code ignored;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            if (entry.symlink_status(ignored).type() == std::filesystem::file_type::directory)
                open_folders(entry.path());
    }

    std::filesystem::path path_;
};

} // namespace zevo_test
