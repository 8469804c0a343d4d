// The server's event contract: the same input gives the same messages on
// every backend. Each case of one table runs against the headless server
// and, where a display is set, against the X11 server, its input made by
// XTest on a connection of the test's own.
#include "app/AppDefs.h"
#include "app/KeyInfo.h"
#include "app/Message.h"
#include "server/HeadlessServer.h"
#include "server/Painter.h"
#include "server/Region.h"
#include "server/Server.h"
#include "server/ServerEvents.h"
#include "server/X11Server.h"
#include "support/InterfaceDefs.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace {

using namespace std::chrono_literals;

// The surface every case uses, in screen coordinates.
constexpr int kLeft = 200, kTop = 150, kWidth = 160, kHeight = 120;

// What a client heard, in order.
class Recorder : public kit::ServerClient
{
public:
    // The lock covers the queue because the server may deliver from a thread other than the one
    // waiting in Next. Messages are kept in arrival order, and the client owns each one from here
    // on.
    void ServerEvent(std::unique_ptr<BMessage> msg) override
    {
        std::lock_guard lock(mutex);
        messages.push_back(std::move(msg));
        changed.notify_all();
    }
    // The next message whose code is one of what, waiting up to a second;
    // the others before it are dropped.
    std::unique_ptr<BMessage> Next(std::initializer_list<uint32> what)
    {
        std::unique_lock lock(mutex);
        // The deadline is set once, two seconds ahead, for the whole call. Messages that are
        // dropped and wakeups that bring nothing useful do not extend it.
        auto deadline = std::chrono::steady_clock::now() + 2s;
        for (;;) {
            // The queue is drained before the first wait, so a message that came before the call
            // is found at once. A message that matches none of the codes is destroyed here, and a
            // later call cannot find it.
            while (!messages.empty()) {
                std::unique_ptr<BMessage> m = std::move(messages.front());
                messages.pop_front();
                for (uint32 w : what)
                    if (m->what == w)
                        return m;
            }
            // The wait gives up the mutex, which lets ServerEvent add to the queue. A spurious
            // wakeup only goes round the loop again.
            if (changed.wait_until(lock, deadline) == std::cv_status::timeout)
                return nullptr;
        }
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        messages.clear();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<BMessage>> messages;
};

// Input a case makes; each backend's driver makes it its own way.
enum class Act { Move, Press, Release, Wheel, Key, Close };

// One row has to serve both backends. For a key, X11Driver reads only sym and the modifier flags,
// while HeadlessDriver reads bytes, code and the flags. The two descriptions must name the same
// key, or the backends are tested on different input.
struct Input
{
    Act act;
    int x = 0, y = 0;     // surface coordinates (mouse)
    int button = 1;       // 1 primary, 2 middle, 3 secondary; wheel: 4 up, 5 down
    xkb_keysym_t sym = 0; // the key, unshifted
    bool shift = false;   // held around the key
    bool control = false;
    std::string bytes{}; // what the headless driver types
    uint32 code = 0;     // its raw code
};

// A field left at its default is not checked, so a row states only what matters to it. Entries are
// matched in the order they are listed.
struct Expect
{
    uint32 what;
    int x = -1, y = -1; // "where"; -1 not checked
    int32 buttons = -1; // -1 not checked
    int32 clicks = -1;
    std::string bytes{};          // checked when not empty
    int32 rawChar = -1, key = -1; // -1 not checked
    uint32 modifiersOn = 0;       // these bits set
    float wheelY = 0;             // checked for wheel messages
};

// The expected list need not name all that the input causes: RunCases skips message kinds that do
// not occur in it. A kind that is listed, though, must come in the listed order.
struct Case
{
    const char* name;
    std::vector<Input> input;
    std::vector<Expect> expect;
};

const std::vector<Case>& Cases()
{
    constexpr int32 kPrimary = B_PRIMARY_MOUSE_BUTTON, kSecondary = B_SECONDARY_MOUSE_BUTTON;
    auto move = [](int x, int y) { return Input{.act = Act::Move, .x = x, .y = y}; };
    auto mouse = [](Act act, int x, int y, int button) {
        return Input{.act = act, .x = x, .y = y, .button = button};
    };
    // The keysym stays the unshifted one even when shift is set. The shifted letter is XKB_KEY_a
    // with shift held on X11, but the bytes "A" and the code 'A' on the headless server, and both
    // must arrive as "A".
    auto key = [](xkb_keysym_t sym, const char* bytes, uint32 code, bool shift = false,
                   bool control = false) {
        return Input{.act = Act::Key,
            .sym = sym,
            .shift = shift,
            .control = control,
            .bytes = bytes,
            .code = code};
    };
    // By default neither key nor the modifiers are checked. The function key row needs key, since
    // its raw_char is only B_FUNCTION_KEY and key alone says that it was F10.
    auto down = [](const char* bytes, int32 raw, int32 key = -1, uint32 mods = 0) {
        return Expect{
            .what = B_KEY_DOWN, .bytes = bytes, .rawChar = raw, .key = key, .modifiersOn = mods};
    };
    auto at = [](uint32 what, int x, int y, int32 buttons = -1, int32 clicks = -1) {
        return Expect{.what = what, .x = x, .y = y, .buttons = buttons, .clicks = clicks};
    };
    // The table is built on the first call and shared by both backends' tests. Rows with a button
    // or the wheel begin with a move, because on X11 those events carry no position of their own
    // and happen wherever the pointer is.
    static const std::vector<Case> cases = {
        {"move", {move(10, 20)}, {at(B_MOUSE_MOVED, 10, 20, 0)}},
        {"primary click",
            {move(30, 40), mouse(Act::Press, 30, 40, 1), mouse(Act::Release, 30, 40, 1)},
            {at(B_MOUSE_DOWN, 30, 40, kPrimary, 1), at(B_MOUSE_UP, 30, 40, 0)}},
        {"secondary press", {move(5, 6), mouse(Act::Press, 5, 6, 3), mouse(Act::Release, 5, 6, 3)},
            {at(B_MOUSE_DOWN, 5, 6, kSecondary, 1), at(B_MOUSE_UP, 5, 6, 0)}},
        {"wheel down", {move(50, 50), mouse(Act::Wheel, 50, 50, 5)},
            {{.what = B_MOUSE_WHEEL_CHANGED, .x = 50, .y = 50, .wheelY = 1}}},
        {"wheel up", {move(50, 50), mouse(Act::Wheel, 50, 50, 4)},
            {{.what = B_MOUSE_WHEEL_CHANGED, .x = 50, .y = 50, .wheelY = -1}}},
        {"letter", {key(XKB_KEY_a, "a", 'a')},
            {down("a", 'a', 'a'), {.what = B_KEY_UP, .bytes = "a", .rawChar = 'a', .key = 'a'}}},
        {"shifted letter", {key(XKB_KEY_a, "A", 'A', true)}, {down("A", 'A', -1, B_SHIFT_KEY)}},
        {"control shortcut", {key(XKB_KEY_w, "w", 'w', false, true)},
            {down("w", 'w', -1, B_COMMAND_KEY | B_CONTROL_KEY)}},
        {"enter", {key(XKB_KEY_Return, "\n", B_ENTER)}, {down("\n", B_ENTER, B_ENTER)}},
        {"escape", {key(XKB_KEY_Escape, "\x1b", B_ESCAPE)}, {down("\x1b", B_ESCAPE)}},
        {"page down", {key(XKB_KEY_Next, "\x0c", B_PAGE_DOWN)}, {down("\x0c", B_PAGE_DOWN)}},
        {"shifted page up", {key(XKB_KEY_Prior, "\x0b", B_PAGE_UP, true)},
            {down("\x0b", B_PAGE_UP, -1, B_SHIFT_KEY)}},
        {"home", {key(XKB_KEY_Home, "\x01", B_HOME)}, {down("\x01", B_HOME)}},
        {"function key", {key(XKB_KEY_F10, "\x10", B_F10_KEY)},
            {down("\x10", B_FUNCTION_KEY, B_F10_KEY)}},
        {"left arrow", {key(XKB_KEY_Left, "\x1c", B_LEFT_ARROW)}, {down("\x1c", B_LEFT_ARROW)}},
        {"close", {{.act = Act::Close}}, {{.what = kit::kMsgSurfaceCloseRequested}}},
    };
    return cases;
}

// Makes a case's input on one backend.
class Driver
{
public:
    virtual ~Driver() = default;
    virtual kit::Server& Server() = 0;
    // Positions in the input are relative to the surface, and each driver adds kLeft and kTop to
    // get screen coordinates. The surface id is needed only for Act::Close; other input goes where
    // the pointer or the focus is.
    virtual void Do(const Input& in, int32 surface) = 0;
};

class HeadlessDriver : public Driver
{
public:
    kit::Server& Server() override { return server; }
    void Do(const Input& in, int32 surface) override
    {
        const int x = kLeft + in.x, y = kTop + in.y;
        // Indexed by the X button number, in which 2 is the middle button and 3 the secondary one.
        // Only 1 to 3 may be used with Press; the wheel's 4 and 5 do not index this table.
        const uint32 buttons[]
            = {0, B_PRIMARY_MOUSE_BUTTON, B_TERTIARY_MOUSE_BUTTON, B_SECONDARY_MOUSE_BUTTON};
        switch (in.act) {
        case Act::Move:
            server.MouseMove(x, y);
            break;
        case Act::Press:
            server.MouseDown(x, y, buttons[in.button], 1);
            break;
        case Act::Release:
            server.MouseUp(x, y);
            break;
        case Act::Wheel:
            // Button 5 is one step down and gives +1, button 4 gives -1. No position is passed, so
            // the "where" a wheel row expects comes from the move before it.
            server.Wheel(0, in.button == 5 ? 1.0f : -1.0f);
            break;
        case Act::Key: {
            // Control sets the command bit too, which is what the control shortcut row expects to
            // find in the message. The modifiers go along with the key itself, and no modifier key
            // is pressed on this backend.
            const uint32 mods = (in.shift ? uint32(B_SHIFT_KEY) : 0u)
                | (in.control ? uint32(B_COMMAND_KEY | B_CONTROL_KEY) : 0u);
            server.Key(in.code, in.bytes, mods, true);
            server.Key(in.code, in.bytes, mods, false);
            break;
        }
        case Act::Close:
            server.UserClose(surface);
            break;
        }
    }

private:
    kit::HeadlessServer server;
};

// Uses two connections to one display: the tested server has its own, and this driver makes input
// and reads pixels over a second one. Input therefore travels through the X server as a user's
// would.
class X11Driver : public Driver
{
public:
    // Returns null when there is no display, no connection or no keymap, which the tests turn into
    // a skip. An early return is fine at each step, since the destructor copes with a half-filled
    // object.
    static std::unique_ptr<X11Driver> Open()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return nullptr;
        // The constructor is private, so std::make_unique cannot reach it.
        auto d = std::unique_ptr<X11Driver>(new X11Driver);
        std::string error;
        d->server = kit::CreateX11Server(display, &error);
        d->c = xcb_connect(display, nullptr);
        // xcb_connect does not return null on failure but a connection in an error state, which
        // still has to be disconnected. The destructor does that.
        if (!d->server || xcb_connection_has_error(d->c))
            return nullptr;
        d->root = xcb_setup_roots_iterator(xcb_get_setup(d->c)).data->root;
        // The XKB extension has to be set up on this connection before the keyboard device and its
        // keymap can be asked for.
        xkb_x11_setup_xkb_extension(d->c, XKB_X11_MIN_MAJOR_XKB_VERSION,
            XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
            nullptr, nullptr);
        d->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        d->keymap = xkb_x11_keymap_new_from_device(d->context, d->c,
            xkb_x11_get_core_keyboard_device_id(d->c), XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!d->keymap)
            return nullptr;
        return d;
    }
    ~X11Driver() override
    {
        // Both unref calls accept null, so this also works when Open gave up before making them.
        // The tested server is a member and goes after this body, once the driver's own connection
        // is closed.
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        if (c)
            xcb_disconnect(c);
    }
    kit::Server& Server() override { return *server; }
    xcb_connection_t* Connection() { return c; }
    // The pixel the X server shows at (x, y) of the surface, 0xRRGGBB.
    uint32 PixelAt(int32 surface, int x, int y)
    {
        // X answers this request with an error, and so with no reply, unless the window is
        // viewable and the pixel lies inside it. The surface must be shown before this is called.
        xcb_get_image_reply_t* r = xcb_get_image_reply(c,
            xcb_get_image(
                c, XCB_IMAGE_FORMAT_Z_PIXMAP, WindowOf(surface), int16(x), int16(y), 1, 1, ~0u),
            nullptr);
        // Without a usable reply the result is 0xadbeef after the mask below, which is none of the
        // colours the tests paint.
        uint32 pixel = 0xdeadbeef;
        if (r && xcb_get_image_data_length(r) >= 4)
            std::memcpy(&pixel, xcb_get_image_data(r), 4);
        free(r);
        // The top byte is cut off because it is padding in a 24-bit window and may hold anything.
        return pixel & 0xffffff;
    }
    // Fills the surface's window with the colour on the X server's side,
    // as when its content is lost, with the expose that follows.
    void LoseContent(int32 surface, uint32 rgb)
    {
        const xcb_window_t w = WindowOf(surface);
        // The background has to be set first, as clearing paints with it.
        xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXEL, &rgb);
        // The 1 asks for an Expose event, and a width and height of 0 reach to the window's far
        // edges, so the whole window is cleared and reported.
        xcb_clear_area(c, 1, w, 0, 0, 0, 0);
        // X handles a connection's requests in order, so once this reply is here the clear has
        // been done. Waiting for the reply also flushes the requests xcb had buffered.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    void Do(const Input& in, int32 surface) override
    {
        switch (in.act) {
        case Act::Move:
            Fake(XCB_MOTION_NOTIFY, 0, kLeft + in.x, kTop + in.y);
            break;
        case Act::Press:
            Fake(XCB_BUTTON_PRESS, uint8(in.button));
            break;
        case Act::Release:
            Fake(XCB_BUTTON_RELEASE, uint8(in.button));
            break;
        case Act::Wheel:
            // X has no wheel event: one step is a press and a release of button 4 or 5.
            Fake(XCB_BUTTON_PRESS, uint8(in.button));
            Fake(XCB_BUTTON_RELEASE, uint8(in.button));
            break;
        case Act::Key: {
            // The modifiers are pressed as real keys around the key and released in reverse order.
            // The X server then has them down while the key itself is delivered.
            const uint8 shift = Keycode(XKB_KEY_Shift_L), control = Keycode(XKB_KEY_Control_L);
            if (in.shift)
                Fake(XCB_KEY_PRESS, shift);
            if (in.control)
                Fake(XCB_KEY_PRESS, control);
            Fake(XCB_KEY_PRESS, Keycode(in.sym));
            Fake(XCB_KEY_RELEASE, Keycode(in.sym));
            if (in.control)
                Fake(XCB_KEY_RELEASE, control);
            if (in.shift)
                Fake(XCB_KEY_RELEASE, shift);
            break;
        }
        case Act::Close:
            Close(surface);
            break;
        }
        // A round trip: the faked events above have been sent and processed by the X server when
        // this returns. It says nothing of whether the tested server has read them yet;
        // Recorder::Next waits for that.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // What any client may send: a ConfigureNotify of its own making.
    void SendConfigure(int32 surface, int w, int h, int x, int y, int border)
    {
        // Travels as a sent event, which X marks by setting the top bit of the response type. It
        // reaches clients that listen for structure changes on the window, while the window itself
        // keeps its size and place.
        xcb_configure_notify_event_t e{};
        e.response_type = XCB_CONFIGURE_NOTIFY;
        e.event = e.window = WindowOf(surface);
        e.width = uint16(w);
        e.height = uint16(h);
        e.x = int16(x);
        e.y = int16(y);
        e.border_width = uint16(border);
        xcb_send_event(
            c, 0, e.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&e));
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

private:
    X11Driver() = default;
    void Fake(uint8 type, uint8 detail, int x = 0, int y = 0)
    {
        // For motion a detail of 0 means absolute coordinates, here on the root window. Buttons
        // and keys leave the root and the position unset, and the current time means no delay.
        xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : 0,
            int16(x), int16(y), 0);
    }
    uint8 Keycode(xkb_keysym_t sym)
    {
        // Looks only at the first layout's unshifted level, so XKB_KEY_a is found and XKB_KEY_A
        // would not be. The first matching keycode is taken; X keycodes end at 255 and fit the
        // return type.
        for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap);
             ++k) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, k, 0, 0, &syms) > 0 && syms[0] == sym)
                return uint8(k);
        }
        // Fails the test but does not stop it, so the caller goes on with keycode 0.
        ADD_FAILURE() << "no key for keysym " << sym;
        return 0;
    }
    // The window manager's close: WM_DELETE_WINDOW to the surface's window.
    void Close(int32 surface)
    {
        auto atom = [this](const char* name) {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, uint16(strlen(name)), name), nullptr);
            xcb_atom_t a = r ? r->atom : 0;
            free(r);
            return a;
        };
        xcb_window_t window = WindowOf(surface);
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = atom("WM_PROTOCOLS");
        e.data.data32[0] = atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask X delivers the event to the client that created the window,
        // which is the tested server.
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    }
    // The top-level window whose name is the test's title.
    xcb_window_t WindowOf(int32)
    {
        // The id is not used: the title alone identifies the window, so only one surface with it
        // may exist at a time. The tree is searched anew on each call, since a window manager may
        // put the window into a frame at any moment.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        xcb_window_t found = 0;
        if (!tree)
            return 0;
        xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            found = Named(children[i]);
        free(tree);
        return found;
    }
    // w, or the child of a window manager's frame w, when it has the title.
    xcb_window_t Named(xcb_window_t w)
    {
        // The 64 counts units of four bytes, so up to 256 bytes of the name are read, ample for
        // the 15 of the title. A window without the property gives an empty value and does not
        // match.
        xcb_get_property_reply_t* p = xcb_get_property_reply(c,
            xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        bool match = p
            && std::string(static_cast<const char*>(xcb_get_property_value(p)),
                   size_t(xcb_get_property_value_length(p)))
                == "server contract";
        free(p);
        if (match)
            return w;
        // Goes down depth first and stops at the first match. A window that vanished in the
        // meantime yields no reply and counts as having no match.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        xcb_window_t found = 0;
        if (tree) {
            xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
                found = Named(children[i]);
            free(tree);
        }
        return found;
    }

    std::unique_ptr<kit::Server> server;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
};

