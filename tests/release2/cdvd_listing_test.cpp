// The second release's folder listing request against a scripted CD/DVD
// file-system module: the mode word in front of the path, the filter in its
// place, and the chunks of the reply kept inside the caller's table.
#include <string>

#include "frontend/cdvd.h"
#include "frontend/scripted_server.h"
#include "release2/browser.h"

namespace {

class Rc2CdvdListing : public ScriptedServer {
protected:
    void SetUp() override
    {
        ScriptedServer::SetUp();
        cdvd_state = {};
    }
    // A module listing `total` entries, 100 to a chunk.
    void serve_listing(int total)
    {
        // The scripted module answers function 2 by resetting the chunk count and replying the
        // total in word 0, and function 3 by writing up to 100 entries from byte 1024 with their
        // count in word 0.
        serve_as(cdvd_file_system_id, [this, total](int function, uint8_t* b, int) {
            if (function == 2) {
                sent_ = 0;
                put_word(b, 0, static_cast<uint32_t>(total));
            } else if (function == 3) {
                // Caps the last chunk: with a total of 3, the first chunk holds 3 entries and any
                // later one holds 0.
                const int k = std::min(100, total - sent_);
                for (int i = 0; i < k; ++i) {
                    cdvd_toc_entry e{};
                    std::snprintf(e.name, sizeof e.name, "E%d", sent_ + i);
                    std::memcpy(b + 1024 + i * sizeof e, &e, sizeof e);
                }
                sent_ += k;
                put_word(b, 0, static_cast<uint32_t>(k));
            }
        });
        // cdvd_get_dir returns -1 until this initialisation has succeeded, as the last check of
        // the second test shows.
        ASSERT_EQ(cdvd_init(), 0);
    }
    int sent_ = 0;
};

TEST_F(Rc2CdvdListing, TheRequestStartsWithTheModeWord)
{
    serve_listing(3);
    cdvd_toc_entry table[3];
    // 1100 characters overflow the path field between byte 4 and the filter at byte 1024, so 1019
    // characters plus the terminator are sent.
    const std::string long_path(1100, 'p');
    struct Case {
        std::string path;
        const char* filter;
        std::string sent_path, sent_filter;
    };
    const Case cases[] = {
        {"/RoMs/Sub", ".smd, .bin", "/RoMs/Sub", ".smd, .bin"},
        {"/RoMs", nullptr, "/RoMs", ""},
        {long_path, nullptr, std::string(1019, 'p'), ""}, // cut, and still terminated
    };
    for (const Case& c : cases) {
        requests.clear();
        ASSERT_EQ(cdvd_get_dir(c.path.c_str(), c.filter, 1, table, 3), 3);
        const auto& r = requests[0];
        EXPECT_EQ(r.function, 2);
        ASSERT_EQ(r.bytes.size(), 1152u);
        // Word 0 carries the mode argument, 1 in every call here.
        EXPECT_EQ(r.word(0), 1u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data() + 4)), c.sent_path);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.bytes.data() + 1024)), c.sent_filter);
        EXPECT_STREQ(table[2].name, "E2");
    }
}

TEST_F(Rc2CdvdListing, AListingStaysInsideTheTable)
{
    serve_listing(4500);
    // The table is static because it is large, and it holds one spare slot past the maximum as a
    // guard.
    static cdvd_toc_entry table[ROM_DIR_ENTRIES + 1];
    std::memset(table[ROM_DIR_ENTRIES - 1].name, 'x', 4);
    std::memset(table[ROM_DIR_ENTRIES].name, 'x', 4);
    EXPECT_EQ(cdvd_get_dir("/RoMs", nullptr, 1, table, ROM_DIR_ENTRIES - 1), ROM_DIR_ENTRIES - 1);
    // E3998 at index ROM_DIR_ENTRIES - 2 means entries E0 onwards fill the table in order, with
    // the last chunk cut short.
    EXPECT_STREQ(table[ROM_DIR_ENTRIES - 2].name, "E3998");
    EXPECT_EQ(table[ROM_DIR_ENTRIES - 1].name[0], 'x') << "nothing written past the maximum";

    // Clearing the state undoes cdvd_init, so the next request must fail.
    cdvd_state = {};
    EXPECT_EQ(cdvd_get_dir("/RoMs", nullptr, 1, table, 3), -1) << "not initialised";
}

} // namespace
