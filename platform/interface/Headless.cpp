/*
 * Plays a user's mouse, keyboard and window actions into the headless server and reads its screen
 * and windows back. Input goes through H(); when the server in use is of another kind it does
 * nothing, and the readers built on H() return an empty or zero value. Windows are named to the
 * server by the id of their main canvas. WaitIdle belongs between input and reading: it sends
 * tokens through the windows' queues until a round finds nothing else served.
 */
#include "interface/Headless.h"

#include "app/Message.h"
#include "interface/Canvas.h"
#include "interface/InternalEvents.h"
#include "interface/Window.h"
#include "interface/WindowList.h"
#include "server/HeadlessServer.h"

#include <atomic>
#include <chrono>
#include <cstring>

namespace kit::headless {

namespace {

HeadlessServer* H()
{
    return dynamic_cast<HeadlessServer*>(&Server::Get());
}

// Encodes a key code as the UTF-8 bytes sent along with it: 0xe9 takes the second branch and gives
// 0xc3 0xa9. Codes from 0x10000 up give an empty string, while key 0 gives one zero byte.
std::string Utf8Of(uint32 key)
{
    std::string s;
    if (key < 0x80) {
        s.push_back(char(key));
    } else if (key < 0x800) {
        s.push_back(char(0xc0 | (key >> 6)));
        s.push_back(char(0x80 | (key & 0x3f)));
    } else if (key < 0x10000) {
        s.push_back(char(0xe0 | (key >> 12)));
        s.push_back(char(0x80 | ((key >> 6) & 0x3f)));
        s.push_back(char(0x80 | (key & 0x3f)));
    }
    return s;
}

std::atomic<uint64> gToken{0};

} // namespace

int32 IdOf(BWindow* w)
{
    return w && w->MainCanvas() ? w->MainCanvas()->ServerId() : 0;
}

void MoveMouse(int x, int y)
{
    if (auto* h = H())
        h->MouseMove(x, y);
}

void MouseDown(int x, int y, uint32 buttons, int32 clicks)
{
    if (auto* h = H())
        h->MouseDown(x, y, buttons, clicks);
}

void MouseUp(int x, int y)
{
    if (auto* h = H())
        h->MouseUp(x, y);
}

void Click(int x, int y, uint32 buttons, int32 clicks)
{
    MoveMouse(x, y);
    MouseDown(x, y, buttons, clicks);
    MouseUp(x, y);
}

void Drag(int x0, int y0, int x1, int y1, uint32 buttons)
{
    constexpr int kSteps = 8;
    MoveMouse(x0, y0);
    MouseDown(x0, y0, buttons, 1);
    // Multiplying before dividing makes the last step land exactly on the end point: from 0 to 100
    // the steps are 12, 25, 37 and so on to 100, where 100 / 8 * 8 would stop at 96.
    for (int i = 1; i <= kSteps; ++i)
        MoveMouse(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
    MouseUp(x1, y1);
}

void KeyDown(uint32 key, uint32 modifiers)
{
    if (auto* h = H())
        h->Key(key, Utf8Of(key), modifiers, true);
}

void KeyUp(uint32 key, uint32 modifiers)
{
    if (auto* h = H())
        h->Key(key, Utf8Of(key), modifiers, false);
}

void KeyPress(uint32 key, uint32 modifiers)
{
    KeyDown(key, modifiers);
    KeyUp(key, modifiers);
}

void FunctionKeyPress(uint32 key, uint32 modifiers)
{
    auto* h = H();
    if (!h)
        return;
    // The byte is the same for any function key; key tells which one was pressed.
    const std::string bytes(1, char(B_FUNCTION_KEY));
    h->Key(key, bytes, modifiers, true);
    h->Key(key, bytes, modifiers, false);
}

void Wheel(float dy, float dx)
{
    if (auto* h = H())
        h->Wheel(dx, dy);
}

void Type(const char* utf8, uint32 modifiers)
{
    auto* h = H();
    if (!h || !utf8)
        return;
    for (const char* p = utf8; *p;) {
        int n = 1;
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0xf0)
            n = 4;
        else if (c >= 0xe0)
            n = 3;
        else if (c >= 0xc0)
            n = 2;
        // A sequence cut short by the end of the string is clipped here, so p cannot step past the
        // terminator.
        n = int(strnlen(p, size_t(n)));
        std::string bytes(p, size_t(n));
        // A single byte is its own key code; a longer character goes with key 0 and is known by
        // its bytes, so 0xc3 0xa9 is one press, not two.
        h->Key(n == 1 ? c : 0, bytes, modifiers, true);
        h->Key(n == 1 ? c : 0, bytes, modifiers, false);
        p += n;
    }
}

void Close(BWindow* w)
{
    if (auto* h = H())
        h->UserClose(IdOf(w));
}

void Resize(BWindow* w, int width, int height)
{
    if (auto* h = H())
        h->UserResize(IdOf(w), width, height);
}

void Move(BWindow* w, int x, int y)
{
    if (auto* h = H())
        h->UserMove(IdOf(w), x, y);
}

rgb_color Pixel(int x, int y)
{
    auto* h = H();
    return h ? h->ScreenPixel(x, y) : rgb_color{0, 0, 0, 0};
}

std::vector<WindowInfo> Windows()
{
    std::vector<WindowInfo> out;
    // The values fill WindowInfo by position, so the two orders must change together.
    if (auto* h = H())
        for (const auto& s : h->Surfaces())
            out.push_back({s.id, s.title, s.frame, s.hidden, s.popup, s.active, s.transientFor});
    return out;
}

bool WritePng(const char* path)
{
    auto* h = H();
    return h && path && h->WritePng(path);
}

bool HandCursor()
{
    auto* h = H();
    return h && h->Cursor() == CursorShape::Hand;
}

std::vector<int32> IconSizes(BWindow* w)
{
    auto* h = H();
    return h ? h->IconSizes(IdOf(w)) : std::vector<int32>();
}

int64 RoundTrips()
{
    auto* h = H();
    return h ? h->SyncCount() : 0;
}

BWindow* PointerGrabber()
{
    auto* h = H();
    const int32 id = h ? h->GrabHolder() : 0;
    BWindow* holder = nullptr;
    // IdOf gives 0 for a window with no canvas, so a search for 0 could name one that holds no
    // grab.
    if (id != 0)
        ForEachWindow([&](BWindow* w) {
            if (IdOf(w) == id)
                holder = w;
        });
    return holder;
}

bool WaitIdle(int timeoutMs)
{
    // One deadline covers all rounds, however many tokens are sent.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Rounds of idle tokens until a round in which no window served anything
    // else: then every queue was empty and nothing new arrived.
    for (;;) {
        uint64 token = ++gToken;
        uint64 before = 0;
        std::vector<BWindow*> sent;
        ForEachWindow([&](BWindow* w) {
            // Read before the token is posted, so that events served after this show up as a
            // difference in the second sum. Serving the token itself must not raise the count, or
            // no round could match.
            before += w->DispatchCount();
            BMessage m = MakeInternal(kMsgIdle, IdleToken(token));
            w->PostMessage(&m);
            sent.push_back(w);
        });
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                        .count();
        // A window started meanwhile counts in `after`: the next round has it.
        if (left <= 0 || !WaitForIdle(token, int(left), sent))
            return false;
        uint64 after = 0;
        ForEachWindow([&](BWindow* w) { after += w->DispatchCount(); });
        if (after == before) {
            // Idle windows have handed their pixels over; wait until the
            // display shows them.
            if (Server* s = Server::Current())
                s->Sync();
            return true;
        }
    }
}

rgb_color BackBufferPixel(BWindow* w, int x, int y)
{
    if (!w || !w->Lock())
        return {0, 0, 0, 0};
    rgb_color c = w->MainCanvas()->GetPainter().Pixel(x, y);
    w->Unlock();
    return c;
}

} // namespace kit::headless
