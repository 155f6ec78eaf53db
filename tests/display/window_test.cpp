// A presented frame reaches a real window (under Xvfb).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "display_support.h"
#include "platform/window.h"

using namespace display_test;

namespace {

// A private X server for the test, stopped with the test.
class xvfb_server {
public:
    xvfb_server()
    {
        // Tries displays from 90 plus the process id modulo 400, stepping by 7 and stopping below
        // 600 or once a server is up. For example, process 1234 tries :124, :131, :138 and so on,
        // which keeps parallel test processes apart.
        for (int display = 90 + getpid() % 400; display < 600 && pid_ <= 0; display += 7) {
            // An existing lock file means another X server holds this display number.
            if (std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
                continue;
            const std::string name = ":" + std::to_string(display);
            const pid_t pid = fork();
            if (pid == 0) {
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
                // _exit, not exit, so a child whose exec failed runs none of the test process's
                // exit handlers or buffered output.
                _exit(127);
            }
            // fork failed: pid_ stays -1, so running() is false and the test skips.
            if (pid < 0)
                return;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            // Waits up to 100 × 50 ms, about 5 s, for the server's socket to appear.
            for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
                int status;
                // Reaps a child that has already exited, so a display that failed to start stops
                // the wait early.
                if (waitpid(pid, &status, WNOHANG) == pid)
                    break; // it could not start
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // No socket: stops and reaps the child, then tries the next display number.
            if (!std::filesystem::exists(socket)) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
                continue;
            }
            pid_ = pid;
            name_ = name;
        }
    }
    ~xvfb_server()
    {
        // Only a server that came up is stopped and reaped.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() const { return pid_ > 0; }
    const std::string& display() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

TEST(DisplayWindow, ShowsAPresentedFrameUnderXvfb)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the host's display libraries (SDL, D-Bus, X) keep allocations the leak checker reports";
#endif
    xvfb_server x;
    if (!x.running())
        GTEST_SKIP() << "Xvfb could not be started";
    // Copies the old value, because a later setenv may invalidate the pointer getenv returned.
    const char* old_display = std::getenv("DISPLAY");
    const std::string saved = old_display ? old_display : "";
    setenv("DISPLAY", x.display().c_str(), 1);

    power_on();
    ee_host.output = ee_display_output::window;
    text_upload_font(&ui_packet_buffer, &text_font_small, 192);
    send_menu_packets();
    // Every palette entry is 0x7FFF, so index 7 and every other index give the same colour. Each
    // 5-bit channel, 31, shifted left by 3 is 248, which is 0xF8F8F8 on screen.
    for (int i = 0; i < 4; ++i) {
        std::fill(frame_ring.pixels[i], frame_ring.pixels[i] + 512 * 256, 7);
        std::fill(frame_ring.palettes[i], frame_ring.palettes[i] + 256, uint16_t{0x7FFF});
    }
    frame_ring_push();
    frame_ring_push();
    gfx_wait_vsync(3);
    ASSERT_TRUE(window_is_open()) << "the window did not open on " << x.display();
    const gs_picture shown = window_read_back();
    ASSERT_GT(shown.width, 0u);
    size_t lit = 0;
    for (uint32_t p : shown.pixels)
        lit += (p & 0xFFFFFF) == 0xF8F8F8;
    EXPECT_GT(lit, shown.pixels.size() / 2) << "the window shows the white picture";

    // Back to headless, so later tests in this process do not draw to a window.
    window_close();
    ee_host.output = ee_display_output::headless;
    if (old_display)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
