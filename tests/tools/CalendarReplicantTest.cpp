// A calendar view dragged by its handle from one window onto a shelf in
// another window of the same process, rebuilt there from its archive.
#include "CalendarSource.h"
#include "CalendarView.h"
#include "Edition.h"
#include "HostShelf.h"
#include "YYMMDD.h"

#include "app/Message.h"
#include "app/Roster.h"
#include "interface/Dragger.h"
#include "interface/Headless.h"
#include "interface/ReplicantMenu.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "support/InterfaceDefs.h"

#include "DraggerTesting.h"
#include "TempEnv.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace headless = kit::headless;

constexpr rgb_color kPink = {255, 128, 128, 0};
// Both edges of a BRect belong to it, so this is 220 by 200 pixels. It ends at x = 259 and the
// host starts at 400, so the windows do not overlap and the drag crosses from one to the other.
constexpr BRect kSourceFrame(40, 40, 259, 239);
constexpr BRect kHostFrame(400, 100, 799, 499);

class CalendarReplicantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Archives name their code by signature, so the shelf can rebuild a view only once the
        // signature is tied to the library. The env member has redirected the data folder by now,
        // which keeps the registration out of the real one.
        ASSERT_EQ(kit::RegisterSignature(app_signature, CALENDAR_LIBRARY), B_OK);

        host = new BWindow(kHostFrame, "Host", B_TITLED_WINDOW, 0);
        host->Lock();
        BView* container = new BView(host->Bounds(), "container", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        host->AddChild(container);
        shelf = new HostShelf(container, ShelfStore(base + "/state/replicants"));
        host->Unlock();
        host->Show();
    }
    void TearDown() override
    {
        // The shelf works on a view inside the host, so it is deleted first, under the host's
        // lock. Quit then destroys the window.
        host->Lock();
        delete shelf;
        host->Quit();
        // Null in a test that opens no source window.
        if (source != nullptr) {
            source->Lock();
            source->Quit();
        }
        ASSERT_TRUE(headless::WaitIdle());
    }

    // A window like the calendar's: the view below a 20-pixel strip, the
    // handle in its bottom-left corner.
    CalendarView* OpenSource(int32 month, int32 year)
    {
        // The new window is stored through the pointer to source, which is how TearDown finds it
        // to close.
        return OpenCalendarSource(&source, kSourceFrame, "Source", month, year);
    }
    void DragToHost()
    {
        // The handle lies at the view's bottom left, which is also the window's, so the window
        // frame is enough to find it: (43, 236). The drop at (450, 400) falls inside the host.
        const BPoint handle = Handle(kSourceFrame);
        headless::Drag(int(handle.x), int(handle.y), 450, 400);
        // A failed ASSERT leaves only this helper, not the test that called it; the tests check
        // Rebuilt() for null themselves.
        ASSERT_TRUE(headless::WaitIdle());
    }
    // Gives null unless the shelf holds exactly one replicant and it is a CalendarView. The lock
    // is released on return, so callers lock the host again before they read the view.
    CalendarView* Rebuilt()
    {
        host->Lock();
        auto* view = shelf->CountReplicants() == 1
            ? dynamic_cast<CalendarView*>(shelf->ReplicantAt(0))
            : nullptr;
        host->Unlock();
        return view;
    }

    // Declared first, so the folders exist before base copies their path and are removed after the
    // other members are gone.
    TempEnv env;
    const std::string base = env.root;
    BWindow* host = nullptr;
    BWindow* source = nullptr;
    HostShelf* shelf = nullptr;
};

TEST_F(CalendarReplicantTest, NotFollowingKeepsItsMonthColourAndHolidays)
{
    CalendarView* original = OpenSource(6, 1999);
    source->Lock();
    original->viewColor = kPink;
    // The opposite of the edition's default, so a rebuilt view that ignored the archive and
    // started afresh would fail the check below.
    original->showHolidays = !newViewShowsHolidays;
    original->Invalidate();
    source->Unlock();
    DragToHost();

    CalendarView* view = Rebuilt();
    ASSERT_NE(view, nullptr);
    host->Lock();
    EXPECT_FALSE(view->thisYearMonth);
    EXPECT_EQ(view->month, 6);
    EXPECT_EQ(view->year, 1999);
    EXPECT_EQ(view->showHolidays, !newViewShowsHolidays);
    EXPECT_EQ(view->viewColor, kPink);
    EXPECT_EQ(view->ResizingMode(), uint32(B_FOLLOW_NONE));
    EXPECT_EQ(view->Bounds(), original->Bounds()) << "same size as in its window";
    const BRect onScreen = view->ConvertToScreen(view->Bounds());
    host->Unlock();
    // The view was grabbed 3 pixels in from its left and bottom edges and keeps that offset to the
    // pointer, so its corner lands at (447, 403).
    EXPECT_EQ(onScreen.left, 450 - 3);
    EXPECT_EQ(onScreen.bottom, 400 + 3);
    // The view's colour around the grid, opaque on screen: the header's top
    // strip and the margin left of the grid.
    constexpr rgb_color kPinkOnScreen = {255, 128, 128, 255};
    EXPECT_EQ(headless::Pixel(int(onScreen.left) + 150, int(onScreen.top) + 2), kPinkOnScreen);
    EXPECT_EQ(headless::Pixel(int(onScreen.left) + 1, int(onScreen.top) + 100), kPinkOnScreen);
    // The source keeps its own view.
    source->Lock();
    EXPECT_EQ(original->Window(), source);
    source->Unlock();
}

