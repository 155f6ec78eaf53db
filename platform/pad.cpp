/*
 * Emulates the console's pad library for two ports, fed either by a text script that sets buttons,
 * sticks and state per vertical blank, or by the host keyboard and game controllers through SDL
 * window events. Each port keeps a pad_inputs record that padGetState and padRead report; the
 * script rebuilds it every blank, while events and blanks rebuild it from held keys and controller
 * buttons. Presses are also latched in pending so a tap shorter than a blank still shows in the
 * next read. pad_host_start picks the source, pad_power_on resets the ports, and pad_host_vblank
 * must run each blank.
 */
#include "platform/pad.h"

#include <SDL.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace {

// A step whose LAST is left out, as in "10-:UP", runs from its first blank to this one, that is
// for good.
constexpr uint64_t open_end = std::numeric_limits<uint64_t>::max();
// Vertical blanks a port reports PAD_STATE_FINDPAD after a controller came or went.
constexpr uint64_t settle_blanks = 3;
// Stick bytes: right X, right Y, left X, left Y (report bytes 4-7).
enum stick_axis { RX, RY, LX, LY, STICK_AXES };
constexpr uint8_t centre = 0x80;

// What a pad presents at one moment.
struct pad_inputs {
    int state = PAD_STATE_STABLE; // when its port is open
    bool sticks = false;          // the pad has sticks (an analog pad)
    // Pressed buttons as 1 bits; padRead inverts them, so a pressed button reads as 0 in the
    // report.
    uint16_t held = 0;
    std::array<uint8_t, STICK_AXES> stick{centre, centre, centre, centre};
};

// One entry of a pad script: from blank `first` to `last` (both included),
// the buttons are held and the other fields (-1: untouched) are set.
struct script_step {
    int port = 0;
    uint64_t first = 0, last = 0;
    uint16_t buttons = 0;
    // A value from 0 to 255 per axis; -1 leaves the axis as earlier steps or the centre default
    // set it.
    std::array<int, STICK_AXES> stick{-1, -1, -1, -1};
    int sticks = -1; // 1 ANALOG, 0 DIGITAL
    int state = -1;
};

struct port_t {
    bool open = false;
    int main_mode = -1;           // padSetMainMode's mode (-1: never set)
    pad_inputs in;
    // Host devices (window without a script).
    uint16_t keys = 0;            // held on the keyboard
    uint16_t buttons = 0;         // held on the controller
    uint16_t pending = 0;         // pressed since the last read
    uint64_t pending_since = 0;   // blank of the last press
    SDL_GameController* controller = nullptr;
    SDL_JoystickID controller_id = -1;
    // Set three blanks past a controller being added or removed; update_device_inputs reports
    // FINDPAD while the current blank is below it.
    uint64_t settle_until = 0;    // FINDPAD up to this blank
};

struct pad_host_t {
    std::vector<script_step> script;
    bool scripted = false;
    bool window = false;
    bool open_fails = false;
    // Ports below this count follow the keyboard and count as present in a window; with 1, the
    // second pad's keys are ignored.
    int keyboard_pads = 2;
    bool controllers_started = false;
    uint64_t blank = 0;
    std::array<port_t, PAD_PORTS> ports;
};
// The module's single shared state; pad_host_start replaces it whole.
pad_host_t host;

// ---- Names ----
struct button_name {
    std::string_view name;
    uint16_t bit;
};
constexpr button_name button_names[] = {
    {"UP", ps2pad::up},         {"DOWN", ps2pad::down},     {"LEFT", ps2pad::left},
    {"RIGHT", ps2pad::right},   {"CROSS", ps2pad::cross},   {"CIRCLE", ps2pad::circle},
    {"SQUARE", ps2pad::square}, {"TRIANGLE", ps2pad::triangle}, {"L1", ps2pad::l1},
    {"R1", ps2pad::r1},         {"L2", ps2pad::l2},         {"R2", ps2pad::r2},
    {"L3", ps2pad::l3},         {"R3", ps2pad::r3},         {"START", ps2pad::start},
    {"SELECT", ps2pad::select},
};
constexpr std::string_view stick_names[STICK_AXES] = {"RX", "RY", "LX", "LY"};

