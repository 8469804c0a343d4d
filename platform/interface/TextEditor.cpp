/*
 * Edits one UTF-8 string with an anchor and a caret, both byte offsets, between which the
 * selection lies. Text enters through Sanitize, which makes it valid and fits it to maxBytes;
 * Boundary and BoundaryUp move offsets so that neither the caret nor a cut falls inside a
 * character. HandleKey sorts a key into a shortcut, an editing key or plain text, which act
 * through calls such as MoveCaret, Delete and ReplaceSelection. A change of the text calls Edited
 * with the offset, the bytes removed and the bytes added, after anchor and caret are valid again.
 */
#include "interface/TextEditor.h"

#include "app/KeyInfo.h"
#include "support/InterfaceDefs.h"

#include <algorithm>
#include <cstring>

namespace kit {
namespace {

constexpr char kBackspace = B_BACKSPACE;
constexpr char kEnter = B_ENTER;
constexpr char kDelete = B_DELETE;
constexpr char kLeft = B_LEFT_ARROW;
constexpr char kRight = B_RIGHT_ARROW;
constexpr char kUp = B_UP_ARROW;
constexpr char kDown = B_DOWN_ARROW;
constexpr char kHome = B_HOME;
constexpr char kEnd = B_END;
constexpr uint32 kShift = B_SHIFT_KEY;
constexpr uint32 kCommand = B_COMMAND_KEY;
constexpr uint32 kControl = B_CONTROL_KEY;

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at `s` (at most `left` bytes), or 0.
int SequenceLength(const unsigned char* s, int32 left)
{
    unsigned char b = s[0];
    int length;
    uint32 cp;
    if (b < 0x80)
        return 1;
    // C0, C1 and F5 upwards are left out because they start no valid character; a lone
    // continuation byte ends in the last branch too.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; i++) {
        if (!IsContinuation(s[i]))
            return 0;
        // Each further byte adds six bits: E3 81 82 gives 3, then 0xC1, then 0x3042.
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not text.
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF
        || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Needs offset at the first byte of a character and below the length; it relies on the text having
// been sanitized and checks only for the end of the string.
uint32 Decode(const std::string& text, int32 offset)
{
    auto s = reinterpret_cast<const unsigned char*>(text.data()) + offset;
    unsigned char b = s[0];
    if (b < 0x80)
        return b;
    int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    uint32 cp = b & (0x7F >> length);
    for (int i = 1; i < length && offset + i < static_cast<int32>(text.size()); i++)
        cp = (cp << 6) | (s[i] & 0x3F);
    return cp;
}

// Classes of characters a double click or a word jump keeps together.
enum class CharClass { Space, Word, Punctuation, Hiragana, Katakana, Han, Other };

// The order of the tests matters: U+3000, U+3005 and the full-width digits and letters lie inside
// the punctuation ranges near the end, so they must be picked out before. A newline counts as a
// space, which lets word moves cross lines.
CharClass Classify(uint32 cp)
{
    if (cp == ' ' || cp == '\t' || cp == '\n' || cp == 0x3000)
        return CharClass::Space;
    if (cp < 0x80) {
        if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')
            || cp == '_')
            return CharClass::Word;
        return CharClass::Punctuation;
    }
    if (cp >= 0x3041 && cp <= 0x309F)
        return CharClass::Hiragana;
    // The prolonged sound mark belongs with the katakana it lengthens.
    if ((cp >= 0x30A0 && cp <= 0x30FF) || (cp >= 0xFF66 && cp <= 0xFF9F))
        return CharClass::Katakana;
    if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || cp == 0x3005)
        return CharClass::Han;
    // Full-width digits and letters read as one word with each other.
    if ((cp >= 0xFF10 && cp <= 0xFF19) || (cp >= 0xFF21 && cp <= 0xFF3A)
        || (cp >= 0xFF41 && cp <= 0xFF5A))
        return CharClass::Word;
    if ((cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFF00 && cp <= 0xFF65)
        || (cp >= 0x2000 && cp <= 0x206F))
        return CharClass::Punctuation;
    // Letters of other scripts (accented Latin, Greek, Cyrillic ...).
    return CharClass::Word;
}

} // namespace