TEST_F(CalendarReplicantTest, FollowingShowsTodaysMonthAndPulses)
{
    // Opening on today's month and year is what makes the view a following one; the test above
    // uses June 1999 and expects the opposite.
    const TodaySnapshot today = getTodaySnapshot();
    OpenSource(today.month, today.year);
    DragToHost();
    CalendarView* view = Rebuilt();
    ASSERT_NE(view, nullptr);
    host->Lock();
    EXPECT_TRUE(view->thisYearMonth);
    EXPECT_EQ(view->month, today.month);
    EXPECT_EQ(view->year, today.year);
    // The pulse rate is in microseconds, so this is one pulse a second.
    EXPECT_EQ(host->PulseRate(), 1000000) << "the host follows the clock";
    host->Unlock();
}

TEST_F(CalendarReplicantTest, TakesTheMonthKeysOnceClicked)
{
    OpenSource(12, 1999);
    DragToHost();
    CalendarView* view = Rebuilt();
    ASSERT_NE(view, nullptr);
    const BPoint grid = WithLock(host, [&] { return view->ConvertToScreen(BPoint(100, 120)); });
    // The click gives the view the focus, which it needs before the key press can reach it.
    headless::Click(int(grid.x), int(grid.y));
    // Two steps over the year's end: the key takes December 1999 to January 2000, and the wheel
    // goes on to February.
    headless::KeyPress(B_PAGE_DOWN);
    ASSERT_TRUE(headless::WaitIdle());
    headless::Wheel(1);
    ASSERT_TRUE(headless::WaitIdle());
    WithLock(host, [&] {
        EXPECT_TRUE(view->IsFocus());
        EXPECT_EQ(view->month, 2);
        EXPECT_EQ(view->year, 2000);
    });
    // The window it came from keeps its own month.
    WithLock(source, [&] {
        CalendarView* original = static_cast<CalendarView*>(source->FindView("CalendarView"));
        // A failure returns from the lambda only, so WithLock still unlocks the window.
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(original->month, 12);
    });
}

TEST_F(CalendarReplicantTest, RemoveReplicantFromItsMenuDeletesIt)
{
    OpenSource(3, 2001);
    DragToHost();
    CalendarView* view = Rebuilt();
    ASSERT_NE(view, nullptr);
    BDragger* dragger = WithLock(host, [&] { return DraggerOf(view); });
    ASSERT_NE(dragger, nullptr);
    // Entry 1 removes the replicant and entry 0 is "About". This test opens the menu with the
    // secondary button, the About test with the primary one.
    ASSERT_TRUE(ChooseFromDraggerMenu(host, dragger, 1, B_SECONDARY_MOUSE_BUTTON));
    ASSERT_TRUE(headless::WaitIdle());
    host->Lock();
    EXPECT_EQ(shelf->CountReplicants(), 0);
    EXPECT_EQ(host->PulseRate(), 0) << "no view left that needs pulses";
    host->Unlock();
    // The removal was saved: nothing left in the store.
    BMessage saved;
    // A second store on the same path reads what was written, not what the shelf holds in memory.
    // Loading must still succeed with the shelf empty.
    ASSERT_EQ(ShelfStore(base + "/state/replicants").Load(&saved), B_OK);
    EXPECT_FALSE(saved.HasMessage("replicant"));
}

TEST_F(CalendarReplicantTest, AboutFromItsMenuShowsTheAboutBoxInTheHost)
{
    OpenSource(3, 2001);
    DragToHost();
    CalendarView* view = Rebuilt();
    ASSERT_NE(view, nullptr);
    // Popups are left out of the count, so the dragger's menu cannot be mistaken for the about
    // box.
    const size_t before = VisibleWindows(false);
    BDragger* dragger = WithLock(host, [&] { return DraggerOf(view); });
    ASSERT_NE(dragger, nullptr);
    // A press without moving opens the menu; its first entry is "About".
    ASSERT_TRUE(ChooseFromDraggerMenu(host, dragger, 0));
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(false) == before + 1; }))
        << "the about box opens";
    headless::KeyPress(B_ENTER);
    ASSERT_TRUE(WaitUntil([&] { return VisibleWindows(false) == before; }));
    ASSERT_TRUE(headless::WaitIdle());
    // Comparing the pointer shows it is the same view, not one rebuilt in its place.
    EXPECT_EQ(Rebuilt(), view) << "the replicant stays";
}

TEST_F(CalendarReplicantTest, UnresolvableArchiveIsRefused)
{
    BMessage archive;
    {
        // The view lives only in this block, so the archive has to stand on its own afterwards.
        CalendarView view(BRect(0, 0, 199, 179), "CalendarView", 6, 1999);
        view.Archive(&archive, true);
    }
    BMessage foreign = archive;
    // No library is registered under this signature, so the lookup fails before there is any code
    // to ask.
    foreign.ReplaceString("add_on", "application/x-vnd.Nobody-Nothing");
    BMessage otherEdition = archive;
    // Only the Japanese edition's own class name is accepted by its code,
    // and this process holds the English code under the English signature.
    otherEdition.RemoveName("class");
    otherEdition.AddString("class", "CalendarViewX");
    host->Lock();
    EXPECT_EQ(shelf->AddReplicant(&foreign), B_NAME_NOT_FOUND);
    EXPECT_NE(shelf->AddReplicant(&otherEdition), B_OK);
    EXPECT_EQ(shelf->CountReplicants(), 0);
    // The unchanged archive comes last: its success shows that the two refusals came from the
    // altered fields and left the shelf usable.
    EXPECT_EQ(shelf->AddReplicant(&archive), B_OK);
    EXPECT_EQ(shelf->CountReplicants(), 1);
    host->Unlock();
}

} // namespace
