// The X11 server's clipboard: the CLIPBOARD selection as UTF-8 text, served
// while we own it and read from its owner otherwise, in INCR pieces both
// ways when a text is larger than one request.
#include "server/X11ServerImpl.h"
#include "server/XcbReply.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit::x11 {

namespace {

// How long a read waits for the selection's owner.
constexpr auto kReadLimit = std::chrono::seconds(2);
// Texts past this go in INCR pieces of this size: one property change
// each, never near a request's limit.
constexpr size_t kPiece = 256 * 1024;

} // namespace

size_t X11Server::Piece() const
{
    return std::min(kPiece, maxRequestBytes / 2);
}

xcb_window_t X11Server::SelectionWindowLocked()
{
    if (selectionWindow)
        return selectionWindow;
    // An unmapped window of our own: selections need one, and reading an
    // INCR transfer needs its property changes.
    selectionWindow = xcb_generate_id(c);
    const uint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, selectionWindow, screen->root, -10, -10, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    return selectionWindow;
}

void X11Server::SetClipboard(const std::string& text)
{
    MutexLock lock(mutex);
    clipboardText = text;
    clipboardOwned = true;
    xcb_set_selection_owner(c, SelectionWindowLocked(), atoms.clipboard, lastTime);
    xcb_flush(c);
}

bool X11Server::GetClipboard(std::string* text)
{
    UniqueLock lock(mutex);
    if (clipboardOwned) {
        // Another client may have taken it a moment ago, before its
        // SelectionClear reached us: the X server knows.
        const XcbReply<xcb_get_selection_owner_reply_t> r(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atoms.clipboard), nullptr));
        const bool stillOurs = !r || r->owner == selectionWindow;
        if (stillOurs) {
            *text = clipboardText;
            return !text->empty();
        }
        clipboardOwned = false;
    }
    if (read.active)
        return false; // another thread reads it now
    read = Read{};
    read.active = true;
    const xcb_atom_t utf8 = Utf8();
    // A piece an abandoned transfer left must not start this one.
    xcb_delete_property(c, SelectionWindowLocked(), atoms.transfer);
    xcb_convert_selection(
        c, SelectionWindowLocked(), atoms.clipboard, utf8, atoms.transfer, lastTime);
    xcb_flush(c);
    clipboardChanged.wait_for(lock, kReadLimit, [this]() KIT_REQUIRES(mutex) { return read.done; });
    const bool ok = read.done && read.ok;
    if (read.tooLarge && !tooLargeSaid) {
        tooLargeSaid = true;
        std::fprintf(stderr, "%s: a clipboard text over %zu MiB was not pasted\n", appName.c_str(),
            kMaxClipboardBytes >> 20);
    }
    *text = ok ? std::move(read.data) : std::string();
    read = Read{};
    return ok && !text->empty();
}

namespace {

enum class Taken { Whole, TooLarge, Failed };

// Reads and deletes prop of window: its type and at most room bytes.
Taken TakeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t prop, size_t room,
    xcb_atom_t* type, std::string* out)
{
    // One byte past the room, in 32-bit words, tells a property too large.
    const uint32 words = uint32(room / 4 + 1);
    const XcbReply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr));
    if (!r)
        return Taken::Failed;
    *type = r->type;
    const size_t length = size_t(std::max(0, xcb_get_property_value_length(r.get())));
    const bool fits = r->bytes_after == 0 && length <= room;
    if (fits)
        out->assign(static_cast<const char*>(xcb_get_property_value(r.get())), length);
    else
        xcb_delete_property(c, window, prop); // the rest, too
    return fits ? Taken::Whole : Taken::TooLarge;
}

} // namespace

void X11Server::EndRead(bool tooLarge)
{
    read.tooLarge = tooLarge;
    read.done = true;
    read.data = std::string();
    clipboardChanged.notify_all();
}

