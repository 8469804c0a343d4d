/*
 * Puts a text editing model on screen: input handlers and the public edit calls pass changes to
 * editor, whose listener moves the styled runs in step and notes which bytes were added. Edits and
 * caret moves then go through Changed, which scrolls, restarts the caret's blinking and asks for a
 * redraw. Draw, PointAt and OffsetAt share one geometry, built from textRect, scrollX and a single
 * line height, so they must be changed together. Blinking runs on a timer held by the window,
 * which has to be removed when the view leaves that window or dies.
 */
#include "interface/TextView.h"

#include "app/KeyInfo.h"
#include "app/Message.h"
#include "interface/Button.h"
#include "interface/Canvas.h"
#include "interface/Clipboard.h"
#include "interface/Font.h"
#include "interface/TextRuns.h"
#include "interface/Window.h"
#include "server/Server.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using kit::kDisabledTextColor;
using kit::kTextColor;

constexpr uint32 kBlink = '_BLK';
// In microseconds, from one toggle to the next, so a full on and off cycle takes one second.
constexpr bigtime_t kBlinkPeriod = 500000;
constexpr rgb_color kBackground = {255, 255, 255, 255};
constexpr rgb_color kSelection = {176, 196, 236, 255};
constexpr rgb_color kSelectionUnfocused = {216, 216, 216, 255};

// The system clipboard, through the display server.
class ServerClipboard : public kit::TextEditor::Clipboard
{
public:
    std::string Get() override
    {
        std::string text;
        if (!kit::GetClipboardText(&text))
            text.clear();
        return text;
    }
    void Set(const std::string& text) override { kit::SetClipboardText(text); }
};

int32 Length(const char* text)
{
    return text != nullptr ? static_cast<int32>(std::strlen(text)) : 0;
}

} // namespace

