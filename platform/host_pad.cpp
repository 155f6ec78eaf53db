/*
 * Turns SDL window events into the console pad's state. Key and controller-button events set or
 * clear one entry of host_pad_state.buttons through two mapping functions, left-stick motion
 * rewrites the four direction entries, and Escape, BACK or closing the window raises quit.
 * host_pad_install clears the state, starts the controller subsystem once and hooks
 * host_pad_handle_event into the window; host_pad_remove unhooks it and shuts the subsystem down.
 */
#include "platform/host_pad.h"

#include <SDL.h>

#include "frontend/frontend.h"
#include "platform/window.h"

host_pad_state_t host_pad_state;

namespace {

// Set only after SDL_InitSubSystem succeeded, so a repeated install does not start the subsystem
// twice and remove quits it only after a start that worked.
bool controllers_started = false;

// The pad button a key stands for, or -1 for keys without one, which the caller ignores; two keys
// can share a button.
int key_button(SDL_Keycode key)
{
    switch (key) {
    case SDLK_UP: return PAD_UP;
    case SDLK_DOWN: return PAD_DOWN;
    case SDLK_LEFT: return PAD_LEFT;
    case SDLK_RIGHT: return PAD_RIGHT;
    case SDLK_a: case SDLK_z: return PAD_A;
    case SDLK_s: case SDLK_x: return PAD_B;
    case SDLK_d: case SDLK_c: return PAD_C;
    case SDLK_RETURN: case SDLK_KP_ENTER: return PAD_START;
    default: return -1;
    }
}

// Same contract for controller buttons; X gives PAD_A and A gives PAD_B, so labels do not carry
// over one to one.
int controller_button(uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PAD_RIGHT;
    case SDL_CONTROLLER_BUTTON_X: return PAD_A;
    case SDL_CONTROLLER_BUTTON_A: return PAD_B;
    case SDL_CONTROLLER_BUTTON_B: case SDL_CONTROLLER_BUTTON_Y: return PAD_C;
    case SDL_CONTROLLER_BUTTON_START: return PAD_START;
    default: return -1;
    }
}

// The stick counts as the D-pad past about a third of its travel.
void stick(uint8_t axis, int16_t value)
{
    // On SDL's -32768..32767 range this is about 37 percent of the travel: -20000 on LEFTX sets
    // LEFT and clears RIGHT, while 5000 clears both.
    constexpr int16_t dead = 12000;
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
        // Both directions are written on every motion event, so a centred stick releases them, and
        // it also overwrites a D-pad press of the same direction.
        host_pad_state.buttons[PAD_LEFT] = value < -dead;
        host_pad_state.buttons[PAD_RIGHT] = value > dead;
    } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
        host_pad_state.buttons[PAD_UP] = value < -dead;
        host_pad_state.buttons[PAD_DOWN] = value > dead;
    }
}

} // namespace

void host_pad_handle_event(const void* sdl_event)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
    switch (e.type) {
    case SDL_QUIT:
        host_pad_state.quit = 1;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_ESCAPE) {
            // Only a press raises quit, and the OR means a release never clears a request already
            // made.
            host_pad_state.quit |= e.type == SDL_KEYDOWN;
        } else if (const int b = key_button(e.key.keysym.sym); b >= 0) {
            // Press writes 1 and release writes 0; key repeat just rewrites 1.
            host_pad_state.buttons[b] = e.type == SDL_KEYDOWN;
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
            host_pad_state.quit |= e.type == SDL_CONTROLLERBUTTONDOWN;
        } else if (const int b = controller_button(e.cbutton.button); b >= 0) {
            host_pad_state.buttons[b] = e.type == SDL_CONTROLLERBUTTONDOWN;
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        stick(e.caxis.axis, e.caxis.value);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // Opens controllers plugged in after install.
        SDL_GameControllerOpen(e.cdevice.which);
        break;
    default:
        break;
    }
}

void host_pad_install()
{
    // Drops held buttons and quit left from an earlier run.
    host_pad_state = {};
    if (!controllers_started && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        controllers_started = true;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_IsGameController(i))
                SDL_GameControllerOpen(i);
    }
    window_set_event_hook(host_pad_handle_event);
}

void host_pad_remove()
{
    // Unhooked first so no event reaches the handler while controllers go down.
    window_set_event_hook(nullptr);
    if (controllers_started) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        controllers_started = false;
    }
}
