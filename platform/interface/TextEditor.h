// The editing model of a text field, apart from any drawing: a UTF-8 buffer,
// a caret and a selection whose offsets never fall inside a character.
#pragma once

#include "support/SupportDefs.h"

#include <functional>
#include <string>
#include <utility>

namespace kit {

class TextEditor
{
public:
    // Where cut, copy and paste go; the text view hands in the system's.
    class Clipboard
    {
    public:
        virtual ~Clipboard() = default;
        virtual std::string Get() = 0;
        virtual void Set(const std::string& text) = 0;
    };

    // What a field holds unless told otherwise: far more than a line
    // shows, little enough that a hostile paste costs nothing.
    static constexpr int32 kDefaultMaxBytes = 64 * 1024;

    // Told after every change of the text: `inserted` bytes now stand in
    // place of `removed` bytes at `at` (a view's styles follow it).
    using EditListener = std::function<void(int32 at, int32 removed, int32 inserted)>;
    void SetEditListener(EditListener listener) { onEdit = std::move(listener); }

    // Replaces the text; bytes that are not UTF-8 become U+FFFD, zero bytes
    // are dropped. The caret goes to the end. Here and wherever text is
    // added, what would pass MaxBytes is cut at a character.
    void SetText(const char* text, int32 length);
    const std::string& Text() const { return text; }
    int32 Length() const { return static_cast<int32>(text.size()); }
    // At most `max` bytes (0 and more); a longer text is cut to it now.
    void SetMaxBytes(int32 max);
    int32 MaxBytes() const { return maxBytes; }

    // Copies at most `length` bytes from `offset` (whole characters only)
    // into `buffer`, then a zero; `buffer` holds at least length + 1 bytes.
    void GetText(int32 offset, int32 length, char* buffer) const;

    // Inserts at `offset`; a selection after it moves with its text.
    void Insert(int32 offset, const char* bytes, int32 length);
    // Deletes [start, end); the selection follows.
    void Delete(int32 start, int32 end);
    // Replaces the selection (or inserts at the caret) and puts the caret
    // after the new text.
    void ReplaceSelection(const char* bytes, int32 length);

    // The anchor stays where a Shift-selection started; the caret moves.
    void Select(int32 start, int32 end);
    void SelectAll() { Select(0, Length()); }
    void GetSelection(int32* start, int32* end) const;
    std::string SelectedText() const;
    int32 Caret() const { return caret; }
    int32 Anchor() const { return anchor; }
    bool HasSelection() const { return caret != anchor; }

    // Moves the caret; with `extend` the anchor stays and the selection grows.
    void MoveCaret(int32 offset, bool extend);
    // The word (or run of spaces, punctuation, kana, kanji) holding `offset`.
    std::pair<int32, int32> WordAt(int32 offset) const;

    int32 PreviousChar(int32 offset) const;
    int32 NextChar(int32 offset) const;
    int32 PreviousWord(int32 offset) const;
    int32 NextWord(int32 offset) const;
    int32 LineStart(int32 offset) const;
    int32 LineEnd(int32 offset) const;
    // The nearest character boundary at or before `offset`, clamped.
    int32 Boundary(int32 offset) const;

    // One key press: bytes as typed, modifiers as in key_info. Returns false
    // for keys a field does not edit with (Tab, Escape, Enter, Page Up ...),
    // so the caller can give them to someone else.
    bool HandleKey(const char* bytes, int32 numBytes, uint32 modifiers, Clipboard* clipboard);

    // A fresh copy of `bytes` that is valid UTF-8 with no zero bytes, of at
    // most `room` bytes (whole characters).
    static std::string Sanitize(const char* bytes, int32 length, int32 room = kDefaultMaxBytes);

private:
    // Cuts s to at most room bytes, before a character that would not fit.
    static void CutToFit(std::string& s, int32 room);
    // Command with a letter: select all, copy, cut, paste; false for others.
    bool HandleShortcut(char key, Clipboard* clipboard);
    // The arrows, Home, End, Backspace, Delete and Enter; false for others.
    bool HandleEditingKey(char key, bool shift, bool command);
    int32 BoundaryUp(int32 offset) const;
    int32 VerticalMove(int32 offset, int direction) const;

    void Edited(int32 at, int32 removed, int32 inserted) const
    {
        if (onEdit && (removed != 0 || inserted != 0))
            onEdit(at, removed, inserted);
    }

    std::string text;
    EditListener onEdit;
    int32 maxBytes = kDefaultMaxBytes;
    int32 anchor = 0;
    int32 caret = 0;
};

} // namespace kit