std::string TextEditor::Sanitize(const char* bytes, int32 length, int32 room)
{
    std::string out;
    if (bytes == nullptr || length <= 0 || room <= 0)
        return out;
    // Input past the room plus one character cannot show up in the result.
    length = static_cast<int32>(std::min<int64>(length, int64(room) + 4));
    out.reserve(length);
    auto s = reinterpret_cast<const unsigned char*>(bytes);
    int32 i = 0;
    while (i < length) {
        if (s[i] == 0) {
            i++;
            continue;
        }
        int n = SequenceLength(s + i, length - i);
        if (n == 0) {
            // Only one byte is skipped, so what follows a broken start is kept: E3 41 becomes
            // U+FFFD and then A.
            out += kReplacement;
            i++;
            continue;
        }
        out.append(bytes + i, n);
        i += n;
    }
    // A marker takes three bytes for one, so the result can outgrow the room. With room 4 and
    // three bad bytes, 9 bytes are cut back to 3, one whole marker.
    CutToFit(out, room);
    return out;
}

// room must not be negative. s[end] is the first byte to go; if it continues a character, the cut
// moves back to that character's start.
void TextEditor::CutToFit(std::string& s, int32 room)
{
    if (s.size() <= size_t(room))
        return;
    size_t end = size_t(room);
    while (end > 0 && IsContinuation(static_cast<unsigned char>(s[end])))
        end--;
    s.resize(end);
}

void TextEditor::SetText(const char* bytes, int32 length)
{
    const int32 before = Length();
    text = Sanitize(bytes, length, maxBytes);
    anchor = caret = Length();
    Edited(0, before, Length());
}

void TextEditor::SetMaxBytes(int32 max)
{
    maxBytes = std::max(max, 0);
    const int32 before = Length();
    CutToFit(text, maxBytes);
    anchor = std::min(anchor, Length());
    caret = std::min(caret, Length());
    Edited(Length(), before - Length(), 0);
}

// Boundary moves back to the start of a character, BoundaryUp on to the next one: inside a
// three-byte character at 3, offset 4 becomes 3 or 6.
int32 TextEditor::Boundary(int32 offset) const
{
    offset = std::clamp(offset, 0, Length());
    while (offset > 0 && offset < Length() && IsContinuation(text[offset]))
        offset--;
    return offset;
}

int32 TextEditor::BoundaryUp(int32 offset) const
{
    offset = std::clamp(offset, 0, Length());
    while (offset < Length() && IsContinuation(text[offset]))
        offset++;
    return offset;
}

// buffer needs space for length + 1 bytes, because of the closing zero.
void TextEditor::GetText(int32 offset, int32 length, char* buffer) const
{
    if (buffer == nullptr)
        return;
    buffer[0] = '\0';
    if (offset < 0 || length <= 0 || offset >= Length())
        return;
    // A character that does not fit whole is left out, at either end.
    int32 start = BoundaryUp(offset);
    int32 end = Boundary(static_cast<int32>(std::min<int64>(int64(offset) + length, Length())));
    if (end <= start)
        return;
    std::memcpy(buffer, text.data() + start, end - start);
    buffer[end - start] = '\0';
}

void TextEditor::Insert(int32 offset, const char* bytes, int32 length)
{
    std::string clean = Sanitize(bytes, length, maxBytes - Length());
    if (clean.empty())
        return;
    offset = Boundary(offset);
    text.insert(offset, clean);
    int32 added = static_cast<int32>(clean.size());
    // Offsets at the insertion point move as well, so a caret there ends up behind the new text.
    if (anchor >= offset)
        anchor += added;
    if (caret >= offset)
        caret += added;
    Edited(offset, 0, added);
}

void TextEditor::Delete(int32 start, int32 end)
{
    start = Boundary(start);
    end = BoundaryUp(end);
    if (end <= start)
        return;
    text.erase(start, end - start);
    // Offsets past the range move back by its length, those inside fall to its start: after
    // deleting 2 to 5, 7 becomes 4 and 3 becomes 2.
    auto follow = [&](int32 offset) {
        if (offset >= end)
            return offset - (end - start);
        if (offset > start)
            return start;
        return offset;
    };
    anchor = follow(anchor);
    caret = follow(caret);
    Edited(start, end - start, 0);
}