BTextView::BTextView(BRect frame, const char* name, BRect rect, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , runs(std::make_unique<kit::TextRuns>())
    , textRect(rect)
{
    SetViewColor(kBackground);
    SetLowColor(kBackground);
    // The editor calls this after the text has changed, so Length() is already the new length that
    // the runs are trimmed to. The lambda holds this, which ties the listener to the view's
    // address.
    editor.SetEditListener([this](int32 at, int32 removed, int32 added) {
        runs->Edited(at, removed, added, editor.Length());
        insertedAt = at;
        inserted = added;
    });
}

BTextView::~BTextView()
{
    ForgetBlinkTimer();
}

// Needs a window; both callers check for one first. The timer is registered once for a window and
// after that only given a new deadline, one tick at a time.
void BTextView::ArmBlink()
{
    BWindow* window = Window();
    if (blinkLooper != window) {
        ForgetBlinkTimer();
        blinkLooper = window;
        BMessenger self(this);
        blinkTimer = window->AddLoopTimer([self] { self.SendMessage(kBlink); });
    }
    blinking = true;
    blinkLooper->ArmLoopTimer(
        blinkTimer, std::chrono::steady_clock::now() + std::chrono::microseconds(kBlinkPeriod));
}

void BTextView::StopBlink()
{
    blinking = false;
    // A deadline that never comes parks the timer but keeps its registration for the next
    // ArmBlink.
    if (blinkLooper)
        blinkLooper->ArmLoopTimer(blinkTimer, std::chrono::steady_clock::time_point::max());
}

void BTextView::ForgetBlinkTimer()
{
    blinking = false;
    // Uses the remembered window, not Window(), so the timer is taken from where it was added.
    // With none remembered there is nothing to remove, so the call may be repeated.
    if (blinkLooper)
        blinkLooper->RemoveLoopTimer(blinkTimer);
    blinkLooper = nullptr;
    blinkTimer = 0;
}

void BTextView::SetText(const char* text, const text_run_array* runs)
{
    SetText(text, Length(text), runs);
}

void BTextView::SetText(const char* text, int32 length, const text_run_array* array)
{
    editor.SetText(text, length);
    // Cleared before the new array is applied, so no style of the old text carries over.
    runs->Clear();
    StyleInserted(array);
    scrollX = 0;
    Changed(true);
}

void BTextView::GetText(int32 offset, int32 length, char* buffer) const
{
    editor.GetText(offset, length, buffer);
}

void BTextView::SetMaxBytes(int32 max)
{
    const int32 before = editor.Length();
    editor.SetMaxBytes(max);
    if (editor.Length() != before)
        Changed(true);
}

void BTextView::Insert(const char* text, const text_run_array* runs)
{
    Insert(text, Length(text), runs);
}

void BTextView::Insert(const char* text, int32 length, const text_run_array* array)
{
    // The listener is not called when nothing changes, for instance when a full text takes no
    // more, so the old count is cleared here or StyleInserted would see an earlier edit's.
    inserted = 0;
    editor.ReplaceSelection(text, length);
    StyleInserted(array);
    Changed(true);
}

void BTextView::Insert(int32 offset, const char* text, int32 length, const text_run_array* array)
{
    inserted = 0;
    editor.Insert(offset, text, length);
    StyleInserted(array);
    Changed(true);
}

void BTextView::Delete()
{
    editor.ReplaceSelection("", 0);
    Changed(true);
}

void BTextView::Delete(int32 start, int32 end)
{
    editor.Delete(start, end);
    Changed(true);
}

void BTextView::Select(int32 start, int32 end)
{
    editor.Select(start, end);
    Changed(false);
}

void BTextView::SelectAll()
{
    Select(0, TextLength());
}

void BTextView::GetSelection(int32* start, int32* end) const
{
    editor.GetSelection(start, end);
}

void BTextView::Cut()
{
    if (!editor.HasSelection() || !editable)
        return;
    // Copy comes first because Delete takes the selected text away.
    Copy();
    Delete();
}

void BTextView::Copy()
{
    if (editor.HasSelection())
        ServerClipboard().Set(editor.SelectedText());
}

void BTextView::Paste()
{
    if (!editable)
        return;
    std::string text = ServerClipboard().Get();
    Insert(text.data(), static_cast<int32>(text.size()));
}

void BTextView::MakeEditable(bool on)
{
    editable = on;
    Invalidate();
}

void BTextView::MakeSelectable(bool on)
{
    selectable = on;
    if (!on)
        editor.Select(editor.Caret(), editor.Caret());
    Invalidate();
}

void BTextView::SetTextRect(BRect rect)
{
    textRect = rect;
    Changed(false);
}

// All lines share the height of the tallest font among the view's own and the runs', so a line's
// top is its number times this. Rounding up turns 14.3 into 15.
float BTextView::LineHeight() const
{
    font_height fh;
    const_cast<BTextView*>(this)->GetFontHeight(&fh);
    float height = std::ceil(fh.ascent + fh.descent + fh.leading);
    for (const kit::TextRuns::Run& r : runs->Runs()) {
        r.font.GetHeight(&fh);
        height = std::max(height, std::ceil(fh.ascent + fh.descent + fh.leading));
    }
    return height;
}

BPoint BTextView::PointAt(int32 offset, float* height) const
{
    offset = editor.Boundary(offset);
    int32 line = 0;
    int32 start = 0;
    const std::string& text = editor.Text();
    for (int32 i = 0; i < offset; i++) {
        if (text[i] == '\n') {
            line++;
            start = i + 1;
        }
    }
    float x = textRect.left - scrollX + Width(start, offset);
    float lineHeight = LineHeight();
    if (height != nullptr)
        *height = lineHeight;
    return BPoint(x, textRect.top + line * lineHeight);
}

int32 BTextView::OffsetAt(BPoint where) const
{
    float lineHeight = LineHeight();
    int32 line = lineHeight > 0
        ? static_cast<int32>(std::floor((where.y - textRect.top) / lineHeight))
        : 0;
    int32 start = 0;
    // A point above the text gives a negative line and stays on the first; one below runs out of
    // newlines and stops on the last.
    for (int32 i = 0; i < line; i++) {
        int32 end = editor.LineEnd(start);
        if (end >= editor.Length()) {
            start = editor.LineStart(end);
            break;
        }
        start = end + 1;
    }
    int32 end = editor.LineEnd(start);
    float x = where.x - (textRect.left - scrollX);
    // The boundary nearest to x: past a character's middle is after it.
    float previous = 0;
    for (int32 at = start; at < end;) {
        int32 next = editor.NextChar(at);
        // Measured from the line's start, as in PointAt, so clicks and caret agree. For a
        // character from 10 to 18, an x of 13 gives the offset before it and 15 the one after.
        float width = Width(start, next);
        if (x < (previous + width) / 2)
            return at;
        previous = width;
        at = next;
    }
    return end;
}

void BTextView::Changed(bool textChanged)
{
    ScrollToCaret();
    RestartBlink();
    Invalidate();
    // A screen reader hears what was typed and where the caret went.
    AccessibleChanged(textChanged);
}

void BTextView::ScrollToCaret()
{
    if (Window() == nullptr)
        return;
    float visible = textRect.Width();
    BPoint caret = PointAt(editor.Caret());
    float x = caret.x + scrollX - textRect.left; // caret in unscrolled text
    if (x - scrollX > visible)
        scrollX = x - visible;
    // Going left, a third of the width is kept before the caret for context: with 100 visible and
    // scrollX at 80, a caret at 60 gives about 27.
    if (x < scrollX)
        scrollX = std::max(0.0f, x - visible / 3);
}

// Shows the caret of a focused, editable field at once and starts a full period, so it does not
// vanish while the user types. In an inactive window it stays on without blinking.
void BTextView::RestartBlink()
{
    caretOn = IsFocus() && editable;
    if (caretOn && Window() != nullptr && Window()->IsActive())
        ArmBlink();
    else
        StopBlink();
}

void BTextView::AttachedToWindow()
{
    BView::AttachedToWindow();
    // ScrollToCaret does nothing without a window, so text set earlier is scrolled now.
    ScrollToCaret();
}

void BTextView::DetachedFromWindow()
{
    ForgetBlinkTimer();
    caretOn = false;
    BView::DetachedFromWindow();
}

void BTextView::FrameResized(float width, float height)
{
    ScrollToCaret();
    Invalidate();
    BView::FrameResized(width, height);
}

void BTextView::MakeFocus(bool focus)
{
    // The base call comes first so that IsFocus() holds the new state for the calls below.
    BView::MakeFocus(focus);
    if (focus)
        WantTextInput();
    RestartBlink();
    Invalidate();
}

void BTextView::WantTextInput()
{
    // The display opens its input method for the first field that takes
    // the keyboard, not before; a field focused before its window is on
    // screen asks again when the window gets the keyboard.
    if (!editable || !IsFocus() || Window() == nullptr || Window()->IsOffscreen())
        return;
    if (kit::Server* server = kit::Server::Current())
        server->SetTextInput(Window()->MainCanvas()->ServerId(), true);
}

void BTextView::WindowActivated(bool active)
{
    if (active)
        WantTextInput();
    RestartBlink();
    Invalidate();
    BView::WindowActivated(active);
}

void BTextView::MessageReceived(BMessage* message)
{
    if (message->what != kBlink) {
        BView::MessageReceived(message);
        return;
    }
    // An inactive or unfocused field stops its timer: an idle window sleeps.
    if (!IsFocus() || Window() == nullptr || !Window()->IsActive()) {
        StopBlink();
        bool was = caretOn;
        // The last tick may have left the caret off; a field that still has the focus gets it
        // back, standing still.
        caretOn = IsFocus() && editable;
        if (was != caretOn)
            Invalidate();
        return;
    }
    caretOn = !caretOn;
    Invalidate();
    // False if StopBlink ran while this tick was on its way; arming then would start the blinking
    // again.
    if (blinking)
        ArmBlink();
}

uint32 BTextView::CurrentModifiers() const
{
    int32 mods = 0;
    // The message being handled carries the modifiers of its own key press or click; the live
    // state may have moved on since.
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr
        && Window()->CurrentMessage()->FindInt32("modifiers", &mods) == B_OK)
        return static_cast<uint32>(mods);
    return modifiers();
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
    if (bytes == nullptr || numBytes <= 0)
        return;
    uint32 mods = CurrentModifiers();
    if (numBytes == 1) {
        switch (bytes[0]) {
        case B_TAB:
            // The base view moves the focus to the next navigable view.
            BView::KeyDown(bytes, numBytes);
            return;
        case B_ENTER:
            // A field in a window with a default button is one line: Enter
            // is the button's.
            if (Window() != nullptr && Window()->DefaultButton() != nullptr) {
                BView::KeyDown(bytes, numBytes);
                return;
            }
            break;
        case B_ESCAPE:
        case B_PAGE_UP:
        case B_PAGE_DOWN:
            BView::KeyDown(bytes, numBytes);
            return;
        default:
            break;
        }
    }
    bool navigation = numBytes == 1
        && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_RIGHT_ARROW || bytes[0] == B_UP_ARROW
            || bytes[0] == B_DOWN_ARROW || bytes[0] == B_HOME || bytes[0] == B_END);
    bool command = (mods & (B_CONTROL_KEY | B_COMMAND_KEY)) != 0;
    bool copyOnly = command && numBytes == 1 && (bytes[0] == 'c' || bytes[0] == 'a');
    // A read-only field that can be selected from still takes caret keys, copy and select all;
    // other keys, paste included, go to the base view.
    if (!editable && !(selectable && (navigation || copyOnly))) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    ServerClipboard clipboard;
    std::string before = editor.Text();
    if (!editor.HandleKey(bytes, numBytes, mods, &clipboard)) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    Changed(editor.Text() != before);
}