int32 Int(const BMessage* m, const char* name)
{
    int32 v = -1;
    m->FindInt32(name, &v);
    return v;
}

void Check(const Case& k, const Expect& e, const BMessage* m)
{
    SCOPED_TRACE(k.name);
    // A fatal failure leaves only this function, before m is used, and RunCases goes on with the
    // next expectation. The code is printed as its bytes lie in memory, so a four-character code
    // reads backwards on a little-endian machine.
    ASSERT_NE(m, nullptr) << "no message '"
                          << std::string(reinterpret_cast<const char*>(&e.what), 4) << "'";
    EXPECT_EQ(m->what, e.what);
    // x decides for the whole position. The primary click at (30, 40) must also carry the screen
    // point (230, 190), as the surface starts at (200, 150).
    if (e.x >= 0) {
        BPoint where, screen;
        EXPECT_EQ(m->FindPoint("where", &where), B_OK);
        EXPECT_EQ(m->FindPoint("screen_where", &screen), B_OK);
        EXPECT_EQ(where, BPoint(e.x, e.y));
        EXPECT_EQ(screen, BPoint(kLeft + e.x, kTop + e.y));
    }
    if (e.buttons >= 0) {
        EXPECT_EQ(Int(m, "buttons"), e.buttons);
    }
    if (e.clicks >= 0) {
        EXPECT_EQ(Int(m, "clicks"), e.clicks);
    }
    if (!e.bytes.empty()) {
        const char* bytes = nullptr;
        EXPECT_EQ(m->FindString("bytes", &bytes), B_OK);
        EXPECT_EQ(std::string(bytes ? bytes : ""), e.bytes);
    }
    if (e.rawChar >= 0) {
        EXPECT_EQ(Int(m, "raw_char"), e.rawChar);
    }
    if (e.key >= 0) {
        EXPECT_EQ(Int(m, "key"), e.key);
    }
    // Only the listed bits are compared, so others that are set as well do not matter.
    if (e.modifiersOn) {
        EXPECT_EQ(uint32(Int(m, "modifiers")) & e.modifiersOn, e.modifiersOn);
    }
    if (e.what == B_MOUSE_WHEEL_CHANGED) {
        float dy = 0;
        EXPECT_EQ(m->FindFloat("be:wheel_delta_y", &dy), B_OK);
        EXPECT_EQ(dy, e.wheelY);
    }
    // The close request is the one kind not asked for a time stamp.
    if (e.what != kit::kMsgSurfaceCloseRequested) {
        EXPECT_TRUE(m->HasInt64("when"));
    }
}

