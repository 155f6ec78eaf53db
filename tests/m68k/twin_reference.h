// Runs single-step reference cases through both handlers of a definition,
// the plain one and its flag-computing twin, from the same machine state,
// and hands the three states (before, plain, twin) to a family's own check.
// Each group of lines keeps its own case selection and its own allowances.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "core/cpu68k.h"
#include "m68k/flat_memory.h"
#include "m68k/reference.h"

namespace zevo_test {

// Everything a handler may change.
struct machine_state {
    std::array<uint32_t, 16> regs;
    uint32_t other_sp, pc, sr;
    uint16_t stopped;
    std::vector<uint8_t> work_ram;
    std::vector<uint8_t> listed; // the case's RAM bytes outside work RAM
    bool operator==(const machine_state&) const = default;
};

// One case run through both handlers.
struct twin_run {
    const iib& def;
    std::string name;
    machine_state before, plain, twin;
    bool raised; // the plain handler raised an exception
};

class TwinReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zevo_reference_available())
            GTEST_SKIP() << "reference data not found";
        ASSERT_EQ(cpu68k_init(), 0);
    }
    void TearDown() override { cpu68k_init(); }

    static void expect_families_match(std::span<const char* const> families)
    {
        for (const char* family : families)
            EXPECT_EQ(zevo_reference_family(family), 0) << family;
    }

    // Runs every case of the families whose definition and opcode `wanted`
    // accepts through both handlers, then `check(twin_run&)`; returns the
    // number of pairs run.
    template <class Wanted, class Check>
    int run_twins(std::span<const char* const> families, Wanted wanted, Check check)
    {
        int pairs = 0;
        for (const char* family : families) {
            for (const nlohmann::json& test : nlohmann::json::parse(zevo_reference_text(family))) {
                const iib* def = load_case(test);
                if (!def || !wanted(*def, uint16_t(flat_memory::get(reg68k_live_pc, 2))))
                    continue;
                const uint32_t pc = reg68k_live_pc & 0xFFFFFF;
                ipc record{};
                cpu68k_decode_ipc(pc, mem68k_page_table.memptr[pc >> 12](pc), def, &record);
                twin_run run{*def, test["name"].get<std::string>(), capture(), {}, {}, false};
                const int n = int(def->handler_number);

                reg68k.cut = 0;
                cpu68k_handler_table[2 * n](&record);
                run.raised = reg68k.cut;
                run.plain = capture();
                restore(run.before);
                cpu68k_handler_table[2 * n + 1](&record);
                run.twin = capture();
                restore(run.before);

                check(run);
                ++pairs;
            }
        }
        return pairs;
    }

private:
    flat_memory memory;
    std::vector<uint32_t> addresses;

    machine_state capture() const
    {
        machine_state m;
        std::copy(std::begin(cpu68k_regs.regs), std::end(cpu68k_regs.regs), m.regs.begin());
        m.other_sp = cpu68k_regs.other_sp;
        m.pc = reg68k_live_pc;
        m.sr = reg68k_live_sr;
        m.stopped = cpu68k_regs.stopped;
        m.work_ram.assign(cpu68k_work_ram, cpu68k_work_ram + CPU68K_WORK_RAM_SIZE + CPU68K_WORK_RAM_SLACK);
        for (uint32_t a : addresses)
            if (a < 0xE00000)
                m.listed.push_back(flat_memory::at(a));
        return m;
    }

    void restore(const machine_state& m) const
    {
        std::copy(m.regs.begin(), m.regs.end(), std::begin(cpu68k_regs.regs));
        cpu68k_regs.other_sp = m.other_sp;
        cpu68k_regs.stopped = m.stopped;
        reg68k_live_regs = cpu68k_regs.regs;
        reg68k_live_pc = m.pc;
        reg68k_live_sr = m.sr;
        std::copy(m.work_ram.begin(), m.work_ram.end(), cpu68k_work_ram);
        size_t i = 0;
        for (uint32_t a : addresses)
            if (a < 0xE00000)
                flat_memory::at(a) = m.listed[i++];
    }

    // Loads a case; returns the definition of its opcode, if any.
    const iib* load_case(const nlohmann::json& test)
    {
        const nlohmann::json& in = test["initial"];
        addresses.clear();
        for (const nlohmann::json* side : {&in, &test["final"]})
            for (const auto& b : (*side)["ram"]) {
                addresses.push_back(b[0].get<uint32_t>() & 0xFFFFFF);
                flat_memory::at(addresses.back()) = 0;
            }
        for (const auto& b : in["ram"])
            flat_memory::at(b[0].get<uint32_t>()) = uint8_t(b[1].get<uint32_t>());
        for (int i = 0; i < 8; ++i) {
            cpu68k_regs.regs[i] = in[std::string("d") + char('0' + i)].get<uint32_t>();
            if (i < 7)
                cpu68k_regs.regs[8 + i] = in[std::string("a") + char('0' + i)].get<uint32_t>();
        }
        const uint32_t sr = in["sr"].get<uint32_t>();
        cpu68k_regs.regs[15] = in[sr & SR_S ? "ssp" : "usp"].get<uint32_t>();
        cpu68k_regs.other_sp = in[sr & SR_S ? "usp" : "ssp"].get<uint32_t>();
        cpu68k_regs.stopped = 0;
        reg68k_live_regs = cpu68k_regs.regs;
        reg68k_live_pc = in["pc"].get<uint32_t>();
        reg68k_live_sr = sr;
        return cpu68k_iib_by_opcode[flat_memory::get(reg68k_live_pc, 2)];
    }
};

} // namespace zevo_test