void BTextView::MouseDown(BPoint where)
{
    if (!IsFocus())
        MakeFocus(true);
    if (!selectable)
        return;
    int32 clicks = 1;
    if (Window() != nullptr && Window()->CurrentMessage() != nullptr)
        Window()->CurrentMessage()->FindInt32("clicks", &clicks);
    int32 offset = OffsetAt(where);
    dragByWord = false;
    if (clicks >= 3) {
        editor.SelectAll();
    } else if (clicks == 2) {
        dragWord = editor.WordAt(offset);
        dragByWord = true;
        editor.Select(dragWord.first, dragWord.second);
    } else if ((CurrentModifiers() & B_SHIFT_KEY) != 0) {
        editor.MoveCaret(offset, true);
    } else {
        editor.MoveCaret(offset, false);
    }
    // Read after the selection is set, so a Shift-click drags from the older anchor, not from the
    // click.
    dragAnchor = editor.Anchor();
    dragging = true;
    SetMouseEventMask(B_POINTER_EVENTS);
    Changed(false);
}

void BTextView::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!dragging)
        return;
    int32 offset = OffsetAt(where);
    if (dragByWord) {
        // A double-click drag grows by whole words.
        auto word = editor.WordAt(offset);
        // Leftwards the anchor sits at the clicked word's end, so that word stays selected. In
        // "one two three", a double click on [4, 7) dragged to offset 1 selects [0, 7); dragged to
        // 9 it selects [4, 13).
        if (offset < dragWord.first) {
            editor.Select(dragWord.second, dragWord.second);
            editor.MoveCaret(word.first, true);
        } else {
            editor.Select(dragWord.first, std::max(word.second, dragWord.second));
        }
    } else {
        // Rebuilds the selection from the fixed anchor each time, so the pointer may cross to
        // either side of it.
        editor.Select(dragAnchor, dragAnchor);
        editor.MoveCaret(offset, true);
    }
    Changed(false);
}

