// The X11 server's presents: a window's back buffer put on screen, in
// requests of their own (PutImage) or through shared memory (MIT-SHM).
#include "app/StartTrace.h"
#include "server/X11ServerImpl.h"
#include "server/XcbReply.h"
#include "support/UniqueFd.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>

namespace kit::x11 {

namespace {

// Whether to put area's frame on screen rather than its rectangles: when
// they fill most of it (text leaves a strip in many pieces; each one is a
// request, the pixels between them cost less).
bool PresentFrame(const Region& area)
{
    const std::span<const IRect> rects = area.Rects();
    if (rects.size() < 2)
        return false;
    int64 covered = 0;
    for (const IRect& r : rects)
        covered += int64(r.Width()) * r.Height();
    const IRect frame = area.Frame();
    return covered * 2 >= int64(frame.Width()) * frame.Height();
}

// Eight pixels at a time, then one: a clock's row differs only near its
// end, and the scan from the left runs over all the rest every second.
inline uint64 Word(const uint8* p, int i)
{
    uint64 w;
    std::memcpy(&w, p + size_t(i) * 8, 8);
    return w;
}

inline bool SameBlock(const uint8* a, const uint8* b)
{
    return ((Word(a, 0) ^ Word(b, 0)) | (Word(a, 1) ^ Word(b, 1)) | (Word(a, 2) ^ Word(b, 2))
               | (Word(a, 3) ^ Word(b, 3)))
        == 0;
}

inline bool SamePixel(const uint8* a, const uint8* b, int i)
{
    return std::memcmp(a + size_t(i) * 4, b + size_t(i) * 4, 4) == 0;
}

// The first and the last pixel where two rows that differ differ.
int FirstDifferent(const uint8* a, const uint8* b, int pixels)
{
    int i = 0;
    while (i + 8 <= pixels && SameBlock(a + size_t(i) * 4, b + size_t(i) * 4))
        i += 8;
    while (SamePixel(a, b, i))
        ++i;
    return i;
}

int LastDifferent(const uint8* a, const uint8* b, int pixels)
{
    int i = pixels;
    while (i >= 8 && SameBlock(a + size_t(i - 8) * 4, b + size_t(i - 8) * 4))
        i -= 8;
    --i;
    while (SamePixel(a, b, i))
        --i;
    return i;
}
} // namespace

void X11Server::Present(int32 id, const Painter& back, const Region& area)
{
    // A window up to this size keeps a copy of what it last put on
    // screen, and each present sends only the rows' parts that changed
    // (a new month redraws the whole view and changes a few bands of it).
    constexpr int64 kShadowPixels = 512 * 512;
    // Up to this many pixels travel in the requests themselves: nothing to
    // wait for. More go through shared memory, one copy instead of the
    // socket's two, at the price of a round trip each time (and three for
    // the first: the extension's version, the segment's attachment). A
    // window that keeps its pixels presents plain: its first frame is its
    // only large one, and a start waits for no round trip.
    constexpr int64 kPlainPixels = kShadowPixels;
    // In a larger one, a single rectangle up to this size is compared
    // with what was last put there (a clock's line).
    constexpr int64 kKeptPixels = 128 * 128;
    back.Flush();
    const IRect whole{0, 0, back.Width() - 1, back.Height() - 1};
    RectList rects;
    int64 pixels = 0;
    auto add = [&](IRect r) {
        r = r.Intersect(whole);
        if (r.IsEmpty())
            return;
        rects.push_back(r);
        pixels += int64(r.Width()) * r.Height();
    };
    if (PresentFrame(area))
        add(area.Frame());
    else
        for (const IRect& r : area.Rects())
            add(r);
    if (rects.empty())
        return;
    xcb_window_t window = 0;
    {
        MutexLock lock(mutex);
        Surf* s = Find(id);
        if (!s)
            return;
        window = s->window;
        s->firstFrameDue = false;
        if (int64(back.Width()) * back.Height() <= kShadowPixels) {
            pixels = SendChanged(*s, back, rects);
            if (rects.empty())
                return;
        } else if (rects.size() == 1 && pixels <= kKeptPixels) {
            IRect& only = *rects.begin();
            KeepChanged(*s, back, only);
            if (only.IsEmpty())
                return;
            pixels = int64(only.Width()) * only.Height();
        } else if (!s->keptRect.IsEmpty()) {
            for (const IRect& r : rects)
                if (!r.Intersect(s->keptRect).IsEmpty()) {
                    s->ForgetKept();
                    break;
                }
        }
        // Only what goes out now answers an expose made before it.
        if (rects.size() == 1 && *rects.begin() == whole) {
            s->wholeSent = true;
            s->wholeSentAt = xcb_no_operation(c).sequence;
        }
    }
    TracePhase("present");
    const std::span<const IRect> list(rects.begin(), rects.size());
    if (pixels <= kPlainPixels || !PutShared(window, back, list)) {
        for (const IRect& r : list)
            PutPlain(window, back, r);
        xcb_flush(c);
    }
}

void X11Server::KeepChanged(Surf& s, const Painter& back, IRect& r)
{
    const int stride = back.BytesPerRow();
    const size_t rowBytes = size_t(r.Width()) * 4;
    const uint8* bits = back.Bits() + size_t(r.t) * stride + size_t(r.l) * 4;
    if (!(s.keptRect == r) || s.kept.size() != rowBytes * r.Height()) {
        s.keptRect = r;
        s.kept.resize(rowBytes * r.Height());
        for (int y = 0; y < r.Height(); ++y)
            std::memcpy(s.kept.data() + rowBytes * y, bits + size_t(stride) * y, rowBytes);
        return;
    }
    IRect changed;
    for (int y = 0; y < r.Height(); ++y) {
        const uint8* now = bits + size_t(stride) * y;
        uint8* was = s.kept.data() + rowBytes * y;
        if (std::memcmp(now, was, rowBytes) == 0)
            continue;
        const int first = FirstDifferent(now, was, r.Width());
        const int last = LastDifferent(now, was, r.Width());
        changed = changed.Union({r.l + first, r.t + y, r.l + last, r.t + y});
        std::memcpy(was + size_t(first) * 4, now + size_t(first) * 4, size_t(last - first + 1) * 4);
    }
    r = changed;
}

int64 X11Server::SendChanged(Surf& s, const Painter& back, RectList& rects)
{
    const IRect whole{0, 0, back.Width() - 1, back.Height() - 1};
    const int stride = back.BytesPerRow();
    const size_t rowBytes = size_t(whole.Width()) * 4;
    if (!(s.keptRect == whole) || s.kept.size() != rowBytes * whole.Height()) {
        // What the server shows is not known (the first frame, an expose,
        // a new size): all of it goes, and is kept from now on.
        s.keptRect = whole;
        s.kept.resize(rowBytes * whole.Height());
        for (int y = 0; y < whole.Height(); ++y)
            std::memcpy(s.kept.data() + rowBytes * y, back.Bits() + size_t(stride) * y, rowBytes);
        rects.clear();
        rects.push_back(whole);
        return int64(whole.Width()) * whole.Height();
    }
    // Each run of rows that changed becomes one rectangle, as wide as the
    // changes in it: a text line's rows differ, the rules between lines
    // and the unchanged parts above and below are not sent.
    RectList changed;
    int64 pixels = 0;
    for (const IRect& r : rects) {
        IRect band;
        auto close = [&] {
            if (band.IsEmpty())
                return;
            changed.push_back(band);
            pixels += int64(band.Width()) * band.Height();
            band = {};
        };
        for (int y = r.t; y <= r.b; ++y) {
            const uint8* now = back.Bits() + size_t(y) * stride + size_t(r.l) * 4;
            uint8* was = s.kept.data() + rowBytes * y + size_t(r.l) * 4;
            if (std::memcmp(now, was, size_t(r.Width()) * 4) == 0) {
                close();
                continue;
            }
            const int first = FirstDifferent(now, was, r.Width());
            const int last = LastDifferent(now, was, r.Width());
            std::memcpy(
                was + size_t(first) * 4, now + size_t(first) * 4, size_t(last - first + 1) * 4);
            band = band.Union({r.l + first, y, r.l + last, y});
        }
        close();
    }
    rects = std::move(changed);
    return pixels;
}

void X11Server::PutPlain(xcb_window_t window, const Painter& back, const IRect& r)
{
    const int stride = back.BytesPerRow();
    const size_t rowBytes = size_t(r.Width()) * 4;
    // Each request carries as many whole rows as it may.
    const size_t room = maxRequestBytes > 64 ? maxRequestBytes - 64 : rowBytes;
    const int rowsPerRequest = int(std::max<size_t>(1, room / rowBytes));
    thread_local std::vector<uint8> scratch;
    for (int top = r.t; top <= r.b; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, r.b - top + 1);
        const uint8* first = back.Bits() + size_t(top) * stride + size_t(r.l) * 4;
        const uint8* data = first;
        if (size_t(stride) != rowBytes) {
            // Rows narrower than the buffer: gathered, since a request's
            // rows follow each other.
            scratch.resize(rowBytes * rows);
            for (int y = 0; y < rows; ++y)
                std::memcpy(scratch.data() + rowBytes * y, first + size_t(stride) * y, rowBytes);
            data = scratch.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16(r.Width()), uint16(rows),
            int16(r.l), int16(top), 0, 24, uint32(rowBytes * rows), data);
    }
}

