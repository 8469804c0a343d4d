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
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using kit::testing::RecordingWindow;

// A field that takes Tab itself, as the year/month dialog's fields do:
// Tab goes to its partner with all of it selected, Shift+Tab does nothing.
class PartnerField : public BTextView
{
public:
    // The text rectangle is in the view's own coordinates and leaves one pixel free on each side:
    // a frame of (1, 1, 48, 18) is 47 wide and 17 high, so the text gets (1, 1, 46, 16).
    // B_NAVIGABLE is left out, so these fields get the focus from a test or from their partner.
    PartnerField(BRect frame, const char* name)
        : BTextView(frame, name, BRect(1, 1, frame.Width() - 1, frame.Height() - 1),
            B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    { }
    // A Tab is used up here in every case while the field has the focus, also with Shift down or
    // no partner set. Passing it on to BTextView would let the ordinary Tab handling run as well.
    // All other keys go to the base class unchanged.
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        // The byte is the same tab with or without Shift, so the modifiers have to be read from
        // the key info.
        key_info info;
        get_key_info(&info);
        if (numBytes == 1 && bytes[0] == B_TAB && IsFocus()) {
            if ((info.modifiers & B_SHIFT_KEY) == 0 && partner != nullptr) {
                partner->MakeFocus(true);
                partner->SelectAll();
            }
            return;
        }
        BTextView::KeyDown(bytes, numBytes);
    }
    // Not owned, and set after construction because the two fields point at each other. While it
    // is null, Tab is swallowed and the focus stays.
    PartnerField* partner = nullptr;
};

// The views live in a window with its own thread, so the helpers below take the window's lock
// around every access. Offsets in these tests count bytes of UTF-8, not characters.
class TextViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Frame edges are inclusive, so this is a window of 260 x 120 pixels.
        window = new RecordingWindow(BRect(300, 300, 559, 419), "Fields");
        auto* back = new BView(window->Bounds(), "back", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        back->SetViewColor(240, 240, 240);
        window->AddChild(back);
        // B_NAVIGABLE on this field and the next is what lets a plain Tab go from one to the
        // other, in the order they are added below.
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
        // The show is served before the focus is set, so each test starts with a visible window
        // and with typed keys going to the first field.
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
    // The text is copied while the lock is held, because the pointer from the view is only good
    // until the text changes.
    std::string Text(BTextView* view)
    {
        window->Lock();
        std::string text = view->Text();
        window->Unlock();
        return text;
    }
    // Equal ends mean a bare caret with nothing selected.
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
        window->Lock();
        float height;
        BPoint p = view->PointAt(offset, &height);
        // PointAt gives the top of the line. Half the line height is added so that a click lands
        // in the middle of the line and not on its edge, where rounding could put it outside.
        p.y += height / 2;
        p = view->ConvertToScreen(p);
        window->Unlock();
        return p;
    }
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
        // Byte offsets: each of the three Japanese characters takes three bytes. In that row the
        // caret goes from 9 to 6, and Backspace removes bytes 3 to 6, leaving the caret at 3. In
        // the shift row the anchor stays at 4 while the caret walks to 2.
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
        // Each row starts from an empty field, so the text and offsets it expects do not depend on
        // the row before.
        SetText(field, "");
        kit::headless::Type(row.typed);
        for (const Key& key : row.keys)
            kit::headless::KeyPress(key.key, key.modifiers);
        // Keys are handled on the window's side after they are sent. Reading the field before the
        // window is idle could miss the last of them.
        kit::headless::WaitIdle();
        EXPECT_EQ(Text(field), row.text);
        EXPECT_EQ(Selection(field), std::make_pair(row.selStart, row.selEnd));
    }
}

