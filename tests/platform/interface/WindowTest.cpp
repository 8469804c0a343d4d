// Windows on the headless server: showing, hooks, resizing, pulses, input.
#include "interface/Window.h"
#include "app/AppDefs.h"
#include "app/Application.h"
#include "app/DisplayHooks.h"
#include "app/KeyInfo.h"
#include "app/LocalSocket.h"
#include "app/Message.h"
#include "app/SingleLaunch.h"
#include "interface/EventFilter.h"
#include "interface/Headless.h"
#include "interface/Popup.h"
#include "interface/PulseTimer.h"
#include "interface/Screen.h"
#include "interface/View.h"

#include "TempEnv.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hl = kit::headless;

// Placed in the global namespace beside BRect, because gtest finds a printer through the type of
// its argument. A failed comparison then shows the four edges instead of raw bytes.
void PrintTo(const BRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kRed = {255, 0, 0, 255};
constexpr rgb_color kBlue = {0, 0, 255, 255};
constexpr rgb_color kGreen = {128, 255, 128, 255};

// Hook calls, in order, from every recorder.
struct Log
{
    // Guards the lines: hooks add to them on the windows' threads while the test reads them on its
    // own.
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<std::string> lines;
    void Add(const std::string& s)
    {
        std::lock_guard lock(mutex);
        lines.push_back(s);
        cond.notify_all();
    }
    // Empties the log as it reads it, so the next check sees only what happened since.
    std::vector<std::string> Take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    int Count(const std::string& s)
    {
        std::lock_guard lock(mutex);
        return int(std::count(lines.begin(), lines.end(), s));
    }
    // Counts every matching line since the last Take, so it returns at once if there are already
    // enough. It gives up after ten seconds and returns false.
    bool WaitFor(const std::string& s, int n)
    {
        std::unique_lock lock(mutex);
        return cond.wait_for(lock, std::chrono::seconds(10),
            [&] { return std::count(lines.begin(), lines.end(), s) >= n; });
    }
};

class Recorder : public BView
{
public:
    // B_WILL_DRAW is added for every recorder, since Draw is not called on a view without it. The
    // log is held by reference and must outlive the view; the fixture's log does, as the tests
    // quit their windows before they end.
    Recorder(BRect f, const char* name, uint32 mode, uint32 flags, Log& log, rgb_color fill = kRed)
        : BView(f, name, mode, flags | B_WILL_DRAW)
        , log(log)
        , fill(fill)
    { }
    void AttachedToWindow() override { log.Add(std::string("attached ") + Name()); }
    void AllAttached() override { log.Add(std::string("all ") + Name()); }
    // Paints just 4 x 4 pixels near the top left corner. The rest keeps the view colour, so a test
    // can tell the background fill and the drawing apart by probing one pixel of each.
    void Draw(BRect r) override
    {
        log.Add(std::string("draw ") + Name());
        SetHighColor(fill);
        FillRect(BRect(2, 2, 5, 5));
    }
    void FrameResized(float w, float h) override
    {
        log.Add(std::string("resized ") + Name() + " " + std::to_string(int(w)) + "x"
            + std::to_string(int(h)));
    }
    void Pulse() override { log.Add(std::string("pulse ") + Name()); }
    void MouseDown(BPoint p) override
    {
        log.Add(std::string("down ") + Name() + " " + std::to_string(int(p.x)) + ","
            + std::to_string(int(p.y)));
        // A click takes the focus, so keys typed after it go to the view that was clicked, whether
        // or not it is navigable.
        MakeFocus(true);
    }
    void MouseUp(BPoint p) override { log.Add(std::string("up ") + Name()); }
    void KeyDown(const char* bytes, int32 n) override
    {
        log.Add(std::string("key ") + Name() + " " + std::string(bytes, size_t(n)));
        // The base class has to see the key too: it is what moves the focus on Tab and Shift+Tab.
        // The line is logged first, so a Tab is credited to the view it leaves.
        BView::KeyDown(bytes, n);
    }
    Log& log;
    rgb_color fill;
};

class Closer : public BWindow
{
public:
    Closer(BRect f, bool agree, Log& log)
        : BWindow(f, "closer", B_TITLED_WINDOW, 0)
        , agree(agree)
        , log(log)
    { }
    // Runs when the window is asked to close. The answer decides whether it goes, so one class
    // serves both the window that stays and the one that leaves.
    bool QuitRequested() override
    {
        log.Add("asked");
        return agree;
    }
    bool agree;
    Log& log;
};

// Quits the window from the test's thread (it waits until the window is gone).
void QuitWindow(BWindow* w)
{
    // Quit wants the lock held and destroys the window together with it, so there is no Unlock
    // here, and the pointer is dead once Quit returns.
    w->Lock();
    w->Quit();
}

class WindowTest : public ::testing::Test
{
protected:
    BWindow* Make(BRect frame, const char* title = "test")
    {
        return new BWindow(frame, title, B_TITLED_WINDOW, 0);
    }
    // A 50 x 50 window filled by one recorder "v", shown.
    BWindow* ShowFilled(const char* title, Recorder** view)
    {
        BWindow* w = Make(BRect(0, 0, 49, 49), title);
        *view = new Recorder(BRect(0, 0, 49, 49), "v", B_FOLLOW_ALL_SIDES, 0, log);
        // The view is added under the lock, as in the other tests, because attaching it changes
        // the tree that the window's thread works on.
        w->Lock();
        w->AddChild(*view);
        w->Unlock();
        w->Show();
        return w;
    }
    // The pointer leads into infos, which the next call replaces, so use it before asking again.
    // If titles repeat, the first match wins; null means that no window has the title.
    const hl::WindowInfo* Info(const char* title)
    {
        infos = hl::Windows();
        for (auto& i : infos)
            if (i.title == title)
                return &i;
        return nullptr;
    }
    std::vector<hl::WindowInfo> infos;
    Log log;
};

TEST(ScreenTest, KeepsAFrameWhereItCanBeReached)
{
    const BRect screen(0, 0, 639, 511); // 1280 x 1024 at scale 2
    // The frame is moved but never resized. In the second row the right edge is 839 - 639 = 200
    // too far and the bottom 679 - 511 = 168, which gives 160 and 212 for the top left. A frame
    // too large to fit is pinned at 0, 0, so its top left wins over its bottom right.
    const struct
    {
        const char* name;
        BRect frame;
        BRect expected;
    } rows[] = {
        {"on the screen: left alone", BRect(120, 40, 320, 220), BRect(120, 40, 320, 220)},
        {"past the right and the bottom", BRect(360, 380, 839, 679), BRect(160, 212, 639, 511)},
        {"above and left of it", BRect(-500, -30, -300, 100), BRect(0, 0, 200, 130)},
        {"wider and taller than it: the top left shows", BRect(100, 100, 1099, 899),
            BRect(0, 0, 999, 799)},
        {"an invalid frame is kept", BRect(10, 10, 0, 0), BRect(10, 10, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BScreen::KeepWithin(row.frame, screen), row.expected);
    }
}

TEST_F(WindowTest, FrameIsTheContentAreaOnScreen)
{
    BWindow* w = Make(BRect(120, 40, 320, 220), "frame");
    w->Show();
    ASSERT_TRUE(hl::WaitIdle());
    const hl::WindowInfo* i = Info("frame");
    ASSERT_TRUE(i);
    EXPECT_EQ(i->frame, BRect(120, 40, 320, 220)); // 201 x 181 pixels
    // Bounds is the same area with its origin moved to 0, 0, so the right edge is 320 - 120 = 200.
    EXPECT_EQ(w->Bounds(), BRect(0, 0, 200, 180));
    EXPECT_EQ(hl::Pixel(120, 40), kWhite);
    EXPECT_EQ(hl::Pixel(320, 220), kWhite);
    // Edges are inclusive: 320, 220 above is the last pixel of the content, and this one, a step
    // further on both axes, is already outside.
    EXPECT_NE(hl::Pixel(321, 221), kWhite);
    QuitWindow(w);
}

TEST_F(WindowTest, ShowAndHideNest)
{
    BWindow* w = Make(BRect(10, 10, 50, 50), "nest");
    EXPECT_TRUE(w->IsHidden());
    struct Step
    {
        bool show;
        // Calls are counted, not just the last one obeyed: after two shows the first Hide leaves
        // the window visible and the second hides it. A single Show then brings it back.
        bool hiddenAfter;
    } steps[] = {{true, false}, {true, false}, {false, false}, {false, true}, {true, false}};
    for (const Step& s : steps) {
        if (s.show)
            w->Show();
        else
            w->Hide();
        ASSERT_TRUE(hl::WaitIdle());
        EXPECT_EQ(w->IsHidden(), s.hiddenAfter);
        ASSERT_TRUE(Info("nest"));
        EXPECT_EQ(Info("nest")->hidden, s.hiddenAfter);
    }
    QuitWindow(w);
}

TEST_F(WindowTest, HooksRunInTreeOrder)
{
    BWindow* w = Make(BRect(0, 0, 99, 99), "hooks");
    // B_FRAME_EVENTS is what makes the view hear of its new size. Only this one asks for it, and
    // it follows all sides, so the resize below reaches it.
    auto* a = new Recorder(BRect(0, 0, 49, 49), "a", B_FOLLOW_ALL_SIDES, B_FRAME_EVENTS, log);
    auto* b = new Recorder(BRect(10, 10, 19, 19), "b", B_FOLLOW_NONE, 0, log, kBlue);
    // The child is added before its parent has a window, so the one AddChild below attaches both.
    // That gives the order checked: attached from the parent down, then all attached from the
    // child up.
    a->AddChild(b);
    w->Lock();
    w->AddChild(a);
    w->Unlock();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"attached a", "attached b", "all b", "all a"}));
    w->Show();
    ASSERT_TRUE(hl::WaitIdle());
    // Expose: parents first, each filled with its view colour, then drawn.
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"draw a", "draw b"}));
    EXPECT_EQ(hl::Pixel(2, 2), kRed);
    EXPECT_EQ(hl::Pixel(12, 12), kBlue);
    // Inside b, which starts at 10, 10, but above and left of its mark at 12, 12, so this pixel
    // shows the view colour.
    EXPECT_EQ(hl::Pixel(11, 11), kWhite);
    hl::Resize(w, 150, 120);
    ASSERT_TRUE(hl::WaitIdle());
    auto after = log.Take();
    ASSERT_FALSE(after.empty());
    // The window grows by 50 and 20 pixels, and so does a. Sizes are right minus left, so a view
    // that is now 100 x 70 pixels reports 99x69. The line comes first because the view is resized
    // before it is drawn again.
    EXPECT_EQ(after.front(), "resized a 99x69");
    QuitWindow(w);
}

