// The PlayStation 2 pad stand-in: reports as the program reads them, driven
// by pad scripts (one step per vertical blank) and by window key events.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <memory>
#include <string>

#include "platform/ee_kernel.h"
#include "platform/ee_memory.h"
#include "platform/pad.h"

namespace {

using report_t = std::array<unsigned char, PAD_REPORT_SIZE>;

// Tests the pad library calls as the program makes them, with input coming from pad scripts, SDL
// key events or SDL virtual game controllers. start powers on in a fixed order: it checks the
// script, starts the host pad source, resets the kernel and opens both ports on one buffer taken
// with ee_alloc. to_blank then lets vertical blanks pass, which is how scripted steps, each tied
// to a blank number, take effect. read returns the raw report, and pressed turns its active-low
// button bytes into a mask of held buttons. host_ended lets the power-off handler leave a test by
// throwing an exception.
struct host_ended {};
// Installed as the host's end handler, so a power-off throws back to EXPECT_THROW instead of
// ending the process.
[[noreturn]] void throw_ended() { throw host_ended{}; }

class Pad : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Headless output means no display is needed.
        ee_host.output = ee_display_output::headless;
        // The port buffer comes from EE memory with the pad library's alignment; a later test
        // shows that an unaligned buffer or a host array is refused.
        buffer_ = ee_alloc(PAD_BUFFER_SIZE, PAD_BUFFER_ALIGNMENT);
    }
    void TearDown() override
    {
        // The handler is cleared and the pads are restarted with default options and no window, so
        // a throwing handler or window input never carries into the next test.
        ee_host.end_handler = nullptr;
        pad_host_start({}, false);
        ee_free(buffer_);
    }

    // Powers the console on with the pads driven by a script (empty: the
    // headless default) or by window events, both ports open.
    void start(const std::string& script, bool window = false, int keyboard_pads = 2)
    {
        std::string error;
        // A bad script fails the test with the checker's message rather than starting.
        ASSERT_TRUE(pad_host_check_script(script, error)) << error;
        pad_host_start({script, keyboard_pads, false}, window);
        // The kernel reset closes the ports, so it must come before both ports are opened on the
        // fixture's buffer.
        ee_kernel_reset();
        ASSERT_EQ(padInit(0), 1);
        for (int port = 0; port < PAD_PORTS; ++port)
            ASSERT_EQ(padPortOpen(port, 0, static_cast<uint8_t*>(buffer_)), 1);
    }

    // Lets vertical blanks pass until blank `number` has happened.
    static void to_blank(uint64_t number)
    {
        // Polls until the kernel's vblank count reaches number; it returns at once if that blank
        // has already passed.
        while (ee_kernel_stats().vblanks < number)
            ee_wait_poll();
    }

    static report_t read(int port, unsigned char* answered = nullptr)
    {
        report_t r{};
        // padRead's return value tells whether the pad answered: 1 for a present pad and 0 for an
        // absent one in these tests.
        const unsigned char a = padRead(port, 0, r.data());
        if (answered)
            *answered = a;
        return r;
    }
    // Byte 2 is the high byte, and a clear bit means held: bytes 0xEF and 0xFF give ~0xEFFF =
    // 0x1000, which is UP.
    static uint16_t pressed(const report_t& r) { return static_cast<uint16_t>(~(r[2] << 8 | r[3])); }

    static void key(SDL_Scancode code, bool down)
    {
        // A bare key event with only its type and scancode set, passed to the pad host as a window
        // loop would pass it.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        pad_host_event(&e);
    }

    void* buffer_ = nullptr;
};

