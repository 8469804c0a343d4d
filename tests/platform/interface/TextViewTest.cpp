// Text fields through the headless screen: typing (Japanese too), the
// caret under the pointer, word selection, the clipboard, Tab, the blink.
#include "interface/TextView.h"

#include "ControlsTesting.h"
#include "Waiting.h"
#include "app/KeyInfo.h"
#include "interface/Box.h"
#include "interface/Clipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using kit::testing::RecordingWindow;

// A field that takes Tab itself, as the year/month dialog's fields do:
// Tab goes to its partner with all of it selected, Shift+Tab does nothing.
class PartnerField : public BTextView
{
public:
    // The text rectangle is in the view's own coordinates, one pixel in from each edge: a frame
    // from 1 to 48 is 47 wide, so the text runs from 1 to 46. Without B_NAVIGABLE, the fixture's
    // Tab from an ordinary field is not meant to land here.
    PartnerField(BRect frame, const char* name)
        : BTextView(frame, name, BRect(1, 1, frame.Width() - 1, frame.Height() - 1),
            B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    { }
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        // KeyDown receives only the bytes, so the Shift state has to be asked for separately.
        key_info info;
        get_key_info(&info);
        if (numBytes == 1 && bytes[0] == B_TAB && IsFocus()) {
            if ((info.modifiers & B_SHIFT_KEY) == 0 && partner != nullptr) {
                partner->MakeFocus(true);
                partner->SelectAll();
            }
            // Returns for Shift+Tab and for a missing partner too, so the base class never sees a
            // Tab while this field has the focus.
            return;
        }
        BTextView::KeyDown(bytes, numBytes);
    }
    // Not owned, and may be null. The fixture links two fields to each other, so it is set after
    // both exist.
    PartnerField* partner = nullptr;
};

