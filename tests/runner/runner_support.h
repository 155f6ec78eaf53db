// Runs the cartridge runner (build/tools/zevo-run) as a person would, and
// measures its pictures and sounds.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch_folder.h"

namespace runner_test {

namespace fs = std::filesystem;
using zevo_test::scratch_folder;

inline std::string runner_path() { return std::string(ZEVO_TESTROMS) + "/../tools/zevo-run"; }
inline std::string demo_path() { return std::string(ZEVO_TESTROMS) + "/demo.bin"; }
inline std::string free_rom(const std::string& name) { return std::string(ZEVO_TESTDATA) + "/roms/" + name; }
inline std::string ref_path(const std::string& name)
{
    return std::string(ZEVO_SOURCE_DIR) + "/tests/runner/ref/" + name;
}

struct run_result {
    int status = -1;  // exit status, or -1 when the runner died on a signal
    std::string output; // standard output and standard error
};

inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line and collects what it prints.
inline run_result run_command(const std::string& command)
{
    run_result r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
        r.output.append(buffer.data(), n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline run_result run_runner(const std::string& arguments, const std::string& environment = "")
{
    return run_command(environment + " " + quote(runner_path()) + " " + arguments);
}

// The picture hash that the runner prints ("... hash 0123456789abcdef").
inline std::string printed_hash(const std::string& output)
{
    const size_t at = output.find(" hash ");
    return at == std::string::npos ? std::string() : output.substr(at + 6, 16);
}

inline bool runner_built() { return fs::exists(runner_path()); }
inline bool have_sox() { return run_command("sox --version").status == 0; }

// The RMS level of a stretch of a WAV (seconds), measured by sox; -1 when
// sox fails.
inline double wav_rms(const std::string& wav, double start, double length)
{
    const run_result r = run_command("sox " + quote(wav) + " -n trim " + std::to_string(start) + " " +
                                     std::to_string(length) + " stat");
    const size_t at = r.output.find("RMS     amplitude:");
    return at == std::string::npos ? -1.0 : std::atof(r.output.c_str() + at + 18);
}

// The strongest frequency above min_hz of the left channel of a stretch of a
// WAV, from sox's power spectrum (bins of about 12 Hz); 0 when sox fails.
inline double wav_peak_frequency(const std::string& wav, double start, double length, double min_hz = 100)
{
    const run_result r = run_command("sox " + quote(wav) + " -n trim " + std::to_string(start) + " " +
                                     std::to_string(length) + " remix 1 stat -freq");
    double best_hz = 0, best_power = -1;
    size_t line_start = 0;
    while (line_start < r.output.size()) {
        size_t end = r.output.find('\n', line_start);
        if (end == std::string::npos)
            end = r.output.size();
        const std::string line = r.output.substr(line_start, end - line_start);
        line_start = end + 1;
        double hz = 0, power = 0;
        char extra = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %c", &hz, &power, &extra) == 2 && hz >= min_hz && power > best_power) {
            best_hz = hz;
            best_power = power;
        }
    }
    return best_hz;
}

} // namespace runner_test