TEST_F(WindowTest, UserResizeFollowsEveryResizingMode)
{
    // The window grows by 40 both ways. Following the right edge moves the view by the full 40, to
    // 60 to 79; following both edges moves only its right side, to 79; following the centre moves
    // it by half, 20, to 40 to 59.
    struct Case
    {
        const char* name;
        uint32 mode;
        BRect after; // the view starts at (20, 20, 39, 39) in a 100 x 80 window
    } cases[] = {
        {"none", B_FOLLOW_NONE, BRect(20, 20, 39, 39)},
        {"left top", B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(20, 20, 39, 39)},
        {"right", B_FOLLOW_RIGHT | B_FOLLOW_TOP, BRect(60, 20, 79, 39)},
        {"bottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, BRect(20, 60, 39, 79)},
        {"right bottom", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(60, 60, 79, 79)},
        {"left right", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, BRect(20, 20, 79, 39)},
        {"top bottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, BRect(20, 20, 39, 79)},
        {"all sides", B_FOLLOW_ALL_SIDES, BRect(20, 20, 79, 79)},
        {"h centre", B_FOLLOW_H_CENTER | B_FOLLOW_TOP, BRect(40, 20, 59, 39)},
        {"v centre", B_FOLLOW_LEFT | B_FOLLOW_V_CENTER, BRect(20, 40, 39, 59)},
        {"both centres", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(40, 40, 59, 59)},
    };
    BWindow* w = Make(BRect(0, 0, 99, 79), "modes");
    std::vector<BView*> views;
    w->Lock();
    for (const Case& c : cases) {
        // All the views lie on the same spot. That does no harm, since the test reads their frames
        // and not their pixels.
        views.push_back(new BView(BRect(20, 20, 39, 39), c.name, c.mode, 0));
        w->AddChild(views.back());
    }
    w->Unlock();
    w->Show();
    hl::Resize(w, 140, 120); // 40 wider, 40 taller
    ASSERT_TRUE(hl::WaitIdle());
    w->Lock();
    for (size_t i = 0; i < views.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(views[i]->Frame(), cases[i].after);
    }
    EXPECT_EQ(w->Bounds(), BRect(0, 0, 139, 119));
    w->Unlock();
    QuitWindow(w);
}

TEST_F(WindowTest, ExposeFillsWithTheViewColourUnlessTransparent)
{
    BWindow* w = Make(BRect(0, 0, 59, 59), "colours");
    // Neither view has B_WILL_DRAW, so the fill made on an expose is all that can colour their
    // pixels.
    auto* green = new BView(BRect(0, 0, 29, 59), "g", B_FOLLOW_NONE, 0);
    green->SetViewColor(kGreen);
    auto* clear = new BView(BRect(30, 0, 59, 59), "t", B_FOLLOW_NONE, 0);
    clear->SetViewColor(B_TRANSPARENT_COLOR);
    w->Lock();
    w->AddChild(green);
    w->AddChild(clear);
    w->Unlock();
    w->Show();
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(hl::Pixel(10, 10), kGreen);
    EXPECT_EQ(hl::Pixel(40, 10), kWhite); // the buffer as it was
    QuitWindow(w);
}

TEST_F(WindowTest, InvalidateIsDeferredAndDrawingFromAnotherThreadShows)
{
    Recorder* v = nullptr;
    BWindow* w = ShowFilled("defer", &v);
    ASSERT_TRUE(hl::WaitIdle());
    // Throws away the draws of the first show, so that the counts below belong to Invalidate
    // alone.
    log.Take();
    w->Lock();
    v->Invalidate();
    // Read while the lock is still held: the window's thread can't have drawn yet, so a line here
    // would mean that Invalidate draws by itself.
    EXPECT_EQ(log.Count("draw v"), 0);
    w->Unlock();
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(log.Count("draw v"), 1);
    // Drawing with the lock held, as a dialog does to another window.
    w->Lock();
    v->SetHighColor(kBlue);
    // Lies clear of the recorder's own mark at 2 to 5, so blue there can only come from this call.
    v->FillRect(BRect(30, 30, 40, 40));
    w->Unlock();
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(hl::Pixel(35, 35), kBlue);
    QuitWindow(w);
}

TEST_F(WindowTest, SyncReturnsOnceTheDisplayHasThePixels)
{
    Recorder* v = nullptr;
    BWindow* w = ShowFilled("sync", &v);
    ASSERT_TRUE(hl::WaitIdle());
    // From another thread, with the window locked and without: Sync hands
    // the pixels over itself and makes a round trip; Flush only hands over.
    struct Case
    {
        const char* how;
        bool locked;
        bool sync;
        // Each case uses a colour different from the one before it, so pixels left over from an
        // earlier case can't pass for new ones.
        rgb_color colour;
    } cases[] = {
        {"Sync, window locked", true, true, kBlue},
        {"Sync, window unlocked", false, true, kGreen},
        {"Flush, window locked", true, false, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The counter keeps rising through the whole run, so the test compares the difference over
        // one call.
        const int64 before = hl::RoundTrips();
        w->Lock();
        v->SetHighColor(c.colour);
        v->FillRect(BRect(30, 30, 40, 40));
        if (!c.locked)
            w->Unlock();
        // In the two locked cases the lock is held until the pixels have been checked. The
        // window's own thread can't help in the meantime, so the call itself has to hand them
        // over.
        if (c.sync)
            v->Sync();
        else
            v->Flush();
        EXPECT_EQ(hl::RoundTrips() - before, c.sync ? 1 : 0);
        if (c.sync || c.locked) {
            EXPECT_EQ(hl::Pixel(35, 35), c.colour);
        }
        if (c.locked)
            w->Unlock();
    }
    QuitWindow(w);
}

TEST_F(WindowTest, PulsesFollowTheRateAndStopAtZero)
{
    BWindow* w = Make(BRect(0, 0, 19, 19), "pulse");
    // A second window that measures time: its pulses show that long enough has passed for the
    // first window to have pulsed, had it not been stopped.
    BWindow* clock = Make(BRect(30, 0, 49, 19), "clock");
    auto* p = new Recorder(BRect(0, 0, 9, 9), "p", B_FOLLOW_NONE, B_PULSE_NEEDED, log);
    auto* quiet = new Recorder(BRect(10, 10, 19, 19), "q", B_FOLLOW_NONE, 0, log);
    auto* c = new Recorder(BRect(0, 0, 9, 9), "c", B_FOLLOW_NONE, B_PULSE_NEEDED, log);
    w->Lock();
    w->AddChild(p);
    w->AddChild(quiet);
    w->Unlock();
    clock->Lock();
    clock->AddChild(c);
    clock->Unlock();
    w->Show();
    clock->Show();
    // The rate is in microseconds, so this is a pulse every 10 milliseconds.
    w->SetPulseRate(10000);
    EXPECT_EQ(w->PulseRate(), 10000);
    ASSERT_TRUE(log.WaitFor("pulse p", 3));
    EXPECT_EQ(log.Count("pulse q"), 0); // only views that ask for pulses
    w->SetPulseRate(0);
    // A pulse already on its way may still arrive after the rate is set to 0. It is let through
    // before the count is taken, or it would look like a pulse from a stopped timer.
    ASSERT_TRUE(hl::WaitIdle());
    int before = log.Count("pulse p");
    clock->SetPulseRate(10000);
    // Five pulses of the other window at the same rate, about 50 milliseconds, stand in for a
    // fixed sleep.
    ASSERT_TRUE(log.WaitFor("pulse c", 5));
    EXPECT_EQ(log.Count("pulse p"), before);
    QuitWindow(w);
    QuitWindow(clock);
}

// Moves, resizes and pulse rates from other threads, and user moves and
// resizes from the server's, while a third thread reads the frame: each
// call holds its own rule (see Window.h), so the frame read is always
// whole and the window ends where the last calls put it. Run under tsan
// this also shows that no field is touched without its lock.
TEST_F(WindowTest, MovedResizedAndPulsedFromOtherThreads)
{
    BWindow* w = Make(BRect(10, 10, 59, 49), "threads");
    auto* p = new Recorder(BRect(0, 0, 9, 9), "p", B_FOLLOW_ALL_SIDES, B_PULSE_NEEDED, log);
    WithLock(w, [&] { w->AddChild(p); });
    w->Show();
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // Moves, sizes and pulse rates come from three threads that take no lock themselves, since
        // each of these calls takes what it needs.
        for (int i = 0; i < kRounds; ++i)
            w->MoveTo(float(i % 50), float(i % 30));
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i)
            w->ResizeTo(float(40 + i % 20), float(30 + i % 10));
    });
    threads.emplace_back([&] {
        // Switches the timer off and on again, 100 times each. The last round, 199, is odd and
        // leaves it running.
        for (int i = 0; i < kRounds; ++i)
            w->SetPulseRate(i % 2 ? 1000 : 0);
    });
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds / 10; ++i) {
            // These two go in through the server, as a user's move and resize would, and are
            // served later by the window's thread.
            hl::Move(w, 100 + i, 100);
            hl::Resize(w, 70 + i, 50);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_TRUE(w->Frame().IsValid());
        const BRect b = w->Bounds();
        // However moves and resizes interleave, the bounds start at 0, 0 and are never inside out.
        // A frame read halfway through a change could break that.
        ASSERT_TRUE(b.IsValid() && b.LeftTop() == B_ORIGIN);
        (void)w->IsActive();
        (void)w->PulseRate();
    }
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(hl::WaitIdle()); // the user's moves and resizes are served
    w->MoveTo(5, 6);
    w->ResizeTo(44, 33);
    w->SetPulseRate(1000);
    ASSERT_TRUE(hl::WaitIdle());
    // ResizeTo takes right minus left, so the edges are 5 + 44 = 49 and 6 + 33 = 39. The server's
    // own idea of the frame is checked as well, as the two could drift apart.
    EXPECT_EQ(w->Frame(), BRect(5, 6, 49, 39));
    ASSERT_NE(Info("threads"), nullptr);
    EXPECT_EQ(Info("threads")->frame, BRect(5, 6, 49, 39));
    // The log still holds the pulses from the rounds above, so the test asks for two more than it
    // has now.
    EXPECT_TRUE(log.WaitFor("pulse p", log.Count("pulse p") + 2));
    QuitWindow(w);
}