// The keyboard: pad 1 on the letters and arrows, pad 2 on I/J/K/L and the
// number pad (positions, whatever the keyboard's layout).
struct key_binding {
    SDL_Scancode key;
    int port;
    uint16_t bit;
};
constexpr key_binding keyboard[] = {
    {SDL_SCANCODE_UP, 0, ps2pad::up},         {SDL_SCANCODE_DOWN, 0, ps2pad::down},
    {SDL_SCANCODE_LEFT, 0, ps2pad::left},     {SDL_SCANCODE_RIGHT, 0, ps2pad::right},
    {SDL_SCANCODE_A, 0, ps2pad::square},      {SDL_SCANCODE_S, 0, ps2pad::cross},
    {SDL_SCANCODE_D, 0, ps2pad::circle},      {SDL_SCANCODE_W, 0, ps2pad::triangle},
    {SDL_SCANCODE_Q, 0, ps2pad::l1},          {SDL_SCANCODE_E, 0, ps2pad::r1},
    {SDL_SCANCODE_1, 0, ps2pad::l2},          {SDL_SCANCODE_3, 0, ps2pad::r2},
    {SDL_SCANCODE_RETURN, 0, ps2pad::start},  {SDL_SCANCODE_TAB, 0, ps2pad::select},
    {SDL_SCANCODE_I, 1, ps2pad::up},          {SDL_SCANCODE_K, 1, ps2pad::down},
    {SDL_SCANCODE_J, 1, ps2pad::left},        {SDL_SCANCODE_L, 1, ps2pad::right},
    {SDL_SCANCODE_KP_4, 1, ps2pad::square},   {SDL_SCANCODE_KP_2, 1, ps2pad::cross},
    {SDL_SCANCODE_KP_6, 1, ps2pad::circle},   {SDL_SCANCODE_KP_8, 1, ps2pad::triangle},
    {SDL_SCANCODE_KP_7, 1, ps2pad::l1},       {SDL_SCANCODE_KP_9, 1, ps2pad::r1},
    {SDL_SCANCODE_KP_1, 1, ps2pad::l2},       {SDL_SCANCODE_KP_3, 1, ps2pad::r2},
    {SDL_SCANCODE_KP_ENTER, 1, ps2pad::start}, {SDL_SCANCODE_KP_PLUS, 1, ps2pad::select},
};

// Controllers: buttons by position (the bottom face button is CROSS).
struct controller_binding {
    SDL_GameControllerButton button;
    uint16_t bit;
};
constexpr controller_binding controller_buttons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, ps2pad::up},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ps2pad::down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ps2pad::left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ps2pad::right},
    {SDL_CONTROLLER_BUTTON_A, ps2pad::cross},        {SDL_CONTROLLER_BUTTON_B, ps2pad::circle},
    {SDL_CONTROLLER_BUTTON_X, ps2pad::square},       {SDL_CONTROLLER_BUTTON_Y, ps2pad::triangle},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ps2pad::l1}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ps2pad::r1},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, ps2pad::l3},   {SDL_CONTROLLER_BUTTON_RIGHTSTICK, ps2pad::r3},
    {SDL_CONTROLLER_BUTTON_START, ps2pad::start},    {SDL_CONTROLLER_BUTTON_BACK, ps2pad::select},
};
// A trigger counts as pressed past a quarter of its travel.
constexpr int16_t trigger_threshold = 8192;

// ---- Script ----
bool parse_number(std::string_view text, uint64_t& out)
{
    // The whole text must be digits: from_chars stops at the first non-digit, so "12x" fails the
    // end check, and a value past the uint64 range fails on ec.
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

bool parse_item(std::string_view item, script_step& step)
{
    // Button names add up within a step, so "CROSS+UP" holds both; names match only exactly, in
    // upper case.
    for (const button_name& b : button_names)
        if (item == b.name) {
            step.buttons |= b.bit;
            return true;
        }
    if (item == "ANALOG" || item == "DIGITAL") {
        step.sticks = item == "ANALOG";
        return true;
    }
    if (item == "ABSENT") {
        step.state = PAD_STATE_DISCONN;
        return true;
    }
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos)
        return false;
    uint64_t value = 0;
    if (!parse_number(item.substr(eq + 1), value))
        return false;
    const std::string_view key = item.substr(0, eq);
    if (key == "STATE") {
        // STATE takes a numeric state from 0 up to PAD_STATE_ERROR; ABSENT above is the named form
        // of the disconnected state.
        if (value > PAD_STATE_ERROR)
            return false;
        step.state = static_cast<int>(value);
        return true;
    }
    for (int a = 0; a < STICK_AXES; ++a)
        if (key == stick_names[a]) {
            // Stick values are report bytes from 0 to 255, with 128 the centre.
            if (value > 255)
                return false;
            step.stick[a] = static_cast<int>(value);
            return true;
        }
    return false;
}