void X11Server::HandleSelectionNotify(const xcb_selection_notify_event_t* e)
{
    if (!read.active || e->requestor != selectionWindow || e->selection != atoms.clipboard)
        return;
    if (e->property == XCB_ATOM_NONE) {
        if (atoms.utf8String && e->target == atoms.utf8String) {
            // An owner that knows no UTF-8: ask for plain text.
            xcb_convert_selection(
                c, selectionWindow, atoms.clipboard, XCB_ATOM_STRING, atoms.transfer, lastTime);
            return;
        }
        read.done = true;
        clipboardChanged.notify_all();
        return;
    }
    xcb_atom_t type = 0;
    std::string data;
    const Taken taken
        = TakeProperty(c, selectionWindow, e->property, kMaxClipboardBytes, &type, &data);
    if (taken != Taken::Whole) {
        EndRead(taken == Taken::TooLarge);
    } else if (type == atoms.incr) {
        // The pieces follow as property changes; the owner tells a lower
        // bound of their sum first.
        uint32 size = 0;
        if (data.size() >= sizeof size)
            std::memcpy(&size, data.data(), sizeof size);
        if (size > kMaxClipboardBytes)
            EndRead(true);
        else
            read.incr = true;
    } else {
        read.data = std::move(data);
        read.ok = true;
        read.done = true;
        clipboardChanged.notify_all();
    }
}

void X11Server::HandlePropertyNotify(const xcb_property_notify_event_t* e)
{
    if (e->window == selectionWindow) {
        if (!read.active || !read.incr || e->atom != atoms.transfer
            || e->state != XCB_PROPERTY_NEW_VALUE)
            return;
        xcb_atom_t type = 0;
        std::string piece;
        const Taken taken = TakeProperty(c, selectionWindow, atoms.transfer,
            kMaxClipboardBytes - read.data.size(), &type, &piece);
        if (taken != Taken::Whole) {
            // Past the limit (an endless one, say): the owner's later
            // pieces are left unread.
            EndRead(taken == Taken::TooLarge);
        } else if (piece.empty()) {
            read.ok = read.done = true; // an empty piece ends the transfer
            clipboardChanged.notify_all();
        } else {
            read.data += piece;
        }
        return;
    }
    if (e->state != XCB_PROPERTY_DELETE)
        return;
    // A requestor took our last piece: the next one, or the empty end.
    for (auto it = outgoing.begin(); it != outgoing.end(); ++it) {
        if (it->requestor != e->window || it->property != e->atom)
            continue;
        const size_t chunk = std::min(Piece(), it->data.size() - it->sent);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type, 8,
            uint32(chunk), it->data.data() + it->sent);
        it->sent += chunk;
        if (chunk == 0) {
            const uint32 none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(c, it->requestor, XCB_CW_EVENT_MASK, &none);
            outgoing.erase(it);
        }
        return;
    }
}

void X11Server::HandleSelectionRequest(const xcb_selection_request_event_t* e)
{
    xcb_selection_notify_event_t reply{};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = e->time;
    reply.requestor = e->requestor;
    reply.selection = e->selection;
    reply.target = e->target;
    // Old clients name no property: the target stands for it.
    reply.property = e->property != XCB_ATOM_NONE ? e->property : e->target;
    const xcb_atom_t utf8 = Utf8();
    if (!clipboardOwned || e->selection != atoms.clipboard) {
        reply.property = XCB_ATOM_NONE;
    } else if (e->target == atoms.targets) {
        const xcb_atom_t offered[] = {atoms.targets, utf8, XCB_ATOM_STRING, atoms.text};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, e->requestor, reply.property, XCB_ATOM_ATOM,
            32, uint32(std::size(offered)), offered);
    } else if (e->target == utf8 || e->target == XCB_ATOM_STRING || e->target == atoms.text) {
        const xcb_atom_t type = e->target == XCB_ATOM_STRING ? xcb_atom_t(XCB_ATOM_STRING) : utf8;
        if (clipboardText.size() <= Piece()) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, e->requestor, reply.property, type, 8,
                uint32(clipboardText.size()), clipboardText.data());
        } else {
            // Too large for one request: INCR, a piece each time the
            // requestor deletes the last.
            const uint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, e->requestor, XCB_CW_EVENT_MASK, &events);
            const uint32 size = uint32(clipboardText.size());
            xcb_change_property(
                c, XCB_PROP_MODE_REPLACE, e->requestor, reply.property, atoms.incr, 32, 1, &size);
            // A requestor that asks again has given up its last transfer.
            std::erase_if(outgoing, [e, &reply](const Outgoing& o) {
                return o.requestor == e->requestor && o.property == reply.property;
            });
            outgoing.push_back({e->requestor, reply.property, type, clipboardText, 0});
        }
    } else {
        reply.property = XCB_ATOM_NONE;
    }
    xcb_send_event(
        c, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
}

void X11Server::HandleSelectionClear(const xcb_selection_clear_event_t* e)
{
    if (e->selection == atoms.clipboard)
        clipboardOwned = false;
}

} // namespace kit::x11