TEST(PulseTimerTest, WholeSecondsLockToTheWallClock)
{
    using namespace std::chrono;
    // Whole-second rates aim 15 milliseconds past the second. From 500000 that is 1015000 - 500000
    // = 515000, and from 5000 just 10000. A pulse at exactly 15000 waits for the next second and
    // not for zero time. At a rate of two seconds the target is 2015000, so 515000 waits 1500000.
    struct Case
    {
        bigtime_t rate;
        int64 wallMicros; // within the second
        int64 expectedWait;
    } cases[] = {
        {1000000, 15000, 1000000},  // on time: the next second
        {1000000, 500000, 515000},  // mid-second
        {1000000, 5000, 10000},     // just after the turn, before the phase
        {2000000, 515000, 1500000}, // every other second
        {250000, 123456, 250000},   // not whole seconds: simply the rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wallMicros);
        // Both clocks are made up and passed in, so the result does not depend on when the test
        // runs. Only the distance from now to the deadline is compared.
        steady_clock::time_point now{seconds(1000)};
        system_clock::time_point wall{seconds(1700000000) + microseconds(c.wallMicros)};
        auto due = kit::PulseTimer::NextDeadline(c.rate, now, wall).due;
        EXPECT_EQ(duration_cast<microseconds>(due - now).count(), c.expectedWait);
    }
}