TEST_F(Pad, EveryButtonHasItsBitInTheActiveLowButtonBytes)
{
    struct Case {
        const char* name;
        uint16_t bit;
    };
    const Case cases[] = {
        {"SELECT", 0x0100}, {"L3", 0x0200},     {"R3", 0x0400},     {"START", 0x0800},
        {"UP", 0x1000},     {"RIGHT", 0x2000},  {"DOWN", 0x4000},   {"LEFT", 0x8000},
        {"L2", 0x0001},     {"R2", 0x0002},     {"L1", 0x0004},     {"R1", 0x0008},
        {"TRIANGLE", 0x0010}, {"CIRCLE", 0x0020}, {"CROSS", 0x0040}, {"SQUARE", 0x0080},
    };
    for (const Case& c : cases) {
        for (int port : {0, 1}) {
            // No prefix scripts the first port and "2@" the second; "1:NAME" holds the button at
            // blank 1 only, so it is released by blank 2.
            start(std::string(port ? "2@" : "") + "1:" + c.name);
            to_blank(1);
            unsigned char answered = 0;
            const report_t r = read(port, &answered);
            EXPECT_EQ(answered, 1) << c.name;
            EXPECT_EQ(r[0], 0) << c.name;
            EXPECT_EQ(r[2], static_cast<uint8_t>(~c.bit >> 8)) << c.name << " port " << port;
            EXPECT_EQ(r[3], static_cast<uint8_t>(~c.bit)) << c.name << " port " << port;
            EXPECT_EQ(pressed(read(1 - port)), 0) << c.name << ": the other port holds nothing";
            to_blank(2);
            EXPECT_EQ(pressed(read(port)), 0) << c.name << " is held for its one blank only";
        }
    }
    // Steps 3-5 and 4 overlap at blank 4, where CROSS is named twice; the union holds it once
    // together with START and UP.
    start("3-5:CROSS+START,4:CROSS+UP");
    to_blank(4);
    EXPECT_EQ(pressed(read(0)), ps2pad::cross | ps2pad::start | ps2pad::up) << "steps that overlap add up";
}

TEST_F(Pad, SticksAndModes)
{
    struct Case {
        const char* script;
        int main_mode; // padSetMainMode before the read (-1: none)
        // The pad kind byte, which the cases pair with DIGITAL and ANALOG.
        uint8_t kind_byte;
        std::array<uint8_t, 4> sticks; // bytes 4-7: right X, right Y, left X, left Y
    };
    const Case cases[] = {
        {"1:DIGITAL", -1, 0x41, {0x80, 0x80, 0x80, 0x80}},
        {"1:ANALOG", -1, 0x73, {0x80, 0x80, 0x80, 0x80}},
        {"1:ANALOG+LX=0+LY=255+RX=63+RY=193", 1, 0x73, {63, 193, 0, 255}},
        {"1:ANALOG+LX=0+LY=255", 0, 0x41, {0x80, 0x80, 0, 255}}, // digital mode set by the program
        {"1:LX=10+LY=20", -1, 0x41, {0x80, 0x80, 10, 20}},      // a digital pad still carries the bytes
    };
    for (const Case& c : cases) {
        start(c.script);
        // Mode 0 turns an analog pad digital before the read and mode 1 keeps it analog; stick
        // bytes are filled in either mode and sit at 0x80 when no value is scripted.
        if (c.main_mode >= 0) {
            EXPECT_EQ(padSetMainMode(0, 0, c.main_mode, 0), 1);
        }
        to_blank(1);
        const report_t r = read(0);
        EXPECT_EQ(r[1], c.kind_byte) << c.script;
        EXPECT_EQ((std::array<uint8_t, 4>{r[4], r[5], r[6], r[7]}), c.sticks) << c.script;
    }
}

TEST_F(Pad, StatesFollowPluggingInAndOut)
{
    // The port numbers in the script count from 1: "2@" is port index 1, absent for blanks 0-9, in
    // state 2 for blanks 20-29 and holding CROSS from blank 20 on; "1@30-" makes port index 0
    // absent from blank 30 on.
    start("2@0-9:ABSENT,2@20-29:STATE=2,2@20-:CROSS,1@30-:ABSENT");
    struct Case {
        uint64_t blank;
        int state0, state1;
        unsigned char answered1;
        uint16_t pressed1;
    };
    // An absent pad reads state 0 and does not answer; a present pad reads 6, except during port
    // 1's forced state 2; an open-ended range such as "20-" still holds at blank 500.
    const Case cases[] = {
        {0, 6, 0, 0, 0},  {9, 6, 0, 0, 0},           {10, 6, 6, 1, 0},
        {19, 6, 6, 1, 0}, {20, 6, 2, 1, ps2pad::cross}, {29, 6, 2, 1, ps2pad::cross},
        {30, 0, 6, 1, ps2pad::cross}, {500, 0, 6, 1, ps2pad::cross},
    };
    for (const Case& c : cases) {
        to_blank(c.blank);
        EXPECT_EQ(padGetState(0, 0), c.state0) << "blank " << c.blank;
        EXPECT_EQ(padGetState(1, 0), c.state1) << "blank " << c.blank;
        unsigned char answered = 0;
        const report_t r = read(1, &answered);
        EXPECT_EQ(answered, c.answered1) << "blank " << c.blank;
        EXPECT_EQ(pressed(r), c.pressed1) << "blank " << c.blank;
    }
    unsigned char answered = 1;
    // answered starts at 1 so the check proves the read cleared it; an absent pad's report begins
    // with 0xFF and holds no buttons.
    const report_t absent = read(0, &answered);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(absent[0], 0xFF);
    EXPECT_EQ(pressed(absent), 0) << "an absent pad holds nothing";
}

