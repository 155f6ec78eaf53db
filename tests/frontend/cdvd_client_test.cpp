// The CD/DVD client against a scripted file-system module.
#include <functional>
#include <string>

#include "frontend/cdvd.h"
#include "scripted_server.h"

namespace {

// Every traced call in this file is expected to carry this server id.
constexpr uint32_t file_system = 0x0B001337;

// How the scripted module answers a listing of `total` entries named
// "E<index>": chunks of at most `chunk` entries, with `claim` (when set)
// as the count of every chunk in place of the true one; `long_names` leaves
// each name without a terminator.
struct Listing {
    int total;
    int chunk;
    int claim = 0;
    bool long_names = false;
};

class CdvdClient : public ScriptedServer {
protected:
    void SetUp() override
    {
        ScriptedServer::SetUp();
        cdvd_state = {};
    }

    // Registers a server that plays the listing. Function 2 rewinds and answers the total.
    // Function 3 sends k = min(chunk, wanted, remaining) entries. For example, total 300 with
    // chunk 128 gives 128, 128, 44. Every reply still fills all 128 slots from byte 1024, with
    // 0xEE bytes and names from sent_, so the client must trust only the count. claim, when set,
    // replaces the count. The client is initialised last, once the server exists.
    void script(Listing l)
    {
        listing_ = l;
        sent_ = 0;
        serve_as(file_system, [this](int function, uint8_t* b, int) {
            if (function == 2) {
                sent_ = 0;
                put_word(b, 0, static_cast<uint32_t>(listing_.total));
            }
            if (function != 3)
                return;
            uint32_t wanted = 0;
            std::memcpy(&wanted, b, 4);
            const int k = std::min({listing_.chunk, static_cast<int>(wanted), listing_.total - sent_});
            for (int i = 0; i < 128; ++i) {
                cdvd_toc_entry e{};
                std::memset(&e, 0xEE, sizeof e);
                if (listing_.long_names)
                    std::memset(e.name, 'N', sizeof e.name);
                else
                    std::snprintf(e.name, sizeof e.name, "E%d", sent_ + i);
                std::memcpy(b + 1024 + i * sizeof e, &e, sizeof e);
            }
            // max keeps sent_ from falling when k is negative.
            sent_ += std::max(k, 0);
            put_word(b, 0, static_cast<uint32_t>(listing_.claim != 0 ? listing_.claim : k));
        });
        ASSERT_EQ(cdvd_init(), 0);
    }

