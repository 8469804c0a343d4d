// Replicants within one process, headless: a dragger drag from one window
// onto a shelf in another, the replicant's own dragger (move, move to
// another shelf, menu), refusals, saving and restoring a shelf, pulses.
#include "app/AppDefs.h"
#include "app/Archivable.h"
#include "app/Message.h"
#include "interface/Dragger.h"
#include "interface/Headless.h"
#include "interface/ReplicantMenu.h"
#include "interface/Shelf.h"
#include "interface/View.h"
#include "interface/Window.h"

#include "DraggerTesting.h"
#include "TempEnv.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Live Swatch objects: both constructors add one and the destructor takes one away. It is not
// reset between tests, so each test that checks it notes the value first and compares the
// difference. Temporaries count too while they exist.
std::atomic<int> swatchesAlive{0};
// Set back to 0 before each test, and again inside the menu loop so that every way of opening the
// menu is counted on its own.
std::atomic<int> aboutRequests{0};

constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kRed = {255, 0, 0, 255};

} // namespace

// A view that archives its colour; found by the kit in this executable's
// exported symbols (the test is linked with ENABLE_EXPORTS).
class Swatch : public BView
{
public:
    Swatch(BRect frame, rgb_color color, uint32 flags = B_WILL_DRAW)
        : BView(frame, "swatch", B_FOLLOW_NONE, flags)
        , color(color)
    {
        SetViewColor(color);
        swatchesAlive++;
    }
    // The rebuilding side of Archive(): it must read the same "color" field in the same 0xRRGGBB
    // packing. The base constructor restores what BView saved, such as frame and flags.
    explicit Swatch(BMessage* archive)
        : BView(archive)
    {
        // Stays 0 if the archive has no colour, which gives a black swatch instead of an undefined
        // one.
        int32 packed = 0;
        archive->FindInt32("color", &packed);
        // Each cast keeps the low eight bits after the shift. Red is stored as 0xFF0000: shifted
        // by 16 it gives 255, by 8 it gives 0xFF00, cut to 0. Alpha is not stored, so it is always
        // 255 here.
        color = {uint8(packed >> 16), uint8(packed >> 8), uint8(packed), 255};
        SetViewColor(color);
        swatchesAlive++;
    }
    ~Swatch() override { swatchesAlive--; }
    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep) const override
    {
        // The base class writes the class name and the view's own state. Without the class name
        // the shelf refuses the archive, as the refusal test shows by removing it.
        BView::Archive(archive, deep);
        archive->AddInt32("color", (color.red << 16) | (color.green << 8) | color.blue);
        return B_OK;
    }
    void MessageReceived(BMessage* message) override
    {
        // An about request is counted and goes no further; everything else must reach BView to
        // keep its normal handling.
        if (message->what == B_ABOUT_REQUESTED)
            aboutRequests++;
        else
            BView::MessageReceived(message);
    }

    rgb_color color;
};

// Rebuilds, but is no view; refuses an archive that asks it to.
class Gadget : public BArchivable
{
public:
    static BArchivable* Instantiate(BMessage* archive);
};

// Out of line, so that the symbols exist for the kit to find.
BArchivable* Swatch::Instantiate(BMessage* archive)
{
    // Checks that the archive names this class before anything is built from it; a null result
    // tells the caller that no object was made.
    if (!validate_instantiation(archive, "Swatch"))
        return nullptr;
    return new Swatch(archive);
}

BArchivable* Gadget::Instantiate(BMessage* archive)
{
    // FindBool leaves this untouched when the field is absent, so only an archive that carries
    // "refuse" as true is turned down.
    bool refuse = false;
    archive->FindBool("refuse", &refuse);
    return validate_instantiation(archive, "Gadget") && !refuse ? new Gadget : nullptr;
}

