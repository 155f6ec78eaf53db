// A server registered by the test in place of an IOP module: it records every
// request and answers as the test scripts it, while the SIF layer records
// each call's function, mode and sizes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/iop_memory.h"
#include "platform/sif.h"

struct scripted_request {
    int function;
    std::vector<uint8_t> bytes;  // as sent

    uint32_t word(size_t i) const
    {
        uint32_t w = 0;
        std::memcpy(&w, bytes.data() + 4 * i, 4);
        return w;
    }
};

class ScriptedServer : public ::testing::Test {
protected:
    // Answers a request in place: gets the function and the buffer holding the request.
    using answer_fn = std::function<void(int function, uint8_t* buffer, int size)>;

    void serve_as(uint32_t id, answer_fn answer = nullptr)
    {
        active() = this;
        id_ = id;
        answer_ = std::move(answer);
        ASSERT_EQ(sif_register_server(id, &ScriptedServer::serve, buffer_, sizeof buffer_), 0);
    }

    void SetUp() override
    {
        SifInitRpc(0);
        iop_memory_reset();
        sif_trace_calls(&calls);
    }
    void TearDown() override
    {
        sif_trace_calls(nullptr);
        if (id_ != 0)
            sif_remove_server(id_);
        active() = nullptr;
    }

    static void put_word(uint8_t* buffer, size_t i, uint32_t v) { std::memcpy(buffer + 4 * i, &v, 4); }

    std::vector<sif_rpc_call> calls;
    std::vector<scripted_request> requests;

private:
    static ScriptedServer*& active()
    {
        static ScriptedServer* s = nullptr;
        return s;
    }
    static void* serve(int function, void* buffer, int size)
    {
        ScriptedServer& s = *active();
        auto* b = static_cast<uint8_t*>(buffer);
        s.requests.push_back({function, std::vector<uint8_t>(b, b + size)});
        if (s.answer_)
            s.answer_(function, b, size);
        return buffer;
    }

    alignas(64) uint8_t buffer_[1024 + 128 * 144] = {};
    uint32_t id_ = 0;
    answer_fn answer_;
};
