/*
 * Drives one SDL window held in file-local state. window_open creates the window and renderer;
 * window_show streams each picture into a texture, presents it and pumps events to the hook;
 * window_read_back redraws and reads the pixels back; window_close destroys them all. The texture
 * is rebuilt whenever the picture size changes, and the event hook is kept across close and
 * reopen.
 */
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace {

struct window_state_t {
    SDL_Window* window;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    // The size the current texture was made for; window_show compares each picture against it.
    uint32_t width, height; // texture size
    bool closed;
    window_event_hook hook;
};
window_state_t win;

void render()
{
    // Opaque black fills the letterbox bars that the logical size leaves around the picture.
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    if (win.texture)
        SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
}

// Without X11, Wayland or a console display SDL falls back to drivers that
// show nothing; a window there would run unseen.  They count only when asked
// for by name (SDL_VIDEODRIVER).
bool video_driver_shows_nothing()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // Any non-empty SDL_VIDEODRIVER counts as asked for, so even offscreen or dummy is then
    // accepted.
    if (driver == nullptr || (asked != nullptr && *asked != '\0'))
        return false;
    return SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
}

} // namespace

const char* window_error() { return SDL_GetError(); }

bool window_open(uint32_t width, uint32_t height)
{
    // A second open keeps the existing window and its size.
    if (win.window)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    if (video_driver_shows_nothing()) {
        // Copied so the name can still be used in the message after the video subsystem shuts
        // down.
        const std::string driver = SDL_GetCurrentVideoDriver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("SDL found only its %s video driver, which shows nothing", driver.c_str());
        return false;
    }
    // The largest whole multiple of the picture that fits the desktop.
    int scale = 2;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && width && height)
        scale = std::max(1, std::min(desktop.w * 9 / 10 / int(width), desktop.h * 9 / 10 / int(height)));
    win.window = SDL_CreateWindow("Zevo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width) * scale,
                                  int(height) * scale, SDL_WINDOW_RESIZABLE);
    if (!win.window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_ACCELERATED);
    if (!win.renderer)
        win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    if (!win.renderer) {
        // Also quits the video subsystem, since the window exists by now.
        window_close();
        return false;
    }
    // Set before any texture is created so pictures scale with sharp pixels.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_RenderSetLogicalSize(win.renderer, int(width), int(height));
    win.closed = false;
    return true;
}

bool window_is_open() { return win.window != nullptr; }

bool window_show(const gs_picture& picture)
{
    if (!win.window)
        return false;
    // On the first picture or a size change, the texture is rebuilt and the logical size follows
    // it.
    if (!win.texture || win.width != picture.width || win.height != picture.height) {
        if (win.texture)
            SDL_DestroyTexture(win.texture);
        win.texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                        int(picture.width), int(picture.height));
        win.width = picture.width;
        win.height = picture.height;
        SDL_RenderSetLogicalSize(win.renderer, int(picture.width), int(picture.height));
    }
    // If creation failed, only black is shown; the pitch is four bytes per pixel.
    if (win.texture)
        SDL_UpdateTexture(win.texture, nullptr, picture.pixels.data(), int(picture.width * 4));
    render();
    SDL_RenderPresent(win.renderer);
    SDL_Event event;
    // All pending events are drained; a quit keeps closed set until the next window_open.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            win.closed = true;
        if (win.hook)
            win.hook(&event);
    }
    return !win.closed;
}

gs_picture window_read_back()
{
    gs_picture out;
    if (!win.window)
        return out;
    int w = 0, h = 0;
    // The real output size, not the logical one, so the read-back matches the window.
    SDL_GetRendererOutputSize(win.renderer, &w, &h);
    // Redrawn because the contents of the back buffer after a present cannot be relied on.
    render();
    out = gs_picture{uint32_t(w), uint32_t(h), std::vector<uint32_t>(size_t(w) * size_t(h))};
    SDL_RenderReadPixels(win.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, out.pixels.data(), w * 4);
    SDL_RenderPresent(win.renderer);
    return out;
}

void window_close()
{
    if (win.texture)
        SDL_DestroyTexture(win.texture);
    if (win.renderer)
        SDL_DestroyRenderer(win.renderer);
    if (win.window) {
        SDL_DestroyWindow(win.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    const window_event_hook hook = win.hook;
    // Resets every field but the hook.
    win = window_state_t{};
    win.hook = hook;
}

void window_set_event_hook(window_event_hook hook) { win.hook = hook; }