// Runs every case on one backend, on a fresh surface each.
void RunCases(Driver& driver)
{
    for (const Case& k : Cases()) {
        Recorder recorder;
        kit::SurfaceSpec spec;
        // BRect includes its right and bottom edges, hence the -1: 200 to 359 is 160 pixels wide.
        spec.frame = BRect(kLeft, kTop, kLeft + kWidth - 1, kTop + kHeight - 1);
        spec.title = "server contract";
        const int32 id = driver.Server().CreateSurface(spec, &recorder);
        ASSERT_NE(id, 0);
        driver.Server().Show(id);
        driver.Server().Activate(id);
        // Input must not start before the surface is active, or key events could go elsewhere.
        std::unique_ptr<BMessage> activated = recorder.Next({kit::kMsgSurfaceActivated});
        ASSERT_NE(activated, nullptr) << k.name;
        const auto* focus = kit::InternalOf<kit::SurfaceActivated>(activated.get());
        ASSERT_NE(focus, nullptr) << k.name;
        EXPECT_TRUE(focus->active) << k.name;
        // Mapped and placed: what came before is not the case's.
        std::this_thread::sleep_for(100ms);
        driver.Server().Sync();
        recorder.Clear();
        for (const Input& in : k.input)
            driver.Do(in, id);
        std::vector<uint32> kinds;
        for (const Expect& e : k.expect)
            kinds.push_back(e.what);
        for (const Expect& e : k.expect) {
            // Only the kinds this case expects count: moves around a click,
            // or a window manager's own messages, are not its business.
            std::unique_ptr<BMessage> m;
            // In the primary click row the kinds are down and up, so the move's B_MOUSE_MOVED is
            // read and skipped. An up that came before the down is one of the row's kinds: it ends
            // the loop and fails in Check, so wrong order is noticed. Null ends the loop too.
            do
                m = recorder.Next({B_MOUSE_MOVED, B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_WHEEL_CHANGED,
                    B_KEY_DOWN, B_KEY_UP, kit::kMsgSurfaceCloseRequested});
            while (m && m->what != e.what
                && std::find(kinds.begin(), kinds.end(), m->what) == kinds.end());
            Check(k, e, m.get());
        }
        // The surface goes while its recorder still exists, and before the next case makes another
        // window with the same title.
        driver.Server().DestroySurface(id);
        driver.Server().Sync();
    }
    // The modifier state is set outside the driver, so it is cleared here to keep the last case's
    // keys from reaching later tests.
    kit::SetModifiers(0);
}