TEST_F(WindowTest, CloseAsksQuitRequested)
{
    auto* stays = new Closer(BRect(0, 0, 19, 19), false, log);
    stays->Show();
    // Asks as the user's close button would, so QuitRequested gets its say. QuitWindow at the end
    // does not ask, which is how a window that refuses is still removed.
    hl::Close(stays);
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(log.Count("asked"), 1);
    ASSERT_TRUE(Info("closer"));
    auto* goes = new Closer(BRect(0, 0, 19, 19), true, log);
    // Both windows are created with the title "closer", and the first is still open. Without a
    // title of its own this one could not be looked up.
    goes->SetTitle("goes");
    goes->Show();
    ASSERT_TRUE(hl::WaitIdle());
    hl::Close(goes);
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(log.Count("asked"), 2);
    // The window has quit by itself after agreeing, so its pointer is dead and it must not be quit
    // again below.
    EXPECT_FALSE(Info("goes"));
    QuitWindow(stays);
}

TEST_F(WindowTest, MouseAndKeysReachTheirViews)
{
    BWindow* w = Make(BRect(200, 100, 299, 199), "input");
    auto* a = new Recorder(BRect(0, 0, 49, 99), "a", B_FOLLOW_NONE, B_NAVIGABLE, log);
    auto* b = new Recorder(BRect(50, 0, 99, 99), "b", B_FOLLOW_NONE, B_NAVIGABLE, log);
    auto* inner = new Recorder(BRect(10, 10, 29, 29), "inner", B_FOLLOW_NONE, 0, log);
    b->AddChild(inner);
    w->Lock();
    w->AddChild(a);
    w->AddChild(b);
    w->Unlock();
    w->Show();
    ASSERT_TRUE(hl::WaitIdle());
    log.Take();
    // The window starts at 200, 100, b at 50 within it and inner at 10 within b: 265 - 200 - 50 -
    // 10 = 5 across and 115 - 100 - 10 = 5 down.
    hl::Click(265, 115); // inside inner, at (5, 5) of it
    hl::Click(210, 150);
    hl::Type("x");
    // The view that has the focus hears the Tab, and the one after it hears the next key: a gets
    // "x" and the tab, b gets "y" and the tab with Shift, which leads back to a.
    hl::KeyPress(B_TAB);
    hl::Type("y");
    hl::KeyPress(B_TAB, B_SHIFT_KEY);
    ASSERT_TRUE(hl::WaitIdle());
    std::vector<std::string> expected = {"down inner 5,5", "up inner", "down a 10,50", "up a",
        "key a x", "key a \t", "key b y", "key b \t"};
    std::vector<std::string> got;
    for (auto& l : log.Take())
        if (l.rfind("draw", 0) != 0)
            got.push_back(l);
    EXPECT_EQ(got, expected);
    w->Lock();
    EXPECT_EQ(w->CurrentFocus(), a);
    EXPECT_EQ(w->FindView("inner"), inner);
    // The point is in window coordinates, and the deepest view under it is returned, not the b
    // that holds it.
    EXPECT_EQ(w->FindView(BPoint(65, 15)), inner);
    w->Unlock();
    QuitWindow(w);
}