namespace {

namespace headless = kit::headless;

// A window holding a container with a shelf over the whole window.
struct ShelfWindow
{
    // The view tree and the shelf are built under the window's lock and before Show(), so the
    // window first appears complete. The white background is what the pixel checks expect where no
    // replicant lies.
    explicit ShelfWindow(BRect frame, const char* title = "Shelf")
    {
        window = new BWindow(frame, title, B_TITLED_WINDOW, 0);
        window->Lock();
        container = new BView(window->Bounds(), "container", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        container->SetViewColor(kWhite);
        window->AddChild(container);
        shelf = new BShelf(container);
        window->Unlock();
        window->Show();
    }
    // The shelf goes first, while its container still exists, since Quit() destroys the window
    // with its views. Quit() is called with the lock held and ends the window, so no Unlock()
    // follows.
    ~ShelfWindow()
    {
        window->Lock();
        delete shelf;
        window->Quit();
    }
    int32 Count()
    {
        window->Lock();
        int32 n = shelf->CountReplicants();
        window->Unlock();
        return n;
    }
    // The lock covers only the lookup. A caller that goes on to use the view while the window runs
    // should lock the window again, as the drag test does.
    BView* At(int32 i)
    {
        window->Lock();
        BView* v = shelf->ReplicantAt(i);
        window->Unlock();
        return v;
    }
    // The result of ReplicantAt() is used without a null check, so i must name an existing
    // replicant; tests make sure of the count or of a successful add first.
    BRect ScreenFrame(int32 i)
    {
        window->Lock();
        BRect r = shelf->ReplicantAt(i)->ConvertToScreen(shelf->ReplicantAt(i)->Bounds());
        window->Unlock();
        return r;
    }

    BWindow* window;
    BView* container;
    BShelf* shelf;
};

class ReplicantTest : public ::testing::Test
{
protected:
    void SetUp() override { aboutRequests = 0; }
    // Runs after the test body's locals are destroyed, so the work left by closing windows is
    // finished before the next test starts.
    void TearDown() override { ASSERT_TRUE(headless::WaitIdle()); }