void TextEditor::ReplaceSelection(const char* bytes, int32 length)
{
    int32 start, end;
    GetSelection(&start, &end);
    // Deleting first frees room for the new text: at a limit of 10 with 10 bytes and 4 selected,
    // up to 4 new bytes fit. The selection is gone even if nothing is left to insert.
    Delete(start, end);
    std::string clean = Sanitize(bytes, length, maxBytes - Length());
    text.insert(start, clean);
    anchor = caret = start + static_cast<int32>(clean.size());
    Edited(start, 0, static_cast<int32>(clean.size()));
}

void TextEditor::Select(int32 start, int32 end)
{
    if (start > end)
        std::swap(start, end);
    // A range inside a character grows to hold it; a caret moves before it.
    anchor = Boundary(start);
    // After the swap the caret is at the later end, so Shift with an arrow key moves that end.
    caret = start == end ? anchor : BoundaryUp(end);
}

void TextEditor::GetSelection(int32* start, int32* end) const
{
    if (start != nullptr)
        *start = std::min(anchor, caret);
    if (end != nullptr)
        *end = std::max(anchor, caret);
}

std::string TextEditor::SelectedText() const
{
    int32 start, end;
    GetSelection(&start, &end);
    return text.substr(start, end - start);
}

void TextEditor::MoveCaret(int32 offset, bool extend)
{
    caret = Boundary(offset);
    if (!extend)
        anchor = caret;
}

int32 TextEditor::PreviousChar(int32 offset) const
{
    offset = Boundary(offset);
    return offset > 0 ? Boundary(offset - 1) : 0;
}

int32 TextEditor::NextChar(int32 offset) const
{
    offset = Boundary(offset);
    return offset < Length() ? BoundaryUp(offset + 1) : Length();
}

// The word is the run of characters of one class around offset, spaces included: in "foo bar", 1
// gives 0 to 3, 3 gives the space, 3 to 4, and 7 gives 4 to 7.
std::pair<int32, int32> TextEditor::WordAt(int32 offset) const
{
    offset = Boundary(offset);
    if (Length() == 0)
        return {0, 0};
    // At the very end the word is the one just before the caret.
    if (offset == Length())
        offset = PreviousChar(offset);
    CharClass kind = Classify(Decode(text, offset));
    int32 start = offset;
    while (start > 0) {
        int32 previous = PreviousChar(start);
        if (Classify(Decode(text, previous)) != kind)
            break;
        start = previous;
    }
    int32 end = NextChar(offset);
    while (end < Length() && Classify(Decode(text, end)) == kind)
        end = NextChar(end);
    return {start, end};
}

// Skips spaces backwards, then goes to the start of the word before them: from 4 in "foo bar" to
// 0.
int32 TextEditor::PreviousWord(int32 offset) const
{
    offset = Boundary(offset);
    while (offset > 0 && Classify(Decode(text, PreviousChar(offset))) == CharClass::Space)
        offset = PreviousChar(offset);
    if (offset == 0)
        return 0;
    return WordAt(PreviousChar(offset)).first;
}

// Ends at the start of the next word, not at the end of this one: from 0 in "foo bar" to 4.
int32 TextEditor::NextWord(int32 offset) const
{
    offset = Boundary(offset);
    if (offset < Length() && Classify(Decode(text, offset)) != CharClass::Space)
        offset = WordAt(offset).second;
    while (offset < Length() && Classify(Decode(text, offset)) == CharClass::Space)
        offset = NextChar(offset);
    return offset;
}

int32 TextEditor::LineStart(int32 offset) const
{
    offset = Boundary(offset);
    // Stepping by bytes is enough here, because a newline byte does not occur inside a multi-byte
    // character.
    while (offset > 0 && text[offset - 1] != '\n')
        offset--;
    return offset;
}

int32 TextEditor::LineEnd(int32 offset) const
{
    offset = Boundary(offset);
    while (offset < Length() && text[offset] != '\n')
        offset++;
    return offset;
}

