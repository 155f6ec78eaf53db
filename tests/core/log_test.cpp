// The log's sink: quiet unless channels are selected, messages formatted and
// sorted by the module that logs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "core/log.h"
#include "core/mem68k.h"
#include "vdp/vdp.h"

namespace {

// One captured call of the sink: its level, its channel and its text, copied into an owned string.
struct logged {
    log_level level;
    log_channel channel;
    std::string text;
};

class LogSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saves the global sink and the 68000 PC. pc is set to 0xABC because every message starts
        // with the PC as eight hex digits, seen below as 00000ABC.
        saved_ = log_state;
        saved_pc_ = cpu68k_regs.pc;
        cpu68k_regs.pc = 0xABC;
    }
    void TearDown() override
    {
        // Restores both, so later tests keep the sink and PC they had.
        log_state = saved_;
        cpu68k_regs.pc = saved_pc_;
    }
    void listen(uint32_t channels)
    {
        // The lambda captures nothing; the context argument carries the address of messages_ back
        // into it. The last member is the channel mask that decides which messages arrive.
        log_state = {[](void* context, log_level level, log_channel channel, const char* message) {
                         static_cast<std::vector<logged>*>(context)->push_back({level, channel, message});
                     },
                     &messages_, channels};
    }

    std::vector<logged> messages_;

private:
    log_state_t saved_;
    uint32_t saved_pc_ = 0;
};

// A register number past the last one, written through the control port.
void invalid_vdp_register() { vdp_ctrl_write(0x9F00); }
// A word with a high byte written where the I/O area has no register.
void io_word_store() { mem68k_io_store_word(0xA1000E, 0x1200); }

TEST_F(LogSink, DeliversTheSelectedChannelsOnly)
{
    struct Case {
        const char* what;
        uint32_t channels;
        void (*action)();
        std::vector<std::string> expected;
        log_channel channel;
        log_level level;
    };
    // Each case runs one action under a channel mask. A message arrives when its channel is in the
    // mask, alone or among others. io_word_store emits two warnings on LOG_IO: one for the word
    // and one for its stored byte.
    const Case cases[] = {
        {"vdp selected", LOG_VDP, invalid_vdp_register, {"00000ABC [VDP] Invalid register (31)"}, LOG_VDP, LOG_DETAIL},
        {"vdp among others", LOG_68K | LOG_VDP, invalid_vdp_register, {"00000ABC [VDP] Invalid register (31)"},
         LOG_VDP, LOG_DETAIL},
        {"another channel", LOG_68K | LOG_IO, invalid_vdp_register, {}, LOG_VDP, LOG_DETAIL},
        {"nothing selected", 0, invalid_vdp_register, {}, LOG_VDP, LOG_DETAIL},
        {"io, every argument", LOG_IO, io_word_store,
         {"00000ABC [IO] Word store to A1000E of 1200", "00000ABC [IO] Invalid memory store (byte) 0xF"}, LOG_IO,
         LOG_WARNING},
    };
    for (const Case& c : cases) {
        messages_.clear();
        listen(c.channels);
        c.action();
        // ASSERT stops the case before the index loop could read past expected.
        ASSERT_EQ(messages_.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < messages_.size(); ++i) {
            EXPECT_EQ(messages_[i].text, c.expected[i]) << c.what;
            EXPECT_EQ(messages_[i].channel, c.channel) << c.what;
            EXPECT_EQ(messages_[i].level, c.level) << c.what;
        }
    }
}

TEST(LogChannels, NamesAndSourcesMapToChannels)
{
    struct Names { const char* names; uint32_t channels; };
    // Names are comma-separated and lower case. A trailing comma is skipped, an unknown or
    // upper-case name makes the whole result 0, and an empty string selects nothing.
    const Names names[] = {
        {"vdp", LOG_VDP}, {"vdp,68k", LOG_VDP | LOG_68K}, {"z80,sound,cart", LOG_Z80 | LOG_SOUND | LOG_CART},
        {"all", LOG_ALL_CHANNELS}, {"", 0}, {"vdp,", LOG_VDP}, {"vdp,bogus", 0}, {"VDP", 0},
    };
    for (const Names& n : names)
        EXPECT_EQ(log_parse_channels(n.names), n.channels) << n.names;

    struct Source { const char* file; log_channel channel; };
    // A source maps by its directory, or by its file name inside core. Only files directly in vdp
    // count as LOG_VDP, so vdp/sub and myvdp fall back to LOG_CORE. The file in m68k maps to
    // LOG_68K.
    const Source sources[] = {
        {"/src/vdp/vdp.cpp", LOG_VDP},          {"/src/core/cpu68k.cpp", LOG_68K},
        {"/src/core/reg68k.cpp", LOG_68K},      {"/src/m68k/line9.cpp", LOG_68K},
        {"/src/core/memz80.cpp", LOG_Z80},      {"/src/core/mem68k.cpp", LOG_MEM},
        {"/src/core/io.cpp", LOG_IO},           {"/src/sound/ym2612.cpp", LOG_SOUND},
        {"/src/core/cart.cpp", LOG_CART},       {"/src/core/sched.cpp", LOG_CORE},
        {"/src/vdp/sub/x.cpp", LOG_CORE},       {"/src/myvdp/x.cpp", LOG_CORE},
    };
    for (const Source& s : sources)
        EXPECT_EQ(log_channel_of(s.file), s.channel) << s.file;
}

} // namespace