    // A source window at (40, 40) with a 120 x 80 red swatch and its dragger.
    void OpenSource()
    {
        // BRect includes both edges: 40 to 199 by 40 to 159 is 160 x 120, which leaves a margin to
        // the right of the swatch and below it.
        source = new BWindow(BRect(40, 40, 199, 159), "Source", B_TITLED_WINDOW, 0);
        source->Lock();
        swatch = new Swatch(BRect(0, 0, 119, 79), kRed);
        source->AddChild(swatch);
        const BRect b = swatch->Bounds();
        // An 8 x 8 square in the bottom-left corner: with bounds (0, 0, 119, 79) it is (0, 72, 7,
        // 79). The dragger is a child of the view it drags, so its frame is in the swatch's
        // coordinates.
        dragger = new BDragger(BRect(b.left, b.bottom - 7, b.left + 7, b.bottom), swatch,
            B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
        swatch->AddChild(dragger);
        source->Unlock();
        source->Show();
        ASSERT_TRUE(headless::WaitIdle());
    }
    // Destroys the window with the swatch and dragger in it, so the three fixture pointers are
    // stale afterwards. Call it once per OpenSource().
    void CloseSource()
    {
        source->Lock();
        source->Quit();
    }

    TempEnv env;
    BWindow* source = nullptr;
    Swatch* swatch = nullptr;
    BDragger* dragger = nullptr;
};

TEST_F(ReplicantTest, HandleIsDrawnAndFollowsItsCorner)
{
    OpenSource();
    // On screen the handle covers x 40 to 47 and y 112 to 119. The point (43, 116) is inside it;
    // (50, 116) is beside it but still on the swatch.
    EXPECT_NE(headless::Pixel(40 + 3, 40 + 76), kRed) << "the handle covers the corner";
    EXPECT_EQ(headless::Pixel(40 + 10, 40 + 76), kRed);
    source->Lock();
    // The swatch must grow with the window; otherwise its bottom edge would stay put and the
    // dragger would have nothing to follow.
    swatch->SetResizingMode(B_FOLLOW_ALL_SIDES);
    source->Unlock();
    headless::Resize(source, 200, 150);
    ASSERT_TRUE(headless::WaitIdle());
    source->Lock();
    const BRect frame = dragger->Frame();
    const BRect bounds = swatch->Bounds();
    source->Unlock();
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.bottom, bounds.bottom) << "kept in the bottom-left corner";
    CloseSource();
}

TEST_F(ReplicantTest, DragOntoShelfInAnotherWindowCopiesTheView)
{
    ShelfWindow host(BRect(400, 100, 699, 399));
    OpenSource();
    const BPoint from = Handle(BRect(40, 40, 159, 119));
    headless::Drag(int(from.x), int(from.y), 500, 300);
    ASSERT_TRUE(headless::WaitIdle());

    ASSERT_EQ(host.Count(), 1);
    // The view lands where its outline was: the handle under the pointer.
    const BRect landed = host.ScreenFrame(0);
    // The pointer holds the swatch 3 right of its left edge and 76 below its top. Dropped at (500,
    // 300), the left top is (497, 224), and the 120 x 80 size gives (616, 303).
    EXPECT_EQ(landed, BRect(497, 224, 616, 303));
    EXPECT_EQ(headless::Pixel(560, 260), kRed);
    auto* copy = dynamic_cast<Swatch*>(host.At(0));
    ASSERT_NE(copy, nullptr);
    host.window->Lock();
    BDragger* own = DraggerOf(copy);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->InShelf());
    EXPECT_EQ(own->Target(), copy);
    EXPECT_EQ(copy->Window(), host.window);
    host.window->Unlock();
    // The source keeps its view.
    source->Lock();
    EXPECT_EQ(swatch->Window(), source);
    source->Unlock();
    EXPECT_EQ(headless::Pixel(100, 80), kRed);
    CloseSource();
}

TEST_F(ReplicantTest, ReleaseAwayFromAnyShelfCancels)
{
    ShelfWindow host(BRect(400, 100, 699, 399));
    OpenSource();
    const BPoint from = Handle(BRect(40, 40, 159, 119));
    // The bare desktop, the source window itself, and a move of one pixel each way. The last of
    // these ends the loop, so a popup left by it would be caught by the check that follows.
    const BPoint targets[] = {{900, 700}, {100, 80}, {from.x + 1, from.y + 1}};
    for (BPoint to : targets) {
        SCOPED_TRACE(to.x);
        headless::Drag(int(from.x), int(from.y), int(to.x), int(to.y));
        ASSERT_TRUE(headless::WaitIdle());
        EXPECT_EQ(host.Count(), 0);
    }
    // No outline left on the screen.
    for (const auto& w : headless::Windows())
        EXPECT_FALSE(w.popup && !w.hidden) << w.title;
    CloseSource();
}

TEST_F(ReplicantTest, ReplicantMovesWithinItsShelfAndToAnother)
{
    ShelfWindow host(BRect(400, 100, 699, 399));
    ShelfWindow other(BRect(720, 100, 1019, 399), "Other");
    OpenSource();
    const BPoint from = Handle(BRect(40, 40, 159, 119));
    headless::Drag(int(from.x), int(from.y), 500, 300);
    ASSERT_TRUE(headless::WaitIdle());
    ASSERT_EQ(host.Count(), 1);
    // The source goes away before the moves, so the replicant has to work without the view it was
    // copied from.
    CloseSource();

    BView* replicant = host.At(0);
    BPoint handle = Handle(host.ScreenFrame(0));
    headless::Drag(int(handle.x), int(handle.y), int(handle.x) - 60, int(handle.y) + 40);
    ASSERT_TRUE(headless::WaitIdle());
    ASSERT_EQ(host.Count(), 1);
    EXPECT_EQ(host.At(0), replicant) << "moved, not rebuilt";
    // The earlier drop left it at (497, 224); moving by (-60, +40) gives (437, 264).
    EXPECT_EQ(host.ScreenFrame(0).LeftTop(), BPoint(437, 264));

    // The handle moved with the replicant, so its position has to be worked out again before the
    // next drag.
    handle = Handle(host.ScreenFrame(0));
    headless::Drag(int(handle.x), int(handle.y), 800, 300);
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(host.Count(), 0);
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(headless::Pixel(850, 250), kRed);
}

TEST_F(ReplicantTest, MenuAboutAndRemove)
{
    ShelfWindow host(BRect(400, 100, 699, 399));
    BMessage archive;
    {
        // The original lives only in this block, so it is gone before the live count is taken. It
        // has no dragger of its own, yet the test goes on to use one on the replicant.
        Swatch original(BRect(20, 20, 139, 99), kRed);
        original.Archive(&archive, true);
    }
    host.window->Lock();
    ASSERT_EQ(host.shelf->AddReplicant(&archive), B_OK);
    host.window->Unlock();
    ASSERT_TRUE(headless::WaitIdle());
    const int alive = swatchesAlive;
    BDragger* own = DraggerOf(host.At(0));
    const BPoint handle = Handle(host.ScreenFrame(0));

    struct Case
    {
        const char* how;
        uint32 buttons;
    } opens[] = {{"press without moving", B_PRIMARY_MOUSE_BUTTON},
        {"right click", B_SECONDARY_MOUSE_BUTTON}};
    for (const Case& c : opens) {
        SCOPED_TRACE(c.how);
        aboutRequests = 0;
        ASSERT_TRUE(ChooseFromDraggerMenu(host.window, own, 0, c.buttons));
        ASSERT_TRUE(headless::WaitIdle());
        EXPECT_EQ(aboutRequests, 1);
        host.window->Lock();
        EXPECT_EQ(own->Menu(), nullptr);
        host.window->Unlock();
    }

    // Escape, or a click on the desktop, closes the menu without choosing;
    // it holds the pointer while open.
    const std::function<void()> closers[]
        = {[] { headless::KeyPress(B_ESCAPE); }, [] { headless::Click(1010, 750); }};
    for (const auto& close : closers) {
        headless::Click(int(handle.x), int(handle.y));
        ASSERT_TRUE(headless::WaitIdle());
        // Proves that the menu really opened; without it, the checks after close() would also pass
        // if the click had done nothing.
        EXPECT_EQ(headless::PointerGrabber(), host.window);
        close();
        ASSERT_TRUE(headless::WaitIdle());
        EXPECT_EQ(host.Count(), 1);
        EXPECT_EQ(headless::PointerGrabber(), nullptr);
        host.window->Lock();
        EXPECT_EQ(own->Menu(), nullptr);
        host.window->Unlock();
    }

    // Removing comes last because it deletes the replicant, after which the dragger pointer must
    // not be used.
    ASSERT_TRUE(ChooseFromDraggerMenu(host.window, own, 1));
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(host.Count(), 0);
    EXPECT_EQ(swatchesAlive, alive - 1) << "the removed replicant is deleted";
    // With no position given, the replicant took its archived frame, (420, 120) to (539, 199) on
    // screen. This point lay inside it and must show the container again.
    EXPECT_EQ(headless::Pixel(480, 160), kWhite);
}

TEST_F(ReplicantTest, RefusesWhatCannotBeRebuilt)
{
    ShelfWindow host(BRect(400, 100, 699, 399));
    BMessage good;
    Swatch(BRect(0, 0, 9, 9), kRed).Archive(&good, true);

    // Each archive is a copy of a good one with a single thing wrong, so the status can be put
    // down to that change.
    BMessage noClass = good;
    noClass.RemoveName("class");
    BMessage unknownClass = good;
    // The old name must go first: AddString() on an existing field would add a second value and
    // leave the first in place.
    unknownClass.RemoveName("class");
    unknownClass.AddString("class", "NoSuchView");
    BMessage unknownSignature = good;
    unknownSignature.AddString("add_on", "application/x-vnd.nobody-nothing");
    BMessage badSignature = good;
    badSignature.AddString("add_on", "../../etc/passwd");
    BMessage numberSignature = good;
    numberSignature.AddInt32("add_on", 7);
    BMessage notAView;
    // Gadget can be rebuilt, so this gets as far as the check of the object's type. With "refuse"
    // set, Instantiate() returns null and the status is a different one.
    notAView.AddString("class", "Gadget");
    BMessage refused = notAView;
    refused.AddBool("refuse", true);

    struct Case
    {
        const char* what;
        BMessage* archive;
        status_t status;
    } cases[] = {
        {"no class", &noClass, B_BAD_VALUE},
        {"unknown class", &unknownClass, B_NAME_NOT_FOUND},
        {"unknown signature", &unknownSignature, B_NAME_NOT_FOUND},
        {"invalid signature", &badSignature, B_NAME_NOT_FOUND},
        {"signature not a string", &numberSignature, B_BAD_VALUE},
        {"not a view", &notAView, B_BAD_TYPE},
        {"the class refuses it", &refused, B_BAD_VALUE},
        {"null archive", nullptr, B_BAD_VALUE},
    };
    const int alive = swatchesAlive;
    host.window->Lock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host.shelf->AddReplicant(c.archive), c.status);
        EXPECT_EQ(host.shelf->CountReplicants(), 0);
    }
    EXPECT_EQ(host.shelf->AddReplicant(&good), B_OK) << "the shelf still works";
    host.window->Unlock();
    // Only the good archive may add a live swatch; a refused one that had left an object behind
    // would raise the count further.
    EXPECT_EQ(swatchesAlive, alive + 1);
}