TEST_F(Pad, PortsOpenOnlyOnAnAlignedBufferOfTheProgram)
{
    start("");
    ee_kernel_reset(); // ports closed again
    EXPECT_EQ(padGetState(0, 0), PAD_STATE_DISCONN) << "a port that is not open";
    // Setting a mode on a closed port returns 0.
    EXPECT_EQ(padSetMainMode(0, 0, 1, 0), 0);
    auto* aligned = static_cast<uint8_t*>(buffer_);
    static uint8_t host_memory[512];
    struct Case {
        int port, slot;
        void* buffer;
        int result;
    };
    // Refused: a buffer 16 bytes past the aligned one, a host array, null, ports 2 and -1, and
    // slot 1. Only port 1, slot 0 on the aligned buffer opens, so port 0 stays disconnected.
    const Case cases[] = {
        {0, 0, aligned + 16, 0}, {0, 0, host_memory, 0}, {0, 0, nullptr, 0},
        {2, 0, aligned, 0},      {-1, 0, aligned, 0},    {0, 1, aligned, 0},
        {1, 0, aligned, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(padPortOpen(c.port, c.slot, c.buffer), c.result) << c.port << "/" << c.slot;
    EXPECT_EQ(padGetState(0, 0), PAD_STATE_DISCONN);
    EXPECT_EQ(padGetState(1, 0), PAD_STATE_STABLE);

    pad_host_options broken;
    // With this option the open fails even for port 0, slot 0 on the aligned buffer.
    broken.open_fails = true;
    pad_host_start(broken, false);
    EXPECT_EQ(padPortOpen(0, 0, aligned), 0) << "the host option that breaks the pad library";
}

TEST_F(Pad, ScriptsWithAFaultAreRefusedWithTheEntry)
{
    // Each breaks the entry grammar: a missing or unknown action, a backward range, port 3, a
    // stick value above 255, state 8, an empty value, a non-numeric blank, an empty or doubled '+'
    // part, or a negative blank.
    for (const char* bad : {"10", "10:", "10:X", "5-4:UP", "3@1:UP", "1:LX=256", "1:STATE=8", "1:LX=", "a:UP",
                            "1:UP+", "1:UP++DOWN", "-1:UP"}) {
        std::string error;
        EXPECT_FALSE(pad_host_check_script(bad, error)) << bad;
        EXPECT_NE(error.find("bad pad script entry"), std::string::npos) << bad;
    }
    std::string error;
    // Entries may be separated by a comma and a space or by a newline, and one step may combine
    // STATE with ABSENT.
    EXPECT_TRUE(pad_host_check_script("1:UP, 2@3-:ANALOG+LX=0\n4-6:STATE=2+ABSENT", error)) << error;
}

TEST_F(Pad, KeyTappedWithinOneFrameIsSeenByOneRead)
{
    start("", true);
    to_blank(1);
    // Pressed and released before any read, the tap is still kept, so the next read sees CROSS.
    key(SDL_SCANCODE_S, true);
    key(SDL_SCANCODE_S, false);
    EXPECT_EQ(pressed(read(0)), ps2pad::cross) << "the tap";
    EXPECT_EQ(pressed(read(0)), 0) << "seen once";

    key(SDL_SCANCODE_RETURN, true);
    to_blank(5);
    // A held key is reported on every read, across blanks, until its release.
    EXPECT_EQ(pressed(read(0)), ps2pad::start) << "a key held stays held";
    EXPECT_EQ(pressed(read(0)), ps2pad::start);
    key(SDL_SCANCODE_RETURN, false);
    EXPECT_EQ(pressed(read(0)), 0);

    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_W, false);
    // A tap made before one blank passes is still read after that blank, but a tap followed by two
    // unread blanks (6 to 8) is dropped.
    to_blank(6);
    EXPECT_EQ(pressed(read(0)), ps2pad::triangle) << "a tap waits one blank for its read";
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_W, false);
    to_blank(8);
    EXPECT_EQ(pressed(read(0)), 0) << "a tap nobody read for two blanks is gone";
}