bool X11Server::EnsureShared(size_t bytes)
{
    // sharedMutex held.
    if (sharedData && sharedSize >= bytes)
        return true;
    ReleaseShared();
    sharedSeg = xcb_generate_id(c);
    if (sharedFd) {
        UniqueFd fd(memfd_create("kit-present", MFD_CLOEXEC));
        if (!fd || ftruncate(fd.get(), off_t(bytes)) != 0)
            return false;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
        if (p == MAP_FAILED)
            return false;
        // xcb sends the descriptor and closes it.
        const XcbError e(
            xcb_request_check(c, xcb_shm_attach_fd_checked(c, sharedSeg, fd.release(), 0)));
        if (e) {
            munmap(p, bytes);
            return false;
        }
        sharedData = static_cast<uint8*>(p);
    } else {
        int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmid < 0)
            return false;
        void* p = shmat(shmid, nullptr, 0);
        const XcbError e(p == reinterpret_cast<void*>(-1)
                ? nullptr
                : xcb_request_check(c, xcb_shm_attach_checked(c, sharedSeg, uint32(shmid), 0)));
        // Removed at once: it lives while both sides have it attached.
        shmctl(shmid, IPC_RMID, nullptr);
        if (p == reinterpret_cast<void*>(-1))
            return false;
        if (e) {
            shmdt(p);
            return false;
        }
        sharedData = static_cast<uint8*>(p);
    }
    sharedSize = bytes;
    return true;
}