// Sees every event first; eats clicks in the top rows.
// A recorder that logs its moves too, with their transit.
class Tracker : public Recorder
{
public:
    using Recorder::Recorder;
    // Only this class logs moves. A plain Recorder beside it stays silent on them, so the lines
    // checked for moves all belong to b.
    void MouseMoved(BPoint p, uint32 transit, const BMessage*) override
    {
        log.Add(std::string("moved ") + Name() + " " + std::to_string(transit));
    }
};

TEST_F(WindowTest, AViewThatAsksHearsEventsMeantForOthersUntilTheRelease)
{
    BWindow* w = Make(BRect(200, 100, 299, 199), "mask");
    auto* a = new Recorder(BRect(0, 0, 49, 99), "a", B_FOLLOW_NONE, 0, log);
    auto* b = new Tracker(BRect(50, 0, 99, 99), "b", B_FOLLOW_NONE, 0, log);
    w->Lock();
    w->AddChild(a);
    w->AddChild(b);
    // The clicks come later, so a is given the focus by hand for the first keys to reach it.
    a->MakeFocus(true);
    w->Unlock();
    w->Show();
    ASSERT_TRUE(hl::WaitIdle());
    // Asks on behalf of b from the test's thread, which needs the window's lock. What was asked
    // for lasts until a button is released, so each part of the test asks anew.
    auto ask = [&](uint32 mask, uint32 options) {
        w->Lock();
        EXPECT_EQ(b->SetMouseEventMask(mask, options), B_OK);
        w->Unlock();
    };
    // Lets everything sent so far arrive, then empties the log, so each check starts clean. Draws
    // are left out, as they may come at any moment.
    auto heard = [&] {
        EXPECT_TRUE(hl::WaitIdle());
        std::vector<std::string> got;
        for (auto& l : log.Take())
            if (l.rfind("draw", 0) != 0)
                got.push_back(l);
        return got;
    };
    using Lines = std::vector<std::string>;
    const std::string outside = std::to_string(B_OUTSIDE_VIEW);
    log.Take();

    // Keys: b hears them beside the focus, or alone when it suspends the
    // focus; a release ends the mask.
    ask(B_KEYBOARD_EVENTS, 0);
    hl::Type("k");
    EXPECT_EQ(heard(), (Lines{"key a k", "key b k"}));
    ask(B_KEYBOARD_EVENTS, B_SUSPEND_VIEW_FOCUS);
    hl::Type("s");
    EXPECT_EQ(heard(), (Lines{"key b s"}));
    // The mask covers keys only, so b hears nothing of this click, yet the release ends the mask.
    // The press also gives a the focus, and the next key goes to a alone.
    hl::Click(210, 150);
    hl::Type("e");
    EXPECT_EQ(heard(), (Lines{"down a 10,50", "up a", "key a e"}));

    // The pointer: asked for with no button held, b hears a's press, every
    // move inside the window and out of it, and the release, and nothing
    // after the release.
    hl::MoveMouse(210, 150);
    // The pointer is moved to a first and whatever that logged is thrown away, so the lines below
    // start with the press.
    heard();
    ask(B_POINTER_EVENTS, 0);
    hl::MouseDown(210, 150);
    hl::MoveMouse(220, 150);
    // Outside the window, whose last pixel is at 299, 199. A view that asked for the pointer keeps
    // hearing it there.
    hl::MoveMouse(400, 400);
    hl::MouseUp(400, 400);
    hl::MoveMouse(215, 150);
    Lines got = heard();
    std::erase_if(got, [](const std::string& l) { return l.find(" a") != std::string::npos; });
    // Places are given in b's own coordinates even when they lie outside it: 210 - 200 - 50 = -40.
    // The third move came after the release, so there are just two moves here.
    EXPECT_EQ(got, (Lines{"down b -40,50", "moved b " + outside, "moved b " + outside, "up b"}));

    // A view that is removed gives its mask up.
    ask(B_POINTER_EVENTS | B_KEYBOARD_EVENTS, 0);
    w->Lock();
    w->RemoveChild(b);
    w->Unlock();
    hl::Click(210, 150);
    hl::Type("r");
    EXPECT_EQ(heard(), (Lines{"down a 10,50", "up a", "key a r"}));
    // Once removed, the view belongs to the test again and the window no longer deletes it.
    delete b;
    QuitWindow(w);
}