// [PAD@]FIRST[-[LAST]]:ITEM[+ITEM...]
bool parse_step(std::string_view entry, script_step& step)
{
    // Without a "PAD@" prefix the step drives port 0; "2@" selects port 1.
    const size_t at = entry.find('@');
    if (at != std::string_view::npos) {
        const std::string_view pad = entry.substr(0, at);
        if (pad != "1" && pad != "2")
            return false;
        step.port = pad[0] - '1';
        entry.remove_prefix(at + 1);
    }
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view blanks = entry.substr(0, colon);
    const size_t dash = blanks.find('-');
    // substr(0, npos) takes the whole text when there is no dash, so "30" gives first = last = 30,
    // "30-45" gives 30 to 45, and "30-" runs to open_end.
    if (!parse_number(blanks.substr(0, dash), step.first))
        return false;
    step.last = step.first;
    if (dash != std::string_view::npos) {
        const std::string_view last = blanks.substr(dash + 1);
        if (last.empty())
            step.last = open_end;
        else if (!parse_number(last, step.last) || step.last < step.first)
            return false;
    }
    std::string_view items = entry.substr(colon + 1);
    // Items are split at '+'; an empty item, as in "5:" or "5:UP+", matches nothing in parse_item
    // and fails the step.
    for (;;) {
        const size_t plus = items.find('+');
        if (!parse_item(items.substr(0, plus), step))
            return false;
        if (plus == std::string_view::npos)
            return true;
        items.remove_prefix(plus + 1);
    }
}

bool parse_script(std::string_view text, std::vector<script_step>& out, std::string& error)
{
    out.clear();
    while (!text.empty()) {
        // Entries are separated by commas or whitespace; runs of separators give empty entries,
        // which are skipped.
        const size_t end = text.find_first_of(", \t\r\n");
        const std::string_view entry = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (entry.empty())
            continue;
        script_step step;
        if (!parse_step(entry, step)) {
            // The first bad entry stops the parse; out keeps only the steps before it.
            error = "bad pad script entry \"" + std::string(entry) +
                    "\" (expected [PAD@]FIRST[-[LAST]]:ITEM[+ITEM...])";
            return false;
        }
        out.push_back(step);
    }
    return true;
}

// The pads' inputs at a blank: every step that covers it, in order.
void apply_script(uint64_t blank)
{
    // Every port restarts from defaults each blank, so a step that has ended leaves nothing
    // behind; steps covering the same blank combine in script order, buttons OR-ed and later
    // values overriding earlier ones. E.g. "0-:LX=0" and "10-20:LX=255" give LX 255 only in blanks
    // 10 to 20.
    for (port_t& p : host.ports)
        p.in = pad_inputs{};
    for (const script_step& s : host.script) {
        if (blank < s.first || blank > s.last)
            continue;
        pad_inputs& in = host.ports[s.port].in;
        in.held |= s.buttons;
        for (int a = 0; a < STICK_AXES; ++a)
            if (s.stick[a] >= 0)
                in.stick[a] = static_cast<uint8_t>(s.stick[a]);
        if (s.sticks >= 0)
            in.sticks = s.sticks == 1;
        if (s.state >= 0)
            in.state = s.state;
    }
}

// ---- Host devices ----
int port_of_controller(SDL_JoystickID id)
{
    for (int i = 0; i < PAD_PORTS; ++i)
        if (host.ports[i].controller && host.ports[i].controller_id == id)
            return i;
    return -1;
}

// The state, sticks and buttons of a port from its keyboard keys and controller.
void update_device_inputs(port_t& p, int index)
{
    // Without a window every port is present; in a window a port needs a controller or to be one
    // of the keyboard pads.
    const bool present = !host.window || p.controller != nullptr || index < host.keyboard_pads;
    // FINDPAD takes precedence while the settle period runs, even for a port that is present.
    p.in.state = host.blank < p.settle_until ? PAD_STATE_FINDPAD : present ? PAD_STATE_STABLE : PAD_STATE_DISCONN;
    p.in.sticks = p.controller != nullptr;
    p.in.held = p.keys | p.buttons;
    // Without a controller the sticks rest at centre; with one, axis events have already written
    // them.
    if (!p.controller)
        p.in.stick = {centre, centre, centre, centre};
}