TEST(ServerContractTest, HeadlessBackend)
{
    HeadlessDriver driver;
    RunCases(driver);
}

TEST(ServerContractTest, X11Backend)
{
    auto driver = X11Driver::Open();
    if (!driver)
        GTEST_SKIP() << "needs an X server with XTest ($DISPLAY)";
    RunCases(*driver);
}

// One shown and exposed surface of the case's on the X11 server.
class X11SurfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        driver = X11Driver::Open();
        if (!driver)
            GTEST_SKIP() << "needs an X server with XTest ($DISPLAY)";
        kit::SurfaceSpec spec;
        spec.frame = BRect(kLeft, kTop, kLeft + kWidth - 1, kTop + kHeight - 1);
        spec.title = "server contract";
        id = driver->Server().CreateSurface(spec, &recorder);
        ASSERT_NE(id, 0);
        driver->Server().Show(id);
        // Presenting and reading pixels make sense only once the window is on screen, which the
        // first expose tells.
        ASSERT_NE(recorder.Next({kit::kMsgSurfaceExposed}), nullptr);
    }
    void TearDown() override
    {
        // googletest calls TearDown after a skip or a failed SetUp as well. The id is then 0 if no
        // surface was made, and driver may be null.
        if (id) {
            driver->Server().DestroySurface(id);
            driver->Server().Sync();
        }
    }

    std::unique_ptr<X11Driver> driver;
    // Destroyed before driver, as members go in reverse order. The surface that reports to it must
    // therefore be gone by the end of TearDown.
    Recorder recorder;
    int32 id = 0;
};