class TopFilter : public kit::EventFilter
{
public:
    explicit TopFilter(Log& log)
        : log(log)
    { }
    // Returning true eats the event and false lets it go on to its view. Only presses are logged
    // and judged; everything else passes straight through.
    bool Filter(BMessage* event, kit::Popup* popup) override
    {
        if (event->what != B_MOUSE_DOWN)
            return false;
        BPoint screen;
        event->FindPoint("screen_where", &screen);
        // A popup's event holds the same fields as the window's own: where
        // it came from travels beside them.
        log.Add(std::string(popup ? "popup " : "window ") + std::to_string(int(screen.x)) + ","
            + std::to_string(int(screen.y)) + " fields "
            + std::to_string(event->CountNames(B_ANY_TYPE)));
        // The owner's content starts at row 100, so this eats presses in its first five rows and
        // lets the one on the popup through.
        return screen.y < 105;
    }
    Log& log;
};

TEST_F(WindowTest, PopupsDrawAboveAndTheirEventsPassTheFilter)
{
    BWindow* w = Make(BRect(100, 100, 199, 199), "owner");
    auto* v = new Recorder(BRect(0, 0, 99, 99), "v", B_FOLLOW_NONE, 0, log);
    // The window keeps just a pointer to the filter, so the filter has to live until the window is
    // gone. Being a local, it outlasts the QuitWindow at the end.
    TopFilter filter(log);
    w->Lock();
    w->AddChild(v);
    w->SetEventFilter(&filter);
    w->Unlock();
    w->Show();
    ASSERT_TRUE(hl::WaitIdle());
    w->Lock();
    // The frame is in screen coordinates and runs 50 pixels past the owner's right edge, so the
    // popup is not clipped to its window.
    kit::Popup* popup = kit::Popup::Open(w, BRect(150, 150, 249, 189));
    ASSERT_TRUE(popup);
    auto* item = new Recorder(BRect(0, 0, 99, 39), "item", B_FOLLOW_NONE, 0, log, kBlue);
    item->SetViewColor(kGreen);
    popup->RootView()->AddChild(item);
    popup->Show();
    w->Unlock();
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(hl::Pixel(160, 160), kGreen);
    // In the item this is 3, 3, inside the mark it draws; 160, 160 above is 10, 10, outside the
    // mark, and shows its view colour.
    EXPECT_EQ(hl::Pixel(153, 153), kBlue);
    log.Take();
    hl::Click(120, 101); // eaten
    hl::Click(200, 170); // on the popup
    ASSERT_TRUE(hl::WaitIdle());
    std::vector<std::string> got;
    for (auto& l : log.Take())
        if (l.rfind("draw", 0) != 0)
            got.push_back(l);
    // The recorder v has no line at all. Its press was eaten, and the release that followed is not
    // delivered to it either, though the filter lets releases pass.
    EXPECT_EQ(got,
        (std::vector<std::string>{
            "window 120,101 fields 6", "popup 200,170 fields 6", "down item 50,20", "up item"}));
    w->Lock();
    popup->Close();
    w->Unlock();
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(hl::Pixel(160, 160), kWhite); // the window again
    // This spot lay on the popup but outside the owner, so it shows that the popup's own surface
    // is gone and not merely painted over.
    EXPECT_NE(hl::Pixel(240, 180), kGreen);
    QuitWindow(w);
}