TEST_F(Pad, KeyboardServesBothPadsWithTheirOwnKeys)
{
    struct Case {
        SDL_Scancode key;
        int port;
        uint16_t bit;
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, 0, ps2pad::up},        {SDL_SCANCODE_LEFT, 0, ps2pad::left},
        {SDL_SCANCODE_A, 0, ps2pad::square},     {SDL_SCANCODE_D, 0, ps2pad::circle},
        {SDL_SCANCODE_Q, 0, ps2pad::l1},         {SDL_SCANCODE_3, 0, ps2pad::r2},
        {SDL_SCANCODE_TAB, 0, ps2pad::select},   {SDL_SCANCODE_I, 1, ps2pad::up},
        {SDL_SCANCODE_L, 1, ps2pad::right},      {SDL_SCANCODE_KP_2, 1, ps2pad::cross},
        {SDL_SCANCODE_KP_8, 1, ps2pad::triangle}, {SDL_SCANCODE_KP_1, 1, ps2pad::l2},
        {SDL_SCANCODE_KP_ENTER, 1, ps2pad::start}, {SDL_SCANCODE_KP_PLUS, 1, ps2pad::select},
    };
    // Each key is pressed and released on its own, and the other port must show nothing, so the
    // two key sets never overlap.
    start("", true);
    for (const Case& c : cases) {
        key(c.key, true);
        EXPECT_EQ(pressed(read(c.port)), c.bit) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(pressed(read(1 - c.port)), 0) << SDL_GetScancodeName(c.key);
        key(c.key, false);
    }
    EXPECT_EQ(read(0)[1], 0x41) << "the keyboard is a digital pad";

    // With one keyboard pad, port 1 is empty and its keys press nothing.
    start("", true, 1);
    to_blank(1);
    EXPECT_EQ(padGetState(0, 0), PAD_STATE_STABLE);
    EXPECT_EQ(padGetState(1, 0), PAD_STATE_DISCONN) << "one keyboard pad: port 1 is empty without a controller";
    key(SDL_SCANCODE_I, true);
    EXPECT_EQ(pressed(read(1)), 0);
    key(SDL_SCANCODE_I, false);
}

TEST_F(Pad, EscapeIsThePowerSwitchWhateverDrivesThePads)
{
    // For an empty script and for one holding START from blank 1 on, Escape prints a power-off
    // line with the blank number and then calls the handler, which throws.
    ee_host.end_handler = throw_ended;
    for (const char* script : {"", "1-:START"}) {
        start(script, true);
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(key(SDL_SCANCODE_ESCAPE, true), host_ended) << script;
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("zevo: power off at vertical blank 0"),
                  std::string::npos);
    }
}

} // namespace

namespace {

// A game controller as SDL's virtual joystick, whose buttons and axes the
// test sets; its events reach the stand-in as a window's would.
class VirtualController {
public:
    // Attaches an SDL virtual joystick of game-controller type with every axis and button SDL
    // defines, then opens it; if either step fails, joystick_ stays null and ready reports false.
    VirtualController()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Zevo test controller";
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        if (device_ >= 0)
            joystick_ = SDL_JoystickOpen(device_);
    }
    ~VirtualController() { unplug(); }
    bool ready() const { return joystick_ != nullptr; }
    // The joystick is closed before the virtual device is detached, and a second call does
    // nothing, so an explicit unplug followed by the destructor detaches only once.
    void unplug()
    {
        if (!joystick_)
            return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(device_);
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down); }
    void axis(SDL_GameControllerAxis a, int16_t v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }

private:
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

// SDL_JoystickUpdate applies the virtual joystick's new state so SDL queues its events; each
// polled event then goes to the pad host.
void pump_events()
{
    SDL_JoystickUpdate();
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        pad_host_event(&e);
}

} // namespace

TEST_F(Pad, ControllersPlugInAndOutWithTheirButtonsAndSticks)
{
    // No script and no keyboard pads, so port 0 stays disconnected until a controller arrives.
    pad_host_start({"", 0, true}, true);
    ee_kernel_reset();
    ASSERT_EQ(padPortOpen(0, 0, buffer_), 1);
    ASSERT_EQ(padPortOpen(1, 0, buffer_), 1);
    EXPECT_EQ(padGetState(0, 0), PAD_STATE_DISCONN) << "no keyboard pad, no controller";
    auto controller = std::make_unique<VirtualController>();
    // Skips rather than fails where this SDL build cannot attach virtual joysticks.
    if (!controller->ready())
        GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    pump_events();
    // A controller just plugged in reports FINDPAD first and is stable by blank 3.
    EXPECT_EQ(padGetState(0, 0), PAD_STATE_FINDPAD) << "plugged in: the pad is being found";
    EXPECT_EQ(padGetState(1, 0), PAD_STATE_DISCONN);
    to_blank(3);
    EXPECT_EQ(padGetState(0, 0), PAD_STATE_STABLE);
    EXPECT_EQ(read(0)[1], 0x73) << "a controller is an analog pad";

    struct Case {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, ps2pad::cross},         {SDL_CONTROLLER_BUTTON_B, ps2pad::circle},
        {SDL_CONTROLLER_BUTTON_X, ps2pad::square},        {SDL_CONTROLLER_BUTTON_Y, ps2pad::triangle},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ps2pad::l1}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, ps2pad::r1},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, ps2pad::l3},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, ps2pad::r3},
        {SDL_CONTROLLER_BUTTON_START, ps2pad::start},     {SDL_CONTROLLER_BUTTON_BACK, ps2pad::select},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, ps2pad::up},      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ps2pad::left},
    };
    // Each press and release goes through pump_events before the read, since the pad host sees
    // only events.
    for (const Case& c : cases) {
        controller->button(c.button, true);
        pump_events();
        EXPECT_EQ(pressed(read(0)), c.bit) << SDL_GameControllerGetStringForButton(c.button);
        controller->button(c.button, false);
        pump_events();
        EXPECT_EQ(pressed(read(0)), 0);
    }
    // A full left trigger is L2. Axes run from -32768 to 32767 and map to 0 to 255: left X -32768
    // gives 0, left Y 32767 gives 255, and right X 0 gives the centre 0x80.
    controller->axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    controller->axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    controller->axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    controller->axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    pump_events();
    const report_t r = read(0);
    EXPECT_EQ(pressed(r), ps2pad::l2) << "a trigger pulled is L2";
    EXPECT_EQ((std::array<uint8_t, 3>{r[4], r[6], r[7]}), (std::array<uint8_t, 3>{0x80, 0, 255})) << "sticks";

    // A second controller takes port 1, while port 0 still holds L2 from the trigger set above.
    VirtualController second;
    pump_events();
    to_blank(10);
    EXPECT_EQ(padGetState(1, 0), PAD_STATE_STABLE) << "a second controller takes port 1";
    second.button(SDL_CONTROLLER_BUTTON_START, true);
    pump_events();
    EXPECT_EQ(pressed(read(1)), ps2pad::start);
    EXPECT_EQ(pressed(read(0)), ps2pad::l2);

    // After unplugging, port 0 stops being stable at once and is disconnected by blank 20, while
    // port 1 keeps its controller.
    controller->unplug();
    pump_events();
    EXPECT_NE(padGetState(0, 0), PAD_STATE_STABLE) << "pulled out";
    to_blank(20);
    EXPECT_EQ(padGetState(0, 0), PAD_STATE_DISCONN);
    EXPECT_EQ(padGetState(1, 0), PAD_STATE_STABLE);
}