    Listing listing_{};
    int sent_ = 0;
};

TEST_F(CdvdClient, NothingIsSentBeforeInit)
{
    cdvd_toc_entry table[4];
    const std::function<int()> ops[] = {
        [&] { return cdvd_find_file("\\RoMs", table); },
        [&] { return cdvd_get_dir("/RoMs/", ".smd, .bin", table, 4); },
        [] { return cdvd_request_4(); },
        [] { return cdvd_request_5(); },
        [] { return cdvd_request_6(3); },
    };
    // The server is registered, but cdvd_init has not run, so every call must fail without sending
    // anything.
    serve_as(file_system);
    for (const auto& op : ops)
        EXPECT_EQ(op(), -1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(CdvdClient, ChunksFillTheTableAndNeverPassIt)
{
    struct Case {
        const char* name;
        Listing listing;
        int max;
        int result;
        std::vector<int> chunks;  // the module's answers, one per chunk request
    };
    // Cases. With 2000 entries and room for 1024, eight full chunks are taken and then the client
    // stops. A claimed 500 is capped: the result stays at the listed 300 after three chunks. A
    // negative or empty chunk ends the listing with 0. With no room, only the listing request is
    // sent. A total of -1 is returned as is, with no chunks.
    const Case cases[] = {
        {"300 in full chunks", {300, 128}, 1024, 300, {128, 128, 44}},
        {"2000 with room for 1024", {2000, 128}, 1024, 1024, {128, 128, 128, 128, 128, 128, 128, 128}},
        {"short chunks", {300, 50}, 1024, 300, {50, 50, 50, 50, 50, 50}},
        {"a count past 128", {300, 128, 500}, 1024, 300, {128, 128, 128}},
        {"a negative count ends it", {300, 128, -5}, 1024, 0, {-5}},
        {"an empty chunk ends it", {300, 0}, 1024, 0, {0}},
        {"no room", {300, 128}, 0, 0, {}},
        {"the module refuses", {-1, 128}, 1024, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.listing);
        calls.clear();
        requests.clear();
        // The table is eight entries longer than max and filled with 0xAB, so any write past max
        // or past the result shows.
        std::vector<cdvd_toc_entry> table(static_cast<size_t>(c.max) + 8);
        std::memset(table.data(), 0xAB, table.size() * sizeof(cdvd_toc_entry));
        ASSERT_EQ(cdvd_get_dir("/RoMs/", ".smd, .bin", table.data(), c.max), c.result);
        ASSERT_EQ(calls.size(), 1 + c.chunks.size());
        EXPECT_EQ(calls[0], (sif_rpc_call{file_system, 2, 0, 1152, 4}));
        for (size_t i = 1; i < calls.size(); ++i) {
            // Each chunk request sends 4 bytes and receives 19456 = 1024 + 128 × 144. It always
            // asks for 128 entries, even when fewer remain or fit.
            EXPECT_EQ(calls[i], (sif_rpc_call{file_system, 3, 0, 4, 19456}));
            EXPECT_EQ(requests[i].word(0), 128u);
        }
        for (int i = 0; i < c.result; ++i)
            ASSERT_STREQ(table[i].name, ("E" + std::to_string(i)).c_str()) << i;
        // Nothing written past what was placed.
        for (size_t i = static_cast<size_t>(std::max(c.result, 0)); i < table.size(); ++i)
            ASSERT_EQ(table[i].flags, 0xAB) << i;
    }
}

TEST_F(CdvdClient, ListingRequestCarriesPathAndFilter)
{
    script({3, 128});
    cdvd_toc_entry table[3];
    struct Case { const char* filter; std::string expected; };
    for (const Case& c : {Case{".smd, .bin", ".smd, .bin"}, Case{nullptr, ""}}) {
        requests.clear();
        ASSERT_EQ(cdvd_get_dir("/RoMs/", c.filter, table, 3), 3);
        const auto& r = requests[0].bytes;
        ASSERT_EQ(r.size(), 1152u);
        EXPECT_STREQ(reinterpret_cast<const char*>(r.data()), "/RoMs/");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 1024)), c.expected);
        // Word 256 is byte 1024, where the filter starts.
        EXPECT_EQ(requests[0].word(256), c.filter ? 0x646D732Eu : 0u);  // ".smd" or the zero word
    }
}

TEST_F(CdvdClient, NamesAreTerminatedWhateverTheModuleSends)
{
    // Each name fills its whole field with 'N' and has no zero. The client keeps 131 characters
    // and terminates them.
    script({5, 128, 0, true});
    cdvd_toc_entry table[5];
    ASSERT_EQ(cdvd_get_dir("/", nullptr, table, 5), 5);
    for (const auto& e : table)
        EXPECT_EQ(std::string(e.name), std::string(131, 'N'));

    // The found entry too.
    serve_as(file_system, [](int function, uint8_t* b, int) {
        ASSERT_EQ(function, 1);
        put_word(b, 0, 1);
        std::memset(b + 1024, 'X', 144);
    });
    cdvd_toc_entry found{};
    calls.clear();
    requests.clear();
    EXPECT_EQ(cdvd_find_file("\\RoMs", &found), 1);
    // A find sends 1024 bytes of path and receives 1168 = 1024 + 144.
    EXPECT_EQ(calls, (std::vector<sif_rpc_call>{{file_system, 1, 0, 1024, 1168}}));
    EXPECT_STREQ(reinterpret_cast<const char*>(requests[0].bytes.data()), "\\RoMs");
    EXPECT_EQ(found.flags, 'X');
    EXPECT_EQ(std::string(found.name), std::string(131, 'X'));
}

TEST_F(CdvdClient, UnusedRequestsHaveTheirShapes)
{
    // The server answers ten times the function number. request_4 receives 0 bytes, so it returns
    // 0 rather than 40.
    serve_as(file_system, [](int function, uint8_t* b, int) { put_word(b, 0, static_cast<uint32_t>(function * 10)); });
    ASSERT_EQ(cdvd_init(), 0);
    EXPECT_EQ(cdvd_request_4(), 0);
    EXPECT_EQ(cdvd_request_5(), 50);
    EXPECT_EQ(cdvd_request_6(9), 60);
    EXPECT_EQ(calls, (std::vector<sif_rpc_call>{{file_system, 4, 0, 0, 0}, {file_system, 5, 0, 4, 4},
                                                {file_system, 6, 0, 4, 4}}));
    // request_6's argument travels as the first request word.
    EXPECT_EQ(requests[2].word(0), 9u);
}

}  // namespace