// source picks which held set changes, keys or buttons, while pending is shared; a release clears
// only the held bit, so a press released before any read still shows once through pending.
void press(port_t& p, uint16_t bit, bool down, uint16_t port_t::*source)
{
    if (down) {
        p.pending |= bit;
        p.pending_since = host.blank;
        p.*source |= bit;
    } else {
        p.*source &= static_cast<uint16_t>(~bit);
    }
}

// Shifts the signed axis to 0..65535 and keeps the high byte: -32768 gives 0, 0 gives 128, 32767
// gives 255.
uint8_t stick_byte(int16_t value) { return static_cast<uint8_t>((value + 32768) >> 8); }

void controller_axis(port_t& p, uint8_t axis, int16_t value)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: p.in.stick[LX] = stick_byte(value); break;
    case SDL_CONTROLLER_AXIS_LEFTY: p.in.stick[LY] = stick_byte(value); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: p.in.stick[RX] = stick_byte(value); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: p.in.stick[RY] = stick_byte(value); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
        const uint16_t bit = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? ps2pad::l2 : ps2pad::r2;
        const bool down = value > trigger_threshold;
        // Axis events come for every small motion; press runs only when the trigger crosses the
        // threshold, so holding it does not keep renewing pending_since.
        if (down != ((p.buttons & bit) != 0))
            press(p, bit, down, &port_t::buttons);
        break;
    }
    default: break;
    }
}

void controller_added(int device)
{
    SDL_GameController* c = SDL_GameControllerOpen(device);
    if (!c)
        return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    // The loop stops once the id already sits on a port, so a repeated add closes its extra handle
    // below; otherwise the first free port takes the controller.
    for (int i = 0; i < PAD_PORTS && port_of_controller(id) < 0; ++i) {
        // (SDL announces the devices present at start once more.)
        port_t& p = host.ports[i];
        if (!p.controller) {
            p.controller = c;
            p.controller_id = id;
            p.buttons = 0;
            p.in.stick = {centre, centre, centre, centre};
            p.settle_until = host.blank + settle_blanks;
            update_device_inputs(p, i);
            return;
        }
    }
    SDL_GameControllerClose(c); // both ports taken, or this one is in already
}

void controller_removed(SDL_JoystickID id)
{
    const int i = port_of_controller(id);
    if (i < 0)
        return;
    port_t& p = host.ports[i];
    SDL_GameControllerClose(p.controller);
    p.controller = nullptr;
    p.controller_id = -1;
    // Buttons held on the removed controller are released; the port's keyboard keys stay held.
    p.buttons = 0;
    p.settle_until = host.blank + settle_blanks;
    update_device_inputs(p, i);
}

void close_controllers()
{
    for (port_t& p : host.ports)
        if (p.controller)
            SDL_GameControllerClose(p.controller);
    // The subsystem is quit only if pad_host_start started it; the port handles are left set
    // because the caller replaces the whole host state next.
    if (host.controllers_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    host.controllers_started = false;
}

port_t* open_port(int port, int slot)
{
    // Only an opened port in slot 0 answers; the pad calls treat any other as a missing pad.
    if (port < 0 || port >= PAD_PORTS || slot != 0 || !host.ports[port].open)
        return nullptr;
    return &host.ports[port];
}

} // namespace

// ---- The pad library ----

int padInit(int mode)
{
    platform_trace("padInit", mode);
    return 1;
}

int padPortOpen(int port, int slot, void* buffer)
{
    platform_trace("padPortOpen", port, slot);
    if (port < 0 || port >= PAD_PORTS || slot != 0 || !buffer || host.open_fails)
        return 0;
    const uint32_t address = ee_addr(buffer);
    // The buffer must be an EE address aligned to PAD_BUFFER_ALIGNMENT with PAD_BUFFER_SIZE bytes
    // inside EE memory; it is only checked here, and reports go to padRead's own data pointer.
    if (address == 0 || address % PAD_BUFFER_ALIGNMENT || !ee_ptr(address, PAD_BUFFER_SIZE))
        return 0;
    host.ports[port].open = true;
    return 1;
}

int padGetState(int port, int slot)
{
    platform_trace("padGetState", port, slot);
    const port_t* p = open_port(port, slot);
    return p ? p->in.state : PAD_STATE_DISCONN;
}