// Builds a new window with four fields for each test. Once the window is shown its own thread uses
// the views too, so the helpers hold the window's lock around each view call and release it before
// returning.
class TextViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The whole view tree is put together before Show, while no other thread is using the
        // window, so no lock is needed here.
        window = new RecordingWindow(BRect(300, 300, 559, 419), "Fields");
        auto* back = new BView(window->Bounds(), "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        back->SetViewColor(240, 240, 240);
        window->AddChild(back);
        field = new BTextView(BRect(10, 10, 200, 30), "field", BRect(2, 2, 188, 18),
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
        second = new BTextView(BRect(10, 40, 200, 60), "second", BRect(2, 2, 188, 18),
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
        auto* yyBox = new BBox(BRect(10, 70, 60, 90), "bbox");
        auto* mmBox = new BBox(BRect(100, 70, 125, 90), "bbox");
        yy = new PartnerField(BRect(1, 1, 48, 18), "yyview");
        mm = new PartnerField(BRect(1, 1, 23, 18), "mmview");
        yy->partner = mm;
        mm->partner = yy;
        yyBox->AddChild(yy);
        mmBox->AddChild(mm);
        back->AddChild(field);
        back->AddChild(second);
        back->AddChild(yyBox);
        back->AddChild(mmBox);
        window->Show();
        // Lets the window finish appearing before the focus is set, so that keys sent by a test go
        // to `field`.
        kit::headless::WaitIdle();
        Focus(field);
    }
    void TearDown() override { window->Close(); }

    void Focus(BTextView* view)
    {
        window->Lock();
        view->MakeFocus(true);
        window->Unlock();
    }
    // The copy is made while the lock is held, because the pointer from Text() refers to the
    // view's own storage, which a later edit may change.
    std::string Text(BTextView* view)
    {
        window->Lock();
        std::string text = view->Text();
        window->Unlock();
        return text;
    }
    std::pair<int32, int32> Selection(BTextView* view)
    {
        window->Lock();
        int32 a, b;
        view->GetSelection(&a, &b);
        window->Unlock();
        return {a, b};
    }
    void SetText(BTextView* view, const char* text)
    {
        window->Lock();
        view->SetText(text);
        window->Unlock();
    }
    // The caret's place after `offset`, in screen coordinates.
    BPoint ScreenPointAt(BTextView* view, int32 offset)
    {
        // PointAt gives the top of the line, so half the line height is added to land in its
        // middle and not on its edge. The result is converted because the simulated pointer works
        // in screen coordinates.
        window->Lock();
        float height;
        BPoint p = view->PointAt(offset, &height);
        p.y += height / 2;
        p = view->ConvertToScreen(p);
        window->Unlock();
        return p;
    }
    // The pointer outlives the lock, so the tests only compare it and do not call through it.
    BView* Focused()
    {
        window->Lock();
        BView* focus = window->CurrentFocus();
        window->Unlock();
        return focus;
    }

    RecordingWindow* window = nullptr;
    BTextView* field = nullptr;
    BTextView* second = nullptr;
    PartnerField* yy = nullptr;
    PartnerField* mm = nullptr;
};

// Sends keys the whole way through the headless input path. "abcd" with Backspace, Home and Delete
// becomes "abc", then "bc" with the caret at 0.
TEST_F(TextViewTest, TypingAndKeys)
{
    struct Key
    {
        uint32 key;
        uint32 modifiers;
    };
    struct Row
    {
        const char* name;
        const char* typed;
        std::vector<Key> keys;
        const char* text;
        int32 selStart, selEnd;
    };
    const Row rows[] = {
        {"plain typing", "2000", {}, "2000", 4, 4},
        {"backspace and delete", "abcd", {{B_BACKSPACE, 0}, {B_HOME, 0}, {B_DELETE, 0}}, "bc", 0,
            0},
        {"shift selection", "abcd", {{B_LEFT_ARROW, B_SHIFT_KEY}, {B_LEFT_ARROW, B_SHIFT_KEY}},
            "abcd", 2, 4},
        {"end after home", "abc", {{B_HOME, 0}, {B_END, 0}}, "abc", 3, 3},
        {"japanese", "日本語", {{B_LEFT_ARROW, 0}, {B_BACKSPACE, 0}}, "日語", 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one field, so the text left by the previous row has to go first.
        SetText(field, "");
        kit::headless::Type(row.typed);
        for (const Key& key : row.keys)
            kit::headless::KeyPress(key.key, key.modifiers);
        // Input is handled on another thread; reading before it is idle could see the text halfway
        // through the keys.
        kit::headless::WaitIdle();
        EXPECT_EQ(Text(field), row.text);
        EXPECT_EQ(Selection(field), std::make_pair(row.selStart, row.selEnd));
    }
}

TEST_F(TextViewTest, PointerPlacesTheCaretAndSelects)
{
    SetText(field, "hello big world");
    // Offset 2 is the gap after "he", so clicking exactly there must give back the same offset.
    BPoint afterHe = ScreenPointAt(field, 2);
    kit::headless::Click(afterHe.x, afterHe.y);
    kit::headless::WaitIdle();
    EXPECT_EQ(Selection(field), std::make_pair(2, 2));

    // Offset 7 is after the "b" of "big", inside the word that covers 6 to 9, so the selection
    // must grow in both directions.
    BPoint inBig = ScreenPointAt(field, 7);
    kit::headless::Click(inBig.x, inBig.y, 1, 2);
    kit::headless::WaitIdle();
    EXPECT_EQ(Selection(field), std::make_pair(6, 9)) << "a double click selects the word";

    // Both points are worked out before the drag starts, with the lock already released, so the
    // window is free to handle the pointer events.
    BPoint from = ScreenPointAt(field, 0), to = ScreenPointAt(field, 5);
    kit::headless::Drag(from.x, from.y, to.x, to.y);
    kit::headless::WaitIdle();
    EXPECT_EQ(Selection(field), std::make_pair(0, 5)) << "a drag selects what it crosses";
}

TEST_F(TextViewTest, ClipboardGoesThroughTheSystem)
{
    SetText(field, "年月");
    window->Lock();
    field->SelectAll();
    window->Unlock();
    kit::headless::KeyPress('c', B_CONTROL_KEY);
    // The copy happens when the window handles the key, so the clipboard is read only after
    // waiting.
    kit::headless::WaitIdle();
    std::string copied;
    ASSERT_TRUE(kit::GetClipboardText(&copied));
    EXPECT_EQ(copied, "年月");

    // Setting the text from outside any field shows that paste reads the system clipboard. Each
    // paste leaves the caret after its text, so two give "19991999".
    kit::SetClipboardText("1999");
    Focus(second);
    kit::headless::KeyPress('v', B_CONTROL_KEY);
    kit::headless::KeyPress('v', B_CONTROL_KEY);
    kit::headless::WaitIdle();
    EXPECT_EQ(Text(second), "19991999");

    window->Lock();
    // Selects the first of the two pasted copies, so the cut must leave exactly one.
    second->Select(0, 4);
    window->Unlock();
    kit::headless::KeyPress('x', B_CONTROL_KEY);
    kit::headless::WaitIdle();
    EXPECT_EQ(Text(second), "1999");
    ASSERT_TRUE(kit::GetClipboardText(&copied));
    EXPECT_EQ(copied, "1999");
}

TEST_F(TextViewTest, TabMovesTheFocusUnlessTheFieldTakesIt)
{
    // SetUp gave the focus to `field`, so this Tab starts there.
    kit::headless::KeyPress(B_TAB);
    kit::headless::WaitIdle();
    EXPECT_EQ(Focused(), second) << "Tab goes to the next navigable view";
    EXPECT_EQ(Text(field), "") << "and types nothing";

    SetText(yy, "2000");
    SetText(mm, "3");
    // Tab is tried from an ordinary field above; here the focus is placed directly, to start
    // within the linked pair.
    Focus(yy);
    kit::headless::KeyPress(B_TAB);
    kit::headless::WaitIdle();
    EXPECT_EQ(Focused(), mm);
    EXPECT_EQ(Selection(mm), std::make_pair(0, 1)) << "the partner's text is selected";
    // The base class must not get this key, or the focus could move away from mm.
    kit::headless::KeyPress(B_TAB, B_SHIFT_KEY);
    kit::headless::WaitIdle();
    EXPECT_EQ(Focused(), mm) << "Shift+Tab is taken and does nothing";
    kit::headless::KeyPress(B_TAB);
    kit::headless::WaitIdle();
    EXPECT_EQ(Focused(), yy);
    // The way back selects everything as well: "2000" gives 0 to 4.
    EXPECT_EQ(Selection(yy), std::make_pair(0, 4));
    EXPECT_EQ(Text(yy), "2000");
}

TEST_F(TextViewTest, TheCaretBlinksOnlyWhileFocused)
{
    // Waits (bounded) for the caret to change from what it is now.
    auto blinks = [&](BTextView* view) {
        // The caret may be shown or hidden at this moment, so the starting state is recorded and a
        // change either way counts as a blink.
        window->Lock();
        bool start = view->IsCaretVisible();
        window->Unlock();
        return WaitUntil(
            [&] {
                // Waits without holding the lock, since the window's thread needs it to run the
                // blink; the lock is taken only for the reading itself.
                kit::headless::WaitIdle();
                return WithLock(window, [&] { return view->IsCaretVisible(); }) != start;
            },
            std::chrono::seconds(3));
    };
    window->Lock();
    window->Activate(true);
    window->Unlock();
    kit::headless::WaitIdle();
    EXPECT_TRUE(blinks(field));
    // The lock stays held through all the checks, so no blink can come between the focus change
    // and the reading: losing the focus must itself stop the timer and hide the caret. EXPECT lets
    // a failed check run on to the Unlock, where ASSERT would return with the lock still held.
    window->Lock();
    EXPECT_TRUE(field->IsBlinking());
    EXPECT_FALSE(second->IsBlinking()) << "an unfocused field has no timer";
    second->MakeFocus(true);
    EXPECT_FALSE(field->IsBlinking());
    EXPECT_FALSE(field->IsCaretVisible());
    window->Unlock();
}

} // namespace
