// An editable text field: UTF-8 text with a caret, a selection, typing,
// the clipboard and a blinking caret while it has the focus. The editing
// itself is kit::TextEditor; this class draws it and feeds it events.
#pragma once

#include "app/Looper.h"
#include "interface/Font.h"
#include "interface/TextEditor.h"
#include "interface/View.h"

#include <memory>

namespace kit {
class TextRuns;
}

// From offset (in bytes) to the next run's offset, or the text's end, the
// text is drawn in font and color.
struct text_run
{
    int32 offset;
    BFont font;
    rgb_color color;
};

// count runs, offsets rising, the first at 0. One of more than one run is
// made by BTextView::AllocRunArray and freed by FreeRunArray.
struct text_run_array
{
    int32 count;
    text_run runs[1];
};

class KIT_EXPORT BTextView : public BView
{
public:
    BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
    ~BTextView() override;

    void SetText(const char* text, const text_run_array* runs = nullptr);
    void SetText(const char* text, int32 length, const text_run_array* runs = nullptr);
    const char* Text() const { return editor.Text().c_str(); }
    int32 TextLength() const { return editor.Length(); }
    // Copies at most `length` bytes from `offset`, whole characters only,
    // then a terminating zero: `buffer` holds length + 1 bytes.
    void GetText(int32 offset, int32 length, char* buffer) const;
    // The most bytes the field holds (kit::TextEditor::kDefaultMaxBytes
    // unless set); typing, inserting and pasting stop there, at a character.
    void SetMaxBytes(int32 max);
    int32 MaxBytes() const { return editor.MaxBytes(); }

    // Text set or inserted with runs is styled by them (offsets from the
    // text's own start); without, set text is plain (the view's font, black)
    // and inserted text takes the style of the byte before it, as typed
    // text does.
    void Insert(const char* text, const text_run_array* runs = nullptr);
    void Insert(const char* text, int32 length, const text_run_array* runs = nullptr);
    void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
    void Delete();
    void Delete(int32 start, int32 end);

    // The styles of [start, end), offsets from start; null when the text
    // has none. The caller frees it (FreeRunArray); *length is its size.
    text_run_array* RunArray(int32 start, int32 end, int32* length = nullptr) const;
    void SetRunArray(int32 start, int32 end, const text_run_array* runs);
    static text_run_array* AllocRunArray(int32 entryCount, int32* outSize = nullptr);
    static void FreeRunArray(text_run_array* array);

    virtual void Select(int32 start, int32 end);
    void SelectAll();
    void GetSelection(int32* start, int32* end) const;

    void Cut();
    void Copy();
    void Paste();

    void MakeEditable(bool editable = true);
    bool IsEditable() const { return editable; }
    void MakeSelectable(bool selectable = true);
    bool IsSelectable() const { return selectable; }
    void SetTextRect(BRect rect);
    BRect TextRect() const { return textRect; }

    // The byte offset nearest to `where`, and the caret's place for an offset.
    int32 OffsetAt(BPoint where) const;
    BPoint PointAt(int32 offset, float* height = nullptr) const;
    float LineHeight() const;
    // Whether the caret is drawn just now (it blinks while focused).
    bool IsCaretVisible() const { return caretOn; }
    // Whether the blink timer runs (only while focused in an active window).
    bool IsBlinking() const { return blinking; }

    void Draw(BRect updateRect) override;
    void DescribeAccessible(int32 part, kit::AccessibleNode* node) const override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* drag) override;
    // Edits the text; Tab moves the focus to the next navigable view.
    // Subclasses override it to take keys first.
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void WindowActivated(bool active) override;
    void MessageReceived(BMessage* message) override;
    void FrameResized(float width, float height) override;

private:
    // Tells the display that text is typed here (its input method).
    void WantTextInput();
    void Changed(bool textChanged);
    void ScrollToCaret();
    void RestartBlink();
    // The blink is timed by the window's loop: one timer per field,
    // registered with the window the field is in.
    void ArmBlink();
    void StopBlink();
    void ForgetBlinkTimer();
    uint32 CurrentModifiers() const;
    // Styled runs' part: the width of [start, end) of one line, and the
    // tallest font's ascent and line height.
    float Width(int32 start, int32 end) const;
    float Ascent() const;
    // Draws [start, end) of one line from the left end of its baseline.
    void DrawRuns(int32 start, int32 end, BPoint where, bool dimmed);
    // What an edit with runs styles: the bytes it inserted last.
    void StyleInserted(const text_run_array* array);

    kit::TextEditor editor;
    std::unique_ptr<kit::TextRuns> runs;
    int32 insertedAt = 0;
    int32 inserted = 0;
    BLooper* blinkLooper = nullptr; // whose loop has the blink timer
    BLooper::TimerId blinkTimer = 0;
    bool blinking = false;
    BRect textRect;
    float scrollX = 0;
    bool editable = true;
    bool selectable = true;
    bool caretOn = false;
    bool dragging = false;
    int32 dragAnchor = 0;
    bool dragByWord = false;
    std::pair<int32, int32> dragWord;
};