void BTextView::MouseUp(BPoint where)
{
    if (dragging)
        MouseMoved(where, B_INSIDE_VIEW, nullptr);
    dragging = false;
}

void BTextView::Draw(BRect)
{
    BRect bounds = Bounds();
    SetDrawingMode(B_OP_COPY);
    SetHighColor(ViewColor());
    FillRect(bounds);
    const float ascent = Ascent();
    float lineHeight = LineHeight();
    const std::string& text = editor.Text();
    int32 selStart, selEnd;
    editor.GetSelection(&selStart, &selEnd);
    bool focused = IsFocus() && Window() != nullptr && Window()->IsActive();
    int32 line = 0;
    for (int32 start = 0; start <= editor.Length(); line++) {
        float top = textRect.top + line * lineHeight;
        if (top > bounds.bottom)
            break; // lines below the field are not seen: a long paste costs nothing
        int32 end = editor.LineEnd(start);
        float baseline = std::floor(top + ascent);
        float left = textRect.left - scrollX;
        // The selection first, as a band behind the text.
        int32 a = std::max(selStart, start), b = std::min(selEnd, end);
        if (a < b) {
            float x0 = left + Width(start, a);
            float x1 = left + Width(start, b);
            SetHighColor(focused || !editable ? kSelection : kSelectionUnfocused);
            // Rect edges are inclusive, so a band from 10 to 18 is filled as 10 to 17; max keeps a
            // very narrow one from turning inside out.
            FillRect(BRect(x0, top, std::max(x0, x1 - 1), top + lineHeight - 1));
        }
        const bool dimmed = !editable && !selectable;
        SetHighColor(dimmed ? kDisabledTextColor : kTextColor);
        // Over mode leaves the background alone, so the selection band shows around the letters;
        // copy mode comes back for the next line's fills.
        SetDrawingMode(B_OP_OVER);
        if (end > start && runs->IsEmpty())
            DrawString(text.c_str() + start, end - start, BPoint(left, baseline));
        else if (end > start)
            DrawRuns(start, end, BPoint(left, baseline), dimmed);
        SetDrawingMode(B_OP_COPY);
        if (end >= editor.Length())
            break;
        start = end + 1;
    }
    // Drawn last, over the text, and only without a selection, whose band already marks the place.
    if (caretOn && IsFocus() && selStart == selEnd) {
        float height;
        BPoint p = PointAt(editor.Caret(), &height);
        SetHighColor(kTextColor);
        StrokeLine(BPoint(std::floor(p.x), p.y), BPoint(std::floor(p.x), p.y + height - 1));
    }
}
