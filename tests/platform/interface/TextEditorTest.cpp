/*
 * Drives kit::TextEditor directly, with no window, and checks the text, the selection and the
 * clipboard it leaves. Key sequences are rows of a table played through HandleKey by one loop; the
 * other tests call the editing methods themselves with awkward offsets, lengths and bytes.
 * Positions and lengths are UTF-8 bytes throughout, while edits and selections must keep to whole
 * characters. The expected offsets therefore depend on how many bytes each character takes: one
 * for ASCII, two for é, three for the Japanese ones and four for the emoji.
 */
#include "interface/TextEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Modifier bits, handed to HandleKey beside the key's bytes.
constexpr uint32 kShift = 0x1;
constexpr uint32 kCtrl = 0x4;
// Editing keys arrive as one control byte in the same argument as typed text. Ctrl-A is therefore
// sent as "a" with kCtrl: the byte 0x01 already means Home.
const char* const kLeft = "\x1c";
const char* const kRight = "\x1d";
const char* const kHome = "\x01";
const char* const kEnd = "\x04";
const char* const kBack = "\x08";
const char* const kDel = "\x7f";

// Keeps the copied text in memory, so a test can read what a cut or copy stored and a later paste
// in the same case gets it back.
struct FakeClipboard : kit::TextEditor::Clipboard
{
    std::string text;
    std::string Get() override { return text; }
    void Set(const std::string& t) override { text = t; }
};

// One press of a key. The bytes end with a NUL and their length is taken with strlen, so a
// character of several bytes reaches the editor whole, in one call.
struct Key
{
    const char* bytes;
    uint32 modifiers = 0;
};

struct Case
{
    const char* name;
    const char* initial; // caret at its end
    std::vector<Key> keys;
    const char* text;
    // Byte offsets, equal when there is only a caret. In "shift selection can cross its anchor"
    // Left moves the caret from 4 to 3, which becomes the anchor; Shift-Left selects 2 to 3, the
    // first Shift-Right empties the selection and the second selects 3 to 4.
    int32 selStart, selEnd;
    // Left empty by cases that neither cut nor copy, which so also check that the clipboard stays
    // untouched.
    const char* clipboard = "";
};

// Key sequences as a person types them, and what the field then holds.
const Case kCases[] = {
    {"typing appends", "", {{"a"}, {"b"}, {"c"}}, "abc", 3, 3},
    {"left then type inserts", "abc", {{kLeft}, {kLeft}, {"X"}}, "aXbc", 2, 2},
    {"backspace", "abc", {{kBack}}, "ab", 2, 2},
    {"home then delete", "abc", {{kHome}, {kDel}}, "bc", 0, 0},
    {"backspace at start does nothing", "ab", {{kHome}, {kBack}}, "ab", 0, 0},
    {"delete at end does nothing", "ab", {{kDel}}, "ab", 2, 2},
    {"shift-left selects, typing replaces", "abc", {{kLeft, kShift}, {kLeft, kShift}, {"Z"}}, "aZ",
        2, 2},
    {"shift-end from home selects the line", "abc", {{kHome}, {kEnd, kShift}}, "abc", 0, 3},
    {"left collapses a selection to its start", "abcd", {{kLeft, kShift}, {kLeft, kShift}, {kLeft}},
        "abcd", 2, 2},
    {"right collapses a selection to its end", "abcd",
        {{kHome}, {kRight, kShift}, {kRight, kShift}, {kRight}}, "abcd", 2, 2},
    {"shift selection can cross its anchor", "abcd",
        {{kLeft}, {kLeft, kShift}, {kRight, kShift}, {kRight, kShift}}, "abcd", 3, 4},
    {"ctrl-a then type replaces all", "hello", {{"a", kCtrl}, {"x"}}, "x", 1, 1},
    {"ctrl-c copies, leaves the text", "hello", {{kLeft, kShift}, {kLeft, kShift}, {"c", kCtrl}},
        "hello", 3, 5, "lo"},
    {"ctrl-x cuts", "hello", {{kHome}, {kRight, kShift}, {"x", kCtrl}}, "ello", 0, 0, "h"},
    {"ctrl-v pastes at the caret", "ab",
        {{kLeft, kShift}, {"c", kCtrl}, {kHome}, {"v", kCtrl}, {"v", kCtrl}}, "bbab", 2, 2, "b"},
    {"ctrl-left jumps words", "hello big world", {{kLeft, kCtrl}, {kLeft, kCtrl}},
        "hello big world", 6, 6},
    {"ctrl-backspace deletes a word", "hello world", {{kBack, kCtrl}}, "hello ", 6, 6},
    {"japanese: one key per character", "", {{"日"}, {"本"}, {"語"}}, "日本語", 9, 9},
    {"japanese: left and backspace remove a whole character", "日本語", {{kLeft}, {kBack}}, "日語",
        3, 3},
    {"japanese: shift-left selects one character", "日本", {{kLeft, kShift}}, "日本", 3, 6},
    {"japanese: cut and paste", "日本", {{kLeft, kShift}, {"x", kCtrl}, {"v", kCtrl}, {"v", kCtrl}},
        "日本本", 9, 9, "本"},
    {"mixed widths step by character", "aé日😀", {{kLeft}, {kLeft}, {kLeft}, {"|"}}, "a|é日😀", 2, 2},
    {"typed invalid byte becomes U+FFFD", "", {{"\xff"}}, "\xEF\xBF\xBD", 3, 3},
    {"up and down keep the column", "ab\ncd", {{kLeft}, {"\x1e"}, {"X"}}, "aXb\ncd", 2, 2},
};