TEST_F(WindowTest, CursorAndIconReachTheServer)
{
    BWindow* w = Make(BRect(0, 0, 9, 9), "icon");
    kit::GetDisplayHooks()->SetCursor(B_HAND_CURSOR);
    EXPECT_TRUE(hl::HandCursor());
    kit::GetDisplayHooks()->SetCursor(B_CURSOR_SYSTEM_DEFAULT);
    EXPECT_FALSE(hl::HandCursor());
    static uint32 pixels[64 * 64] = {};
    // Set before the first show: the surface made then carries every size.
    w->SetIcon(pixels, 16, 16);
    w->AddIcon(pixels, 32, 32);
    w->Show();
    ASSERT_TRUE(hl::WaitIdle());
    EXPECT_EQ(hl::IconSizes(w), (std::vector<int32>{16, 32}));
    // After it: each size added goes with the others; one of a size that
    // is there already takes its place; SetIcon starts over.
    const struct
    {
        const char* step;
        bool add;
        const uint32* argb;
        int32 side;
        // The order shows what happened: adding 32 again removes the old one and puts the new one
        // last. Null pixels, a size too large and a size of 0 leave the list as it was, so a
        // refused SetIcon does not clear it. The oversized step passes the same 64 x 64 buffer, so
        // its size must be turned down before any pixel is read.
        std::vector<int32> sizes;
    } steps[] = {
        {"add 64", true, pixels, 64, {16, 32, 64}},
        {"add 32 again", true, pixels, 32, {16, 64, 32}},
        {"no pixels", true, nullptr, 48, {16, 64, 32}},
        {"too large", true, pixels, 4096, {16, 64, 32}},
        {"no size", false, pixels, 0, {16, 64, 32}},
        {"set 48", false, pixels, 48, {48}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        WithLock(w, [&] {
            if (step.add)
                w->AddIcon(step.argb, step.side, step.side);
            else
                w->SetIcon(step.argb, step.side, step.side);
        });
        ASSERT_TRUE(hl::WaitIdle());
        EXPECT_EQ(hl::IconSizes(w), step.sizes);
    }
    QuitWindow(w);
}

// A second start of a single-launch application reaches the running copy
// through its socket: the window that came forward last (shown or
// activated, and still shown) is raised and activated, and nothing opens.
TEST_F(WindowTest, ASecondStartBringsTheFrontWindowForward)
{
    TempEnv env;
    auto* app = new BApplication("application/x-vnd.kit-test-front", B_SINGLE_LAUNCH);
    // Waits for each window to be shown before returning, so the order in which the windows came
    // forward is the order of the calls. The check is an EXPECT because an ASSERT can't be used in
    // a function that returns a value.
    auto colored = [this](BRect frame, const char* title, rgb_color c, uint32 flags = 0) {
        BWindow* w = new BWindow(frame, title, B_TITLED_WINDOW, flags);
        w->Lock();
        auto* v = new BView(w->Bounds(), "fill", B_FOLLOW_ALL_SIDES, 0);
        v->SetViewColor(c);
        w->AddChild(v);
        w->Unlock();
        w->Show();
        EXPECT_TRUE(hl::WaitIdle());
        return w;
    };
    BWindow* a = colored(BRect(0, 0, 99, 99), "a", kRed);
    BWindow* c = colored(BRect(200, 0, 299, 99), "c", kGreen);
    // Window c was shown after a, so a has to be activated to be the one that came forward last.
    a->Activate();
    ASSERT_TRUE(hl::WaitIdle());
    // A window that never takes the focus covers both: it is never the one.
    BWindow* cover = colored(BRect(50, 50, 249, 149), "cover", kBlue, B_AVOID_FOCUS);
    ASSERT_EQ(hl::Pixel(60, 60), kBlue);
    // Counted with all three windows open, to compare with after the second start.
    const size_t windows = hl::Windows().size();

    std::string dir;
    ASSERT_EQ(kit::localsocket::SocketDirectory(&dir), B_OK);
    // Built from the same signature and display as the running application, so the path is the
    // socket it listens on.
    const std::string socket = kit::SingleLaunch::SocketPath(
        dir, "application/x-vnd.kit-test-front", kit::SingleLaunch::DisplayName());
    auto secondStart = [&](BPoint probe, rgb_color expected) {
        BMessage argv(B_ARGV_RECEIVED);
        argv.AddInt32("argc", 1);
        argv.AddString("argv", "again");
        ASSERT_EQ(kit::SingleLaunch::Send(socket, argv), B_OK);
        // The running copy acknowledges first, then acts.
        for (int i = 0; i < 500 && hl::Pixel(int(probe.x), int(probe.y)) != expected; ++i) {
            hl::WaitIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(hl::Pixel(int(probe.x), int(probe.y)), expected);
    };
    // The pixel at 60, 60 lies in both a and the cover, so red there means that a was raised above
    // it. The one at 210, 60 is shared by c and the cover in the same way.
    secondStart(BPoint(60, 60), kRed);
    EXPECT_TRUE(Info("a")->active);
    EXPECT_EQ(hl::Pixel(210, 60), kBlue) << "the other window stays where it was";
    EXPECT_EQ(hl::Windows().size(), windows) << "a second start opens no window";

    a->Hide();
    ASSERT_TRUE(hl::WaitIdle());
    // With a hidden, c is the last window to have come forward that is still shown. The cover was
    // shown later than both but never takes the focus, so it is passed over.
    secondStart(BPoint(210, 60), kGreen);
    EXPECT_TRUE(Info("c")->active);

    QuitWindow(cover);
    QuitWindow(c);
    a->Lock();
    a->Quit();
    // The application goes last, after its windows have quit, and the hidden one had to be quit as
    // well.
    delete app;
}

} // namespace