unsigned char padRead(int port, int slot, unsigned char* data)
{
    // The report is cleared first, with byte 0 and both button bytes at 0xFF, so a missing pad
    // reads as all buttons released and 0 is returned.
    std::memset(data, 0, PAD_REPORT_SIZE);
    data[0] = 0xFF;
    data[2] = data[3] = 0xFF;
    port_t* p = open_port(port, slot);
    if (!p || p->in.state == PAD_STATE_DISCONN)
        return 0;
    // A pad with sticks reports analog unless padSetMainMode chose mode 0; the initial -1 counts
    // as analog.
    const bool analog = p->in.sticks && p->main_mode != 0;
    // Held buttons plus every press since the last read, which this read consumes; e.g. held
    // 0x0010 with pending 0x4000 gives word 0x4010 and report bytes 0xBF and 0xEF.
    const uint16_t word = p->in.held | p->pending;
    p->pending = 0;
    data[0] = 0;
    data[1] = analog ? PAD_KIND_ANALOG << 4 | 3 : PAD_KIND_DIGITAL << 4 | 1;
    data[2] = static_cast<uint8_t>(~word >> 8);
    data[3] = static_cast<uint8_t>(~word);
    for (int a = 0; a < STICK_AXES; ++a)
        data[4 + a] = p->in.stick[a];
    return 1;
}

int padSetMainMode(int port, int slot, int mode, int lock)
{
    platform_trace("padSetMainMode", port, slot, mode, lock);
    port_t* p = open_port(port, slot);
    // Only modes 0 and 1 are taken; lock is traced but changes nothing.
    if (!p || (mode != 0 && mode != 1))
        return 0;
    p->main_mode = mode;
    return 1;
}

// ---- Host side ----

bool pad_host_check_script(const std::string& script, std::string& error)
{
    std::vector<script_step> steps;
    return parse_script(script, steps, error);
}

void pad_host_start(const pad_host_options& options, bool window)
{
    close_controllers();
    // Controllers are closed before the state is replaced, since replacing it drops their handles.
    host = pad_host_t{};
    std::string error;
    // A script that fails to parse is dropped without a message and the host devices are used
    // instead; pad_host_check_script is the way to get the error.
    host.scripted = !options.script.empty() && parse_script(options.script, host.script, error);
    host.window = window;
    host.keyboard_pads = options.keyboard_pads;
    host.open_fails = options.open_fails;
    if (window)
        window_set_event_hook(pad_host_event);
    if (host.scripted) {
        apply_script(0);
        return;
    }
    for (int i = 0; i < PAD_PORTS; ++i)
        update_device_inputs(host.ports[i], i);
    // Controllers need a window, since their events reach this module only through the window's
    // event hook.
    if (window && options.controllers && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        host.controllers_started = true; // the controllers present arrive as events
}

void pad_power_on()
{
    // Host devices and the script stay; only what the running program set up is reset, and the
    // blank count restarts at 0.
    for (port_t& p : host.ports) {
        p.open = false;
        p.main_mode = -1;
        p.pending = 0;
    }
    host.blank = 0;
    if (host.scripted)
        apply_script(0);
}

void pad_host_vblank(uint64_t number)
{
    host.blank = number;
    if (host.scripted) {
        apply_script(number);
        return;
    }
    for (int i = 0; i < PAD_PORTS; ++i) {
        port_t& p = host.ports[i];
        // A press made in blank 10 and left unread survives blank 11 and is cleared at 12.
        if (p.pending && number - p.pending_since >= 2)
            p.pending = 0; // nobody read the port for two blanks
        if (host.window)
            update_device_inputs(p, i);
    }
}

void pad_host_event(const void* sdl_event)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
        ee_host_end("power off");
    if (host.scripted)
        return;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.repeat)
            break;
        for (const key_binding& k : keyboard)
            if (k.key == e.key.keysym.scancode && k.port < host.keyboard_pads) {
                port_t& p = host.ports[k.port];
                press(p, k.bit, e.type == SDL_KEYDOWN, &port_t::keys);
                update_device_inputs(p, k.port);
            }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // Events from a controller that holds no port, such as a third one, are dropped.
        if (const int i = port_of_controller(e.cbutton.which); i >= 0)
            for (const controller_binding& b : controller_buttons)
                if (b.button == e.cbutton.button) {
                    press(host.ports[i], b.bit, e.type == SDL_CONTROLLERBUTTONDOWN, &port_t::buttons);
                    update_device_inputs(host.ports[i], i);
                }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (const int i = port_of_controller(e.caxis.which); i >= 0) {
            controller_axis(host.ports[i], e.caxis.axis, e.caxis.value);
            update_device_inputs(host.ports[i], i);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
        controller_added(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        controller_removed(e.cdevice.which);
        break;
    default:
        break;
    }
}