TEST(TextEditorTest, KeySequences)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new editor and clipboard for each case, so no selection, anchor or copied text carries
        // over from the one before.
        kit::TextEditor editor;
        FakeClipboard clipboard;
        // The cases rely on SetText leaving the caret at the end: from 3 in "abc", two Lefts reach
        // 1, and typing X gives "aXbc" with the caret at 2.
        editor.SetText(c.initial, static_cast<int32>(std::strlen(c.initial)));
        for (const Key& key : c.keys)
            editor.HandleKey(
                key.bytes, static_cast<int32>(std::strlen(key.bytes)), key.modifiers, &clipboard);
        EXPECT_EQ(editor.Text(), c.text);
        // No case expects a negative offset, so a GetSelection that wrote nothing would fail.
        int32 start = -1, end = -1;
        editor.GetSelection(&start, &end);
        EXPECT_EQ(start, c.selStart);
        EXPECT_EQ(end, c.selEnd);
        EXPECT_EQ(clipboard.text, c.clipboard);
    }
}

// HandleKey's result tells whether the field took the key. A refused key must also leave the text
// as it was, and that includes a Ctrl letter with no command, which must not be typed as a plain
// one.
TEST(TextEditorTest, KeysAFieldDoesNotTakeAreLeftAlone)
{
    kit::TextEditor editor;
    editor.SetText("ab", 2);
    for (const char* key : {"\t", "\x1b", "\x0b", "\x0c"}) {
        // Shown as a number, since these control characters would not be readable in a failure
        // message.
        SCOPED_TRACE(int(key[0]));
        EXPECT_FALSE(editor.HandleKey(key, 1, 0, nullptr));
    }
    EXPECT_FALSE(editor.HandleKey("q", 1, kCtrl, nullptr));
    EXPECT_EQ(editor.Text(), "ab");
    // No clipboard: copy and paste do nothing rather than fail.
    EXPECT_TRUE(editor.HandleKey("v", 1, kCtrl, nullptr));
    EXPECT_EQ(editor.Text(), "ab");
}

TEST(TextEditorTest, GetTextCopiesWholeCharactersWithinTheLength)
{
    kit::TextEditor editor;
    const char* text = "2000年12月"; // 年 is bytes 4..6, 月 bytes 9..11
    editor.SetText(text, static_cast<int32>(std::strlen(text)));
    struct
    {
        // Both in bytes. The text has 12, so offset 12 is already its end and yields nothing.
        int32 offset, length;
        const char* expected;
    } const rows[] = {
        {0, 20, "2000年12月"},
        {0, 4, "2000"},
        {0, 5, "2000"}, // the first byte of 年 alone is not copied
        {0, 7, "2000年"},
        {5, 3, "1"}, // starting inside 年 skips it
        {7, 2, "12"},
        {0, 0, ""},
        {0, -3, ""},
        {-1, 5, ""},
        {12, 5, ""},
        {100, 5, ""},
        {0, 2147483647, "2000年12月"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.offset << "," << row.length);
        // For lengths 1 to 63 the buffer has exactly length + 1 bytes, the last for the closing
        // NUL. Zero, negative and huge lengths get 64 bytes instead, ample for the text; adding
        // one to 2147483647 would overflow. The '#' filling makes a missing NUL show up as extra
        // text.
        std::vector<char> buffer(row.length > 0 && row.length < 64 ? row.length + 1 : 64, '#');
        editor.GetText(row.offset, row.length, buffer.data());
        EXPECT_STREQ(buffer.data(), row.expected);
        if (row.length > 0 && row.length < 64) {
            EXPECT_LE(std::strlen(buffer.data()), size_t(row.length));
        }
    }
}

TEST(TextEditorTest, OffsetsNeverFallInsideACharacter)
{
    kit::TextEditor editor;
    editor.SetText("日本", 6);
    editor.Select(1, 2); // inside 日: the whole character is selected
    int32 start, end;
    editor.GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    editor.Select(4, 4); // a caret inside 本 goes before it
    editor.GetSelection(&start, &end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
    // Byte 4 is inside 本, which starts at 3, so the insertion moves back to 3 and does not split
    // it.
    editor.Insert(4, "x", 1);
    EXPECT_EQ(editor.Text(), "日x本");
    // Both arguments fall inside 日, bytes 0 to 2, so the whole character goes and its neighbour x
    // stays.
    editor.Delete(1, 2);
    EXPECT_EQ(editor.Text(), "x本");
    // Offsets outside the text are clamped to its ends, here 0 and 4.
    editor.Select(-5, 100);
    editor.GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, editor.Length());
}