// Up and down keep the caret's column in characters where the line allows.
int32 TextEditor::VerticalMove(int32 offset, int direction) const
{
    int32 start = LineStart(offset);
    int32 column = 0;
    for (int32 i = start; i < offset; i = NextChar(i))
        column++;
    int32 target;
    if (direction < 0) {
        // On the first line, up goes to the start of the text; on the last line, down goes to its
        // end.
        if (start == 0)
            return 0;
        target = LineStart(start - 1);
    } else {
        int32 end = LineEnd(offset);
        if (end == Length())
            return Length();
        target = end + 1;
    }
    int32 targetEnd = LineEnd(target);
    // In "abcd\nxy", going down from 3, column is 3 and target starts at 5; the loop stops at
    // targetEnd, 7, the end of the shorter line.
    while (column-- > 0 && target < targetEnd)
        target = NextChar(target);
    return target;
}

// False leaves the key to the caller. A single byte may be a shortcut or an editing key; longer
// input is taken as text, unless Control or Command is held.
bool TextEditor::HandleKey(
    const char* bytes, int32 numBytes, uint32 modifiers, Clipboard* clipboard)
{
    if (bytes == nullptr || numBytes <= 0)
        return false;
    bool shift = (modifiers & kShift) != 0;
    bool command = (modifiers & (kControl | kCommand)) != 0;

    if (numBytes == 1) {
        char key = bytes[0];
        if (command && key >= 'A' && key <= 'Z')
            key = static_cast<char>(key - 'A' + 'a');
        if (command && key >= 'a' && key <= 'z')
            return HandleShortcut(key, clipboard);
        if (HandleEditingKey(key, shift, command))
            return true;
        // Other control characters (Tab, Escape, Page Up ...) are not ours.
        if (static_cast<unsigned char>(key) < 0x20 || command)
            return false;
    }
    if (command)
        return false;
    ReplaceSelection(bytes, numBytes);
    return true;
}

bool TextEditor::HandleShortcut(char key, Clipboard* clipboard)
{
    switch (key) {
    case 'a':
        SelectAll();
        return true;
    case 'c':
        if (clipboard != nullptr && HasSelection())
            clipboard->Set(SelectedText());
        return true;
    case 'x':
        if (clipboard != nullptr && HasSelection()) {
            clipboard->Set(SelectedText());
            ReplaceSelection("", 0);
        }
        return true;
    case 'v':
        if (clipboard != nullptr) {
            std::string pasted = clipboard->Get();
            ReplaceSelection(pasted.data(), static_cast<int32>(pasted.size()));
        }
        return true;
    default:
        return false;
    }
}

bool TextEditor::HandleEditingKey(char key, bool shift, bool command)
{
    int32 start, end;
    GetSelection(&start, &end);
    switch (key) {
    case kLeft:
        // Without Shift, an arrow only collapses a selection to the side it points to; command
        // makes no difference then.
        if (HasSelection() && !shift)
            MoveCaret(start, false);
        else
            MoveCaret(command ? PreviousWord(caret) : PreviousChar(caret), shift);
        return true;
    case kRight:
        if (HasSelection() && !shift)
            MoveCaret(end, false);
        else
            MoveCaret(command ? NextWord(caret) : NextChar(caret), shift);
        return true;
    case kUp:
        MoveCaret(VerticalMove(caret, -1), shift);
        return true;
    case kDown:
        MoveCaret(VerticalMove(caret, +1), shift);
        return true;
    case kHome:
        MoveCaret(LineStart(caret), shift);
        return true;
    case kEnd:
        MoveCaret(LineEnd(caret), shift);
        return true;
    case kBackspace:
        // Without a selection, the range from the caret back to the previous character or word
        // goes. At the start of the text that range is empty and Delete changes nothing.
        if (HasSelection())
            Delete(start, end);
        else
            Delete(command ? PreviousWord(caret) : PreviousChar(caret), caret);
        return true;
    case kDelete:
        if (HasSelection())
            Delete(start, end);
        else
            Delete(caret, command ? NextWord(caret) : NextChar(caret));
        return true;
    case kEnter:
        ReplaceSelection("\n", 1);
        return true;
    default:
        return false;
    }
}

} // namespace kit