TEST_F(X11SurfaceTest, RepeatedPresentsShowTheirPixelsAfterContentIsLost)
{
    kit::Server& server = driver->Server();
    kit::Painter back(kWidth, kHeight);
    const kit::IRect strip{0, 0, 99, 19}; // a clock's line: the same rectangle each time
    const rgb_color blue{0, 0, 255, 255}, red{255, 0, 0, 255};
    back.FillRect({0, 0, kWidth - 1, kHeight - 1}, blue, blue, B_SOLID_HIGH);
    server.Present(id, back, kit::Region(strip));
    server.Sync();
    EXPECT_EQ(driver->PixelAt(id, 60, 10), 0x0000ffu);
    // A few pixels change: they show, and the rest stays.
    back.FillRect({50, 5, 70, 15}, red, red, B_SOLID_HIGH);
    server.Present(id, back, kit::Region(strip));
    server.Sync();
    EXPECT_EQ(driver->PixelAt(id, 60, 10), 0xff0000u);
    EXPECT_EQ(driver->PixelAt(id, 20, 10), 0x0000ffu);
    // The server loses the window's pixels: the same present, unchanged,
    // puts them all back.
    recorder.Clear();
    driver->LoseContent(id, 0x00ff00);
    ASSERT_NE(recorder.Next({kit::kMsgSurfaceExposed}), nullptr);
    // Shows that the content really was lost; without this the checks below could pass on pixels
    // that had never gone.
    EXPECT_EQ(driver->PixelAt(id, 20, 10), 0x00ff00u);
    // The buffer is the same as at the last present, so sending only what differs from it would
    // leave the window green.
    server.Present(id, back, kit::Region(strip));
    server.Sync();
    EXPECT_EQ(driver->PixelAt(id, 60, 10), 0xff0000u);
    EXPECT_EQ(driver->PixelAt(id, 20, 10), 0x0000ffu);
}