TEST_F(TextViewTest, PointerPlacesTheCaretAndSelects)
{
    SetText(field, "hello big world");
    BPoint afterHe = ScreenPointAt(field, 2);
    kit::headless::Click(afterHe.x, afterHe.y);
    kit::headless::WaitIdle();
    EXPECT_EQ(Selection(field), std::make_pair(2, 2));

    // The words start at bytes 0, 6 and 10, and offset 7 is between the b and the i. The double
    // click has to widen from there in both directions to get 6 to 9, without the spaces.
    BPoint inBig = ScreenPointAt(field, 7);
    kit::headless::Click(inBig.x, inBig.y, 1, 2);
    kit::headless::WaitIdle();
    EXPECT_EQ(Selection(field), std::make_pair(6, 9)) << "a double click selects the word";

    // From before the h to after the o, so the selection covers bytes 0 to 5 and leaves out the
    // space.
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
    kit::headless::WaitIdle();
    std::string copied;
    ASSERT_TRUE(kit::GetClipboardText(&copied));
    EXPECT_EQ(copied, "年月");

    // The text is put on the clipboard without any field, so what is pasted below can't come from
    // something a view remembers of its own copy.
    kit::SetClipboardText("1999");
    Focus(second);
    kit::headless::KeyPress('v', B_CONTROL_KEY);
    // The second paste adds to the first, which shows that pasted text is not left selected:
    // otherwise it would be replaced and the field would hold four characters.
    kit::headless::KeyPress('v', B_CONTROL_KEY);
    kit::headless::WaitIdle();
    EXPECT_EQ(Text(second), "19991999");

    window->Lock();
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
    kit::headless::KeyPress(B_TAB);
    kit::headless::WaitIdle();
    EXPECT_EQ(Focused(), second) << "Tab goes to the next navigable view";
    EXPECT_EQ(Text(field), "") << "and types nothing";

    SetText(yy, "2000");
    SetText(mm, "3");
    // The focus is set by hand, since these fields are not in the Tab order.
    Focus(yy);
    kit::headless::KeyPress(B_TAB);
    kit::headless::WaitIdle();
    EXPECT_EQ(Focused(), mm);
    EXPECT_EQ(Selection(mm), std::make_pair(0, 1)) << "the partner's text is selected";
    kit::headless::KeyPress(B_TAB, B_SHIFT_KEY);
    kit::headless::WaitIdle();
    EXPECT_EQ(Focused(), mm) << "Shift+Tab is taken and does nothing";
    kit::headless::KeyPress(B_TAB);
    kit::headless::WaitIdle();
    EXPECT_EQ(Focused(), yy);
    EXPECT_EQ(Selection(yy), std::make_pair(0, 4));
    // The text of yy was selected when the focus came back, so a tab typed into it would have
    // replaced the text.
    EXPECT_EQ(Text(yy), "2000");
}

