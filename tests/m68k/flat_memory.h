// A flat 24-bit test memory for 68000 tests: every page below 0xE00000 is
// plain RAM in one 16 MB buffer; the pages from 0xE00000 up are work RAM,
// backed by cpu68k_work_ram (64 KB seen every 64 KB, longs at the last
// offset reaching into the spare bytes). Installing it replaces the whole
// page table; the previous one comes back when the object goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/cpu68k.h"
#include "core/mem68k.h"

namespace zevo_test {

class flat_memory {
public:
    flat_memory()
    {
        saved_ = std::make_unique<mem68k_page_table_t>(mem68k_page_table);
        bytes().assign(0x1000000, 0);
        if (cpu68k_work_ram == nullptr)
            cpu68k_work_ram = static_cast<uint8_t*>(std::calloc(1, CPU68K_WORK_RAM_SIZE + CPU68K_WORK_RAM_SLACK));
        std::memset(cpu68k_work_ram, 0, CPU68K_WORK_RAM_SIZE + CPU68K_WORK_RAM_SLACK);
        for (int p = 0; p < 4096; ++p) {
            const bool ram = p >= 0xE00;
            mem68k_page_table.memptr[p] = ram ? work_memptr : flat_memptr;
            mem68k_page_table.fetch_byte[p] = ram ? fetch<1, true> : fetch<1, false>;
            mem68k_page_table.fetch_word[p] = ram ? fetch<2, true> : fetch<2, false>;
            mem68k_page_table.fetch_long[p] = ram ? fetch<4, true> : fetch<4, false>;
            mem68k_page_table.store_byte[p] = ram ? store<1, true> : store<1, false>;
            mem68k_page_table.store_word[p] = ram ? store<2, true> : store<2, false>;
            mem68k_page_table.store_long[p] = ram ? store<4, true> : store<4, false>;
        }
        store_calls() = 0;
    }
    ~flat_memory() { mem68k_page_table = *saved_; }
    flat_memory(const flat_memory&) = delete;
    flat_memory& operator=(const flat_memory&) = delete;

    // Byte access by 24-bit address, work RAM included.
    static uint8_t& at(uint32_t address)
    {
        address &= 0xFFFFFF;
        return address >= 0xE00000 ? cpu68k_work_ram[address & 0xFFFF] : bytes()[address];
    }
    static void put_words(uint32_t address, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            at(address) = uint8_t(w >> 8);
            at(address + 1) = uint8_t(w);
            address += 2;
        }
    }
    static void put_long(uint32_t address, uint32_t v) { put_words(address, {uint16_t(v >> 16), uint16_t(v)}); }
    static uint32_t get(uint32_t address, int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | at(address + uint32_t(i));
        return v;
    }
    // Calls of the store page handlers (work RAM writes bypass them).
    static int& store_calls()
    {
        static int n = 0;
        return n;
    }

private:
    std::unique_ptr<mem68k_page_table_t> saved_;

    static std::vector<uint8_t>& bytes()
    {
        static std::vector<uint8_t> b;
        return b;
    }
    // Work RAM bytes run on into the spare bytes rather than wrap.
    static uint8_t* byte_ptr(uint32_t address, bool work, int i)
    {
        if (work)
            return cpu68k_work_ram + (address & 0xFFFF) + i;
        return &bytes()[(address + uint32_t(i)) & 0xFFFFFF];
    }
    static uint8_t* work_memptr(uint32_t address) { return cpu68k_work_ram + (address & 0xFFFF); }
    static uint8_t* flat_memptr(uint32_t address) { return &bytes()[address & 0xFFFFFF]; }
    template <int N, bool Work> static uint32_t fetch(uint32_t address)
    {
        uint32_t v = 0;
        for (int i = 0; i < N; ++i)
            v = v << 8 | *byte_ptr(address, Work, i);
        return v;
    }
    template <int N, bool Work> static void store(uint32_t address, uint32_t value)
    {
        ++store_calls();
        for (int i = 0; i < N; ++i)
            *byte_ptr(address, Work, i) = uint8_t(value >> (8 * (N - 1 - i)));
    }
};

} // namespace zevo_test
