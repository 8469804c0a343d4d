// The input module itself: the keyboard (X11Keyboard.cpp), an XIM input
// method through xcb-imdkit, and the cursor theme through xcb-cursor.
#include "server/X11InputModule.h"

#include "server/X11Keyboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>
#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imclient.h>
#include <xcb/xcb_cursor.h>

namespace kit::x11 {

namespace {

// XIM through xcb-imdkit: a context per window, asked at its first key.
class XimInputMethod final : public InputMethod
{
public:
    // Takes over im, which the destructor closes and destroys. The client is only borrowed and
    // must outlive this object, since the callbacks call into it.
    XimInputMethod(xcb_xim_t* im, InputMethodClient* client)
        : im(im)
        , client(client)
    { }
    ~XimInputMethod() override
    {
        xcb_xim_close(im);
        xcb_xim_destroy(im);
    }
    bool Open();

    // The library reads the input method's messages here and runs the callbacks set in Open from
    // inside this call, so a context arrives, or text is committed, only while events are passed
    // through.
    bool Filter(xcb_generic_event_t* e) override { return xcb_xim_filter_event(im, e); }
    bool Takes(const xcb_key_press_event_t* e, xcb_window_t window, bool focused) override;
    void Focus(xcb_window_t window, bool in) override;
    void Forget(xcb_window_t window) override;

private:
    void Commit(xcb_xic_t ic, const char* text, uint32 length);
    static XimInputMethod* Of(void* data) { return static_cast<XimInputMethod*>(data); }