void X11Server::ReleaseShared()
{
    if (!sharedData)
        return;
    xcb_shm_detach(c, sharedSeg);
    if (sharedFd)
        munmap(sharedData, sharedSize);
    else
        shmdt(sharedData);
    sharedData = nullptr;
    sharedSize = 0;
}

bool X11Server::PutShared(xcb_window_t window, const Painter& back, std::span<const IRect> rects)
{
    MutexLock lock(sharedMutex);
    if (!sharedProbed) {
        sharedProbed = true;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        const XcbReply<xcb_shm_query_version_reply_t> v(ext && ext->present
                ? xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr)
                : nullptr);
        if (v) {
            sharedUsable = true;
            sharedFd = v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2);
        }
    }
    const int w = back.Width(), h = back.Height();
    const size_t bytes = size_t(w) * h * 4;
    if (!sharedUsable || !EnsureShared(bytes)) {
        sharedUsable = false; // a remote display, or no memory: plain from now on
        return false;
    }
    const int stride = back.BytesPerRow();
    for (const IRect& r : rects) {
        for (int y = r.t; y <= r.b; ++y)
            std::memcpy(sharedData + (size_t(y) * w + r.l) * 4,
                back.Bits() + size_t(y) * stride + size_t(r.l) * 4, size_t(r.Width()) * 4);
        xcb_shm_put_image(c, window, gc, uint16(w), uint16(h), uint16(r.l), uint16(r.t),
            uint16(r.Width()), uint16(r.Height()), int16(r.l), int16(r.t), 24,
            XCB_IMAGE_FORMAT_Z_PIXMAP, 0, sharedSeg, 0);
    }
    // The segment is ours again once the server has read it.
    RoundTrip(c);
    return true;
}

} // namespace kit::x11