TEST(TextEditorTest, SetTextCleansBadBytesAndHonoursTheLength)
{
    struct
    {
        const char* bytes;
        // Given explicitly and not measured, so that a row can cut a character short, carry a NUL
        // inside its text (it is dropped) or pair a null pointer or negative length with an empty
        // result.
        int32 length;
        const char* expected;
    } const rows[] = {
        {"abc", 2, "ab"},
        {"日本", 4, "日\xEF\xBF\xBD"}, // a cut character is no character
        {"a\0b", 3, "ab"},
        {"\xC0\xAF", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong '/'
        {"\xED\xA0\x80", 3, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {nullptr, 5, ""},
        {"abc", -1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        kit::TextEditor editor;
        editor.SetText(row.bytes, row.length);
        EXPECT_EQ(editor.Text(), row.expected);
        // The caret follows the cleaned text, not the bytes passed in: 日 and one stray byte are 4
        // bytes, but become 6.
        EXPECT_EQ(editor.Caret(), editor.Length());
    }
}

// However text arrives, a field holds at most MaxBytes, cut before the first
// character that would not fit; a pasted megabyte costs no more than that.
TEST(TextEditorTest, NothingPassesTheMostBytes)
{
    const std::string huge(1 << 20, '7');
    struct
    {
        const char* name;
        int32 max;
        std::string before; // the text, all selected when `replace`
        // Replacing frees the selected bytes first: "abcd" fills a limit of 4, yet "wxyz" still
        // fits in its place and only "!" is lost.
        bool replace;
        std::string added;
        std::string expected;
    } const rows[] = {
        {"a paste past the limit", 4, "", false, "12345", "1234"},
        {"a character that would not fit whole", 4, "ab", false, "日", "ab"},
        {"a character that fits", 5, "ab", false, "日x", "ab日"},
        {"a full field", 3, "abc", false, "d", "abc"},
        {"a selection's room counts", 4, "abcd", true, "wxyz!", "wxyz"},
        {"a megabyte into a dialog field", 20, "", false, huge, huge.substr(0, 20)},
        {"a megabyte by default", kit::TextEditor::kDefaultMaxBytes, "", false, huge,
            huge.substr(0, kit::TextEditor::kDefaultMaxBytes)},
        {"bad bytes become three", 4, "a", false, "\xC0\xC0", "a\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        kit::TextEditor editor;
        // Set before the text. Each starting text fits its limit, so whatever is cut comes from
        // the added part. The limit counts bytes after cleaning: "a" and one U+FFFD make 4,
        // leaving no room for the second bad byte.
        editor.SetMaxBytes(row.max);
        editor.SetText(row.before.data(), int32(row.before.size()));
        if (row.replace) {
            editor.SelectAll();
            editor.ReplaceSelection(row.added.data(), int32(row.added.size()));
        } else {
            editor.Insert(editor.Length(), row.added.data(), int32(row.added.size()));
        }
        // Compared inside EXPECT_TRUE so that a failure prints a byte count and not a megabyte of
        // digits.
        EXPECT_TRUE(editor.Text() == row.expected) << editor.Length() << " bytes";
        EXPECT_LE(editor.Caret(), editor.Length());
    }
    // A text set past the limit, or a limit lowered under a text, is cut.
    kit::TextEditor editor;
    editor.SetMaxBytes(3);
    editor.SetText("年月", 6);
    EXPECT_EQ(editor.Text(), "年");
    // 年 needs three bytes, so under a limit of 2 it goes entirely and the caret returns to 0.
    editor.SetMaxBytes(2);
    EXPECT_EQ(editor.Text(), "");
    EXPECT_EQ(editor.Caret(), 0);
}

TEST(TextEditorTest, WordAtKeepsScriptsApart)
{
    kit::TextEditor editor;
    const char* text = "Open カレンダーを表示 now!";
    editor.SetText(text, static_cast<int32>(std::strlen(text)));
    // Looks up the word around the first occurrence of a piece of the text, which must be present.
    // WordAt gives byte offsets, the end exclusive.
    auto word = [&](const char* inside) {
        int32 at = static_cast<int32>(editor.Text().find(inside));
        auto [start, end] = editor.WordAt(at);
        return editor.Text().substr(start, end - start);
    };
    EXPECT_EQ(word("pen"), "Open");
    // The long vowel mark ー stays with the katakana before it, while the hiragana を after it is a
    // word of its own.
    EXPECT_EQ(word("ンダ"), "カレンダー");
    EXPECT_EQ(word("を"), "を");
    EXPECT_EQ(word("示"), "表示");
    EXPECT_EQ(word("!"), "!");
    EXPECT_EQ(word("ow"), "now");
    // At the very end no character follows the offset, so the word that ends there is given.
    auto [start, end] = editor.WordAt(editor.Length());
    EXPECT_EQ(editor.Text().substr(start, end - start), "!");
}

} // namespace