TEST_F(ReplicantTest, ArchivesAndRestoresItsReplicants)
{
    // Declared outside the block so that it outlives the first window; the second shelf has
    // nothing but this message to rebuild from.
    BMessage saved;
    {
        ShelfWindow host(BRect(400, 100, 699, 399));
        host.window->Lock();
        const rgb_color colors[] = {kRed, {0, 0, 255, 255}};
        for (int i = 0; i < 2; ++i) {
            BMessage archive;
            Swatch(BRect(0, 0, 59, 39), colors[i]).Archive(&archive, true);
            // Gives (10, 20) and (110, 70) in the container. With the window at (400, 100) these
            // become the screen corners (410, 120) and (510, 170) expected after restoring,
            // although both swatches were archived at (0, 0).
            BPoint where(10 + 100 * i, 20 + 50 * i);
            ASSERT_EQ(host.shelf->AddReplicant(&archive, &where), B_OK);
        }
        EXPECT_EQ(host.shelf->ArchiveReplicants(&saved), B_OK);
        host.window->Unlock();
    }
    ASSERT_TRUE(headless::WaitIdle());
    const int alive = swatchesAlive;

    ShelfWindow again(BRect(400, 100, 699, 399));
    again.window->Lock();
    EXPECT_EQ(again.shelf->RestoreReplicants(saved), 2);
    again.window->Unlock();
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.ScreenFrame(0), BRect(410, 120, 469, 159));
    EXPECT_EQ(again.ScreenFrame(1), BRect(510, 170, 569, 209));
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(headless::Pixel(520, 180), (rgb_color{0, 0, 255, 255}));
    EXPECT_EQ(swatchesAlive, alive + 2);
}