TEST_F(TextViewTest, TheCaretBlinksOnlyWhileFocused)
{
    // Waits (bounded) for the caret to change from what it is now.
    auto blinks = [&](BTextView* view) {
        // The state at the start is only a reference: the caret may be in its visible or its
        // hidden half, and either change counts as a blink.
        window->Lock();
        bool start = view->IsCaretVisible();
        window->Unlock();
        return WaitUntil(
            [&] {
                // Waits without the lock, so that the window's thread can serve the timer. The
                // lock is taken afterwards, just for the one read.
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
    // The lock is held over the focus change and the checks after it. What they see is the work of
    // MakeFocus itself, since the window's thread can't step in between.
    window->Lock();
    EXPECT_TRUE(field->IsBlinking());
    EXPECT_FALSE(second->IsBlinking()) << "an unfocused field has no timer";
    second->MakeFocus(true);
    EXPECT_FALSE(field->IsBlinking());
    EXPECT_FALSE(field->IsCaretVisible());
    window->Unlock();
}

// A run array of (offset, colour, size) runs, in the plain font's family.
std::unique_ptr<text_run_array, void (*)(text_run_array*)> Runs(
    std::vector<std::tuple<int32, rgb_color, float>> runs)
{
    // Only the offset, colour and size are filled in below. The count and the rest of each font
    // are as AllocRunArray leaves them.
    text_run_array* array = BTextView::AllocRunArray(int32(runs.size()));
    for (size_t i = 0; i < runs.size(); ++i) {
        array->runs[i].offset = std::get<0>(runs[i]);
        array->runs[i].color = std::get<1>(runs[i]);
        array->runs[i].font.SetSize(std::get<2>(runs[i]));
    }
    // The array is one block of variable length, so it goes back through FreeRunArray and not
    // through delete.
    return {array, BTextView::FreeRunArray};
}

constexpr rgb_color kRed = {200, 0, 0, 255};
constexpr rgb_color kBlue = {0, 0, 200, 255};
constexpr rgb_color kGreen = {0, 160, 0, 255};

TEST_F(TextViewTest, StyledRunsFollowTheEdits)
{
    using Styles = std::vector<std::pair<int32, rgb_color>>;
    auto styles = [&] {
        window->Lock();
        Styles got;
        int32 size = 0;
        // The caller owns the array returned. A null array and one with no runs both give an empty
        // list, which is what the row without runs expects.
        if (text_run_array* array = field->RunArray(0, field->TextLength(), &size)) {
            EXPECT_GE(size, int32(sizeof(text_run_array)));
            for (int32 i = 0; i < array->count; ++i)
                got.emplace_back(array->runs[i].offset, array->runs[i].color);
            BTextView::FreeRunArray(array);
        }
        window->Unlock();
        return got;
    };
    // Returns a new function that holds its own copy of the edit, so it can be kept in the table
    // and run later, once the text has been reset.
    auto locked = [&](std::function<void()> edit) {
        return [this, edit] {
            window->Lock();
            edit();
            window->Unlock();
        };
    };
    // Run offsets count from the start of the inserted text or restyled range, not of the whole
    // text: inserted at 6, this run is read back at 6.
    auto green = Runs({{0, kGreen, 12}});
    // For the text "abcd", the run at 10 is past the end and the one at 1 comes after the one at
    // 2, so both are dropped. Red from 0 and green from 2 are left.
    auto hostile = Runs({{0, kRed, 12}, {10, kBlue, 12}, {2, kGreen, 12}, {1, kBlue, 12}});
    struct Row
    {
        const char* name;
        std::function<void()> edit;
        const char* text;
        Styles styles;
    };
    const Row rows[] = {
        {"as set", [] {}, "abcdef", {{0, kRed}, {3, kBlue}}},
        {"inserted at a boundary: the style before", locked([&] {
             field->Select(3, 3);
             field->Insert("x");
         }),
            "abcxdef", {{0, kRed}, {4, kBlue}}},
        {"typed at the end: the last style",
            [&] {
                // Only the selection is made under the lock. Typing and waiting need the window's
                // thread to run, so this row can't be wrapped as a whole.
                locked([&] { field->Select(6, 6); })();
                kit::headless::Type("z");
                kit::headless::WaitIdle();
            },
            "abcdefz", {{0, kRed}, {3, kBlue}}},
        {"inserted at the start: the first style", locked([&] { field->Insert(0, "x", 1); }),
            "xabcdef", {{0, kRed}, {4, kBlue}}},
        {"deleted across the boundary", locked([&] { field->Delete(2, 4); }), "abef",
            {{0, kRed}, {2, kBlue}}},
        {"deleted a whole run", locked([&] { field->Delete(3, 6); }), "abc", {{0, kRed}}},
        {"replaced across the boundary", locked([&] {
             field->Select(1, 5);
             field->Insert("xy");
         }),
            "axyf", {{0, kRed}, {3, kBlue}}},
        {"inserted with runs", locked([&] { field->Insert(6, "gh", 2, green.get()); }), "abcdefgh",
            {{0, kRed}, {3, kBlue}, {6, kGreen}}},
        {"a middle range restyled", locked([&] { field->SetRunArray(1, 2, green.get()); }),
            "abcdef", {{0, kRed}, {1, kGreen}, {2, kRed}, {3, kBlue}}},
        {"runs out of order and out of range",
            locked([&] { field->SetText("abcd", hostile.get()); }), "abcd",
            {{0, kRed}, {2, kGreen}}},
        {"set again without runs", locked([&] { field->SetText("plain"); }), "plain", {}},
    };
    auto base = Runs({{0, kRed, 12}, {3, kBlue, 12}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->Lock();
        // Every row starts with "abc" in red and "def" in blue. Replacing bytes 1 to 5 by "xy",
        // for example, takes the red in force at 1, so red covers "axy" and blue starts at 3.
        field->SetText("abcdef", base.get());
        window->Unlock();
        row.edit();
        EXPECT_EQ(Text(field), row.text);
        EXPECT_EQ(styles(), row.styles);
    }
}

TEST_F(TextViewTest, StyledRunsAreMeasuredAndDrawnInTheirFonts)
{
    auto runs = Runs({{0, kRed, 12}, {4, kBlue, 20}});
    window->Lock();
    // Measured before the text is set, while the field still has only its plain font to go by.
    const float plainHeight = field->LineHeight();
    field->SetText("HHHHHHHH", runs.get());
    BFont small, large;
    small.SetSize(12);
    large.SetSize(20);
    const float smallWidth = small.StringWidth("HHHH");
    const float largeWidth = large.StringWidth("HHHH");
    EXPECT_GT(field->LineHeight(), plainHeight) << "the line is as tall as its tallest run";
    EXPECT_FLOAT_EQ(field->PointAt(4).x - field->PointAt(0).x, smallWidth);
    EXPECT_FLOAT_EQ(field->PointAt(8).x - field->PointAt(4).x, largeWidth);
    const BPoint origin = field->ConvertToScreen(field->PointAt(0));
    const float height = field->LineHeight();
    window->Unlock();
    kit::headless::WaitIdle();
    // Which colour each column of the line shows, by the text's pixels.
    auto inks = [&](float from, float to) {
        int red = 0, blue = 0;
        for (int x = int(origin.x + from); x < int(origin.x + to); ++x)
            for (int y = int(origin.y); y < int(origin.y + height); ++y) {
                rgb_color c = kit::headless::Pixel(x, y);
                // The limits let solid text pixels through and leave out most blended edges.
                // Halfway between kRed and white is about (227, 127, 127), which counts as neither
                // red nor blue.
                red += c.red > 120 && c.blue < 80 && c.green < 80;
                blue += c.blue > 120 && c.red < 80 && c.green < 80;
            }
        return std::make_pair(red, blue);
    };
    auto [redLeft, blueLeft] = inks(0, smallWidth);
    // Starts at the column where the left range stopped, so no column is counted on both sides.
    auto [redRight, blueRight] = inks(smallWidth, smallWidth + largeWidth);
    EXPECT_GT(redLeft, 0);
    EXPECT_EQ(blueLeft, 0);
    EXPECT_GT(blueRight, 0);
    EXPECT_EQ(redRight, 0);
}

} // namespace