    xcb_xim_t* im;
    InputMethodClient* client;
    // Set by the callback of xcb_xim_open and cleared on disconnect; while it is false, Takes
    // declines each key and the server handles it itself.
    bool open = false;
    std::map<xcb_window_t, xcb_xic_t> contexts;
    // The windows whose context is on its way, in the order asked.
    std::vector<xcb_window_t> asked;
    // Kept even while no context exists, so that one arriving late can still be given the focus.
    xcb_window_t focus = 0;
};

bool XimInputMethod::Open()
{
    // One table serves every instance: the lambdas capture nothing and find their object through
    // the data pointer.
    static const xcb_xim_im_callback callbacks = [] {
        xcb_xim_im_callback k{};
        k.forward_event = [](xcb_xim_t*, xcb_xic_t, xcb_key_press_event_t* e, void* data) {
            // The input method hands back what it does not use.
            Of(data)->client->ForwardKey(e, (e->response_type & 0x7f) == XCB_KEY_PRESS);
        };
        k.commit_string = [](xcb_xim_t* im, xcb_xic_t ic, uint32_t, char* text, uint32_t length,
                              uint32_t*, size_t, void* data) {
            if (xcb_xim_get_encoding(im) == XCB_XIM_UTF8_STRING) {
                Of(data)->Commit(ic, text, length);
                return;
            }
            // Text in the other encoding is compound text. The converted copy is allocated by the
            // library and freed here; on failure it is null and nothing is committed.
            size_t n = 0;
            char* utf8 = xcb_compound_text_to_utf8(text, length, &n);
            if (utf8)
                Of(data)->Commit(ic, utf8, uint32(n));
            free(utf8);
        };
        k.disconnected = [](xcb_xim_t*, void* data) {
            // The contexts ended with the connection, so they are dropped without being destroyed
            // one by one. The focus stays, and after a reopening the next key in a window asks for
            // a new context.
            XimInputMethod* m = Of(data);
            m->open = false;
            m->contexts.clear();
            m->asked.clear();
        };
        return k;
    }();
    xcb_xim_set_im_callback(im, &callbacks, this);
    xcb_xim_set_use_utf8_string(im, true);
    // Only starts the opening: a true result does not yet mean that keys can be forwarded, which
    // waits for the callback to set open.
    return xcb_xim_open(
        im, [](xcb_xim_t*, void* data) { Of(data)->open = true; }, true, this);
}

// For a window's first key this asks for a context and returns false, as it does for a second key
// typed before the context arrives. Once contexts holds the window, the key is forwarded, and one
// the input method does not want returns through forward_event.
bool XimInputMethod::Takes(const xcb_key_press_event_t* e, xcb_window_t window, bool focused)
{
    if (!open)
        return false;
    if (focused)
        focus = window;
    auto it = contexts.find(window);
    if (it == contexts.end()) {
        // The first key of a window asks for its context; keys go on past
        // the input method until it arrives.
        if (std::find(asked.begin(), asked.end(), window) == asked.end()) {
            asked.push_back(window);
            const uint32 style = XCB_IM_PreeditNothing | XCB_IM_StatusNothing;
            xcb_xim_create_ic(
                im,
                [](xcb_xim_t* im, xcb_xic_t ic, void* data) {
                    XimInputMethod* m = Of(data);
                    if (m->asked.empty())
                        return;
                    const xcb_window_t w = m->asked.front();
                    m->asked.erase(m->asked.begin());
                    m->contexts[w] = ic;
                    // Focus may have been called before this context existed and could then only
                    // note the window, so the focus is passed on now.
                    if (m->focus == w)
                        xcb_xim_set_ic_focus(im, ic);
                },
                this, XCB_XIM_XNInputStyle, &style, XCB_XIM_XNClientWindow, &window,
                XCB_XIM_XNFocusWindow, &window, nullptr);
        }
        return false;
    }
    // The library wants a mutable event, while the caller's is const.
    xcb_key_press_event_t copy = *e;
    return xcb_xim_forward_event(im, it->second, &copy);
}

void XimInputMethod::Focus(xcb_window_t window, bool in)
{
    // Leaving clears the focus only if it is still this window's: if B gains it before A's leaving
    // is handled, B keeps it.
    if (in)
        focus = window;
    else if (focus == window)
        focus = 0;
    if (!open)
        return;
    if (auto it = contexts.find(window); it != contexts.end()) {
        if (in)
            xcb_xim_set_ic_focus(im, it->second);
        else
            xcb_xim_unset_ic_focus(im, it->second);
    }
}

void XimInputMethod::Forget(xcb_window_t window)
{
    std::erase(asked, window);
    if (focus == window)
        focus = 0;
    auto it = contexts.find(window);
    if (it == contexts.end())
        return;
    if (open)
        xcb_xim_destroy_ic(im, it->second, nullptr, nullptr);
    contexts.erase(it);
}

void XimInputMethod::Commit(xcb_xic_t ic, const char* text, uint32 length)
{
    if (length == 0)
        return;
    // The library names only the context, so its window is looked up by value; text for a context
    // no longer in the map is dropped.
    for (auto& [window, context] : contexts)
        if (context == ic) {
            client->Commit(window, std::string(text, length));
            return;
        }
}

Keyboard* NewKeyboard()
{
    return new XkbKeyboard;
}

InputMethod* NewInputMethod(xcb_connection_t* c, int screen, InputMethodClient* client)
{
    // Only where the user names one: the protocol's search for a server
    // costs round trips for nothing otherwise.
    const char* modifiers = std::getenv("XMODIFIERS");
    // A value such as @im=name passes; an unset variable or one without @im= leaves the server
    // with no input method.
    if (!modifiers || !std::strstr(modifiers, "@im="))
        return nullptr;
    // The converter's tables must be set up before commit_string can turn compound text into
    // UTF-8.
    xcb_compound_text_init();
    xcb_xim_t* im = xcb_xim_create(c, screen, nullptr);
    if (!im)
        return nullptr;
    auto* m = new XimInputMethod(im, client);
    if (!m->Open()) {
        // The destructor also closes and destroys im, so it must not be released separately here.
        delete m;
        return nullptr;
    }
    return m;
}

// The caller's array needs room for two cursors, the arrow at 0 and the hand at 1; on false it is
// left untouched.
bool LoadCursors(xcb_connection_t* c, xcb_screen_t* screen, xcb_cursor_t* cursors)
{
    // Kept for the process: the cursors live as long as the connection.
    xcb_cursor_context_t* context = nullptr;
    if (xcb_cursor_context_new(c, screen, &context) < 0)
        return false;
    cursors[0] = xcb_cursor_load_cursor(context, "left_ptr");
    cursors[1] = xcb_cursor_load_cursor(context, "hand2");
    return true;
}

const InputModule gModule = {NewKeyboard, NewInputMethod, LoadCursors};

} // namespace

} // namespace kit::x11

// C linkage keeps the name unmangled, because LoadInputModule looks it up as a string; the two
// must change together.
extern "C" const kit::x11::InputModule* kit_x11_input_module()
{
    return &kit::x11::gModule;
}