TEST_F(ReplicantTest, ClosingTheShelfWindowDeletesItsReplicants)
{
    const int alive = swatchesAlive;
    // Built by hand because ShelfWindow deletes its shelf before the window, and this test needs
    // the opposite order.
    auto* window = new BWindow(BRect(400, 100, 699, 399), "Host", B_TITLED_WINDOW, 0);
    window->Lock();
    auto* container = new BView(window->Bounds(), "container", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    window->AddChild(container);
    auto* shelf = new BShelf(container);
    BMessage archive;
    Swatch(BRect(0, 0, 59, 39), kRed).Archive(&archive, true);
    ASSERT_EQ(shelf->AddReplicant(&archive), B_OK);
    window->Unlock();
    window->Show();
    ASSERT_TRUE(headless::WaitIdle());
    EXPECT_EQ(swatchesAlive, alive + 1);
    window->Lock();
    window->Quit(); // the shelf object outlives its window
    // Checked without waiting: the replicant has to be gone by the time Quit() returns.
    EXPECT_EQ(swatchesAlive, alive);
    delete shelf;
}

TEST_F(ReplicantTest, HostPulsesWhileItHoldsAViewThatNeedsThem)
{
    ShelfWindow host(BRect(400, 100, 699, 399));
    BMessage ticking, still;
    // The pulse flag travels in the archive, so the host can only learn of it from the rebuilt
    // view.
    Swatch(BRect(0, 0, 59, 39), kRed, B_WILL_DRAW | B_PULSE_NEEDED).Archive(&ticking, true);
    Swatch(BRect(0, 0, 59, 39), kRed).Archive(&still, true);
    host.window->Lock();
    EXPECT_EQ(host.window->PulseRate(), 0);
    ASSERT_EQ(host.shelf->AddReplicant(&still), B_OK);
    EXPECT_EQ(host.window->PulseRate(), 0);
    ASSERT_EQ(host.shelf->AddReplicant(&ticking), B_OK);
    // The rate is in microseconds, so this is one pulse a second.
    EXPECT_EQ(host.window->PulseRate(), 1000000);
    // Index 1 is the ticking view, added second. The still one remains, so the rate must drop to 0
    // although the shelf is not empty.
    ASSERT_EQ(host.shelf->DeleteReplicant(1), B_OK);
    EXPECT_EQ(host.window->PulseRate(), 0);
    host.window->Unlock();
}

} // namespace