TEST_F(X11SurfaceTest, WholePresentsShowEveryChangedBand)
{
    // A redraw of the whole window that changes a few parts of it, as a
    // new month does: each part shows to its edges, and what lies between
    // them and around them stays as it was.
    kit::Server& server = driver->Server();
    kit::Painter back(kWidth, kHeight);
    const kit::IRect whole{0, 0, kWidth - 1, kHeight - 1};
    const rgb_color blue{0, 0, 255, 255}, red{255, 0, 0, 255};
    back.FillRect(whole, blue, blue, B_SOLID_HIGH);
    server.Present(id, back, kit::Region(whole));
    struct Case
    {
        const char* name;
        std::vector<kit::IRect> changed;
    };
    const Case cases[] = {
        {"one pixel", {{7, 9, 7, 9}}},
        {"two bands apart", {{10, 20, 30, 25}, {40, 60, 150, 70}}},
        {"bands on the same rows", {{0, 30, 5, 40}, {100, 35, kWidth - 1, 45}}},
        {"the last row and column", {{kWidth - 1, 0, kWidth - 1, kHeight - 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starting from blue each time means that a present has to show two changes at once: the
        // previous case's red parts going and this case's coming.
        back.FillRect(whole, blue, blue, B_SOLID_HIGH);
        for (const kit::IRect& r : k.changed)
            back.FillRect(r, red, red, B_SOLID_HIGH);
        server.Present(id, back, kit::Region(whole));
        server.Sync();
        // The rectangles include their last row and column, so these corners are the outermost red
        // pixels. For the one pixel case all four are the same point.
        for (const kit::IRect& r : k.changed)
            for (auto [x, y] : {std::pair{r.l, r.t}, {r.r, r.t}, {r.l, r.b}, {r.r, r.b}})
                EXPECT_EQ(driver->PixelAt(id, x, y), 0xff0000u) << x << "," << y;
        // The previous case's parts are blue again, this case's
        // neighbours never changed.
        EXPECT_EQ(driver->PixelAt(id, 7, 9) == 0xff0000u, k.changed.front().l == 7);
        EXPECT_EQ(driver->PixelAt(id, 35, 50), 0x0000ffu);
    }
    // The server loses the pixels: the next present, of a part only, puts
    // the whole window back.
    recorder.Clear();
    driver->LoseContent(id, 0x00ff00);
    ASSERT_NE(recorder.Next({kit::kMsgSurfaceExposed}), nullptr);
    // Covers only x and y from 0 to 9. Both pixels read below lie outside it, and (159, 0) is red
    // from the last case's column, so they can only come from restoring the whole window.
    server.Present(id, back, kit::Region(kit::IRect{0, 0, 9, 9}));
    server.Sync();
    EXPECT_EQ(driver->PixelAt(id, 35, 50), 0x0000ffu);
    EXPECT_EQ(driver->PixelAt(id, kWidth - 1, 0), 0xff0000u);
}

TEST_F(X11SurfaceTest, ASentConfigureNotifyTellsNoSize)
{
    kit::Server& server = driver->Server();
    // Lets the messages of the real mapping and placing arrive, so that Clear removes them and a
    // resize heard later can only come from the sent events.
    std::this_thread::sleep_for(100ms);
    server.Sync();
    recorder.Clear();
    struct Sent
    {
        const char* name;
        int w, h, x, y, border;
    };
    // The extremes are the limits of the protocol's 16-bit fields, so SendConfigure's casts leave
    // them unchanged.
    const Sent sent[] = {
        {"largest", 65535, 65535, 0, 0, 0},
        {"empty, far off, a wide border", 0, 0, -32768, -32768, 65535},
        {"one pixel", 1, 1, 30000, 30000, 7},
    };
    for (const Sent& k : sent)
        driver->SendConfigure(id, k.w, k.h, k.x, k.y, k.border);
    // None of them is a size the client hears.
    server.Sync();
    // Passing means hearing nothing, so a good run waits here for the full two seconds.
    std::unique_ptr<BMessage> resized = recorder.Next({kit::kMsgSurfaceResized});
    // The streamed text is evaluated only when the check fails, which is when resized is not null.
    EXPECT_TRUE(resized == nullptr)
        << "told " << kit::InternalOf<kit::SurfaceResized>(resized.get())->width << " x "
        << kit::InternalOf<kit::SurfaceResized>(resized.get())->height;
    // It still shows what it presents, to its far corner.
    kit::Painter back(kWidth, kHeight);
    const rgb_color blue{0, 0, 255, 255};
    back.FillRect({0, 0, kWidth - 1, kHeight - 1}, blue, blue, B_SOLID_HIGH);
    server.Present(id, back, kit::Region(kit::IRect{0, 0, kWidth - 1, kHeight - 1}));
    server.Sync();
    EXPECT_EQ(driver->PixelAt(id, kWidth - 1, kHeight - 1), 0x0000ffu);
}

} // namespace
