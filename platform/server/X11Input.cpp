// The X11 server's input method: XIM through xcb-imdkit, opened when a text
// field first takes the keyboard, so that a start that types into nothing
// talks to no input method. Without one (no XMODIFIERS, or its server not
// running) Compose sequences still work through xkbcommon.
#include "app/KeyInfo.h"
#include "server/ServerEvents.h"
#include "server/X11ServerImpl.h"
#include "support/InterfaceDefs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imclient.h>

namespace kit::x11 {

namespace {

X11Server* ServerOf(void* data)
{
    return static_cast<X11Server*>(data);
}

} // namespace

void X11Server::StartInputMethod()
{
    keyboard.EnableCompose();
    if (xim)
        return;
    // Only where the user names one: the protocol's search for a server
    // costs round trips for nothing otherwise.
    const char* modifiers = std::getenv("XMODIFIERS");
    if (!modifiers || !std::strstr(modifiers, "@im="))
        return;
    xcb_compound_text_init();
    xim = xcb_xim_create(c, screenNumber, nullptr);
    if (!xim)
        return;
    static const xcb_xim_im_callback callbacks = [] {
        xcb_xim_im_callback k{};
        k.forward_event = [](xcb_xim_t*, xcb_xic_t, xcb_key_press_event_t* e, void* data) {
            // The input method hands back what it does not use.
            const bool down = (e->response_type & 0x7f) == XCB_KEY_PRESS;
            ServerOf(data)->HandleKeyHere(e, down);
        };
        k.commit_string = [](xcb_xim_t* im, xcb_xic_t ic, uint32_t, char* text, uint32_t length,
                              uint32_t*, size_t, void* data) {
            if (xcb_xim_get_encoding(im) == XCB_XIM_UTF8_STRING) {
                ServerOf(data)->InputMethodCommit(ic, text, length);
                return;
            }
            size_t n = 0;
            char* utf8 = xcb_compound_text_to_utf8(text, length, &n);
            if (utf8)
                ServerOf(data)->InputMethodCommit(ic, utf8, uint32(n));
            free(utf8);
        };
        k.disconnected = [](xcb_xim_t*, void* data) {
            X11Server* s = ServerOf(data);
            s->ximOpen = false;
            s->inputContexts.clear();
            s->contextsAsked.clear();
        };
        return k;
    }();
    xcb_xim_set_im_callback(xim, &callbacks, this);
    xcb_xim_set_use_utf8_string(xim, true);
    const bool asked = xcb_xim_open(
        xim, [](xcb_xim_t*, void* data) { ServerOf(data)->ximOpen = true; }, true, this);
    if (!asked) {
        xcb_xim_destroy(xim);
        xim = nullptr;
    }
}

bool X11Server::InputMethodTakes(const xcb_key_press_event_t* e, Surf* s)
{
    if (!xim || !ximOpen || !textInput || s->spec.kind == SurfaceKind::Popup)
        return false;
    auto it = inputContexts.find(s->window);
    if (it == inputContexts.end()) {
        // The first key of a window asks for its context; keys go on past
        // the input method until it arrives.
        if (std::find(contextsAsked.begin(), contextsAsked.end(), s->window)
            == contextsAsked.end()) {
            contextsAsked.push_back(s->window);
            const uint32 style = XCB_IM_PreeditNothing | XCB_IM_StatusNothing;
            const xcb_window_t w = s->window;
            xcb_xim_create_ic(
                xim,
                [](xcb_xim_t* im, xcb_xic_t ic, void* data) {
                    X11Server* server = ServerOf(data);
                    if (server->contextsAsked.empty())
                        return;
                    // Answers come in the order asked.
                    const xcb_window_t window = server->contextsAsked.front();
                    server->contextsAsked.erase(server->contextsAsked.begin());
                    server->inputContexts[window] = ic;
                    if (server->keyTarget && server->keyTarget->window == window)
                        xcb_xim_set_ic_focus(im, ic);
                },
                this, XCB_XIM_XNInputStyle, &style, XCB_XIM_XNClientWindow, &w,
                XCB_XIM_XNFocusWindow, &w, nullptr);
        }
        return false;
    }
    xcb_key_press_event_t copy = *e;
    return xcb_xim_forward_event(xim, it->second, &copy);
}

void X11Server::InputMethodFocus(Surf* s, bool in)
{
    if (!xim || !ximOpen)
        return;
    if (auto it = inputContexts.find(s->window); it != inputContexts.end()) {
        if (in)
            xcb_xim_set_ic_focus(xim, it->second);
        else
            xcb_xim_unset_ic_focus(xim, it->second);
    }
}

void X11Server::InputMethodForget(xcb_window_t window)
{
    std::erase(contextsAsked, window);
    auto it = inputContexts.find(window);
    if (it == inputContexts.end())
        return;
    if (xim && ximOpen)
        xcb_xim_destroy_ic(xim, it->second, nullptr, nullptr);
    inputContexts.erase(it);
}

void X11Server::InputMethodCommit(uint16 ic, const char* text, uint32 length)
{
    Surf* s = nullptr;
    for (auto& [window, context] : inputContexts)
        if (context == ic)
            s = ByWindow(window);
    if (!s || length == 0)
        return;
    // Composed text arrives as one key press carrying all of it.
    const std::string bytes(text, length);
    const unsigned char first = static_cast<unsigned char>(bytes[0]);
    const int32 raw = first < 0x80 ? first : 0;
    s->Post(events::Key(B_KEY_DOWN, bytes, raw, raw, modifiers()));
}

} // namespace kit::x11
