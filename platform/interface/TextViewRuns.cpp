// BTextView's styled runs: fonts and colours by range, measured and drawn
// piece by piece.
#include "interface/TextRuns.h"
#include "interface/TextView.h"

#include <algorithm>
#include <cmath>
#include <new>

using kit::kDisabledTextColor;
using kit::kTextColor;

// The header and the runs share one block. text_run_array already contains one run, so an
// entryCount of 3 takes sizeof(text_run_array) plus two more text_run, and outSize receives that
// total in bytes.
text_run_array* BTextView::AllocRunArray(int32 entryCount, int32* outSize)
{
    // Zero or a negative count becomes 1, so entryCount - 1 below cannot wrap to a huge size_t.
    entryCount = std::max(entryCount, 1);
    const size_t size = sizeof(text_run_array) + sizeof(text_run) * size_t(entryCount - 1);
    auto* array = static_cast<text_run_array*>(::operator new(size));
    array->count = entryCount;
    // The block is raw memory, so each run is constructed in place before anyone assigns to its
    // font.
    for (int32 i = 0; i < entryCount; ++i)
        new (&array->runs[i]) text_run{0, BFont(), kTextColor};
    if (outSize)
        *outSize = int32(size);
    return array;
}

// Destroys as many runs as count says before releasing the block, so count must still be what it
// was when the array was made.
void BTextView::FreeRunArray(text_run_array* array)
{
    if (!array)
        return;
    for (int32 i = 0; i < array->count; ++i)
        array->runs[i].~text_run();
    ::operator delete(array);
}

text_run_array* BTextView::RunArray(int32 start, int32 end, int32* length) const
{
    start = editor.Boundary(start);
    end = editor.Boundary(end);
    text_run_array* array = runs->Copy(start, end);
    if (length)
        *length = array
            ? int32(sizeof(text_run_array) + sizeof(text_run) * size_t(array->count - 1))
            : 0;
    return array;
}

void BTextView::SetRunArray(int32 start, int32 end, const text_run_array* array)
{
    if (!array)
        return;
    start = editor.Boundary(start);
    end = editor.Boundary(end);
    // Records the range as if it had just been inserted, so StyleInserted can serve both cases. An
    // empty or reversed range gives inserted <= 0 and styles nothing.
    insertedAt = start;
    inserted = end - start;
    StyleInserted(array);
    Invalidate();
}

void BTextView::StyleInserted(const text_run_array* array)
{
    if (!array || inserted <= 0)
        return;
    BFont plain;
    GetFont(&plain);
    runs->Apply(insertedAt, inserted, *array, editor.Length(), {0, plain, kTextColor});
}

float BTextView::Width(int32 start, int32 end) const
{
    const std::string& text = editor.Text();
    if (runs->IsEmpty())
        return StringWidth(text.c_str() + start, end - start);
    float width = 0;
    runs->ForEach(start, end, [&](int32 from, int32 to, const kit::TextRuns::Run& r) {
        width += r.font.StringWidth(text.c_str() + from, to - from);
    });
    return width;
}

float BTextView::Ascent() const
{
    font_height fh;
    GetFontHeight(&fh);
    float ascent = fh.ascent;
    // The maximum covers the runs of the whole text, not one line's, and starts from the view's
    // own font: with 9 there and runs of 12 and 7, the result is 12.
    for (const kit::TextRuns::Run& r : runs->Runs()) {
        r.font.GetHeight(&fh);
        ascent = std::max(ascent, fh.ascent);
    }
    return ascent;
}

void BTextView::DrawRuns(int32 start, int32 end, BPoint where, bool dimmed)
{
    const std::string& text = editor.Text();
    // Measuring goes by the view's own font: it is put back after.
    BFont own;
    GetFont(&own);
    // where is captured by reference, so each piece starts where the last ended: from x = 10,
    // widths 30 and 20 put the pieces at 10 and 40. The high colour stays that of the last piece.
    runs->ForEach(start, end, [&](int32 from, int32 to, const kit::TextRuns::Run& r) {
        SetFont(&r.font);
        SetHighColor(dimmed ? kDisabledTextColor : r.color);
        DrawString(text.c_str() + from, to - from, where);
        where.x += r.font.StringWidth(text.c_str() + from, to - from);
    });
    SetFont(&own);
}
