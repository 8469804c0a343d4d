// The styled runs of a text view: a font and a colour for each byte range,
// kept in step with the text as it is edited.
#pragma once

#include "interface/Font.h"
#include "interface/TextView.h"
#include "support/GraphicsDefs.h"

#include <functional>
#include <vector>

namespace kit {

// A text field's plain text, and all of its text while it takes no input.
inline constexpr rgb_color kTextColor = {0, 0, 0, 255};
inline constexpr rgb_color kDisabledTextColor = {110, 110, 110, 255};

class TextRuns
{
public:
    struct Run
    {
        int32 offset; // from here to the next run's offset, or the text's end
        BFont font;
        rgb_color color;
    };

    // No runs: the whole text is in the view's own font and colour.
    bool IsEmpty() const { return runs.empty(); }
    void Clear() { runs.clear(); }
    const std::vector<Run>& Runs() const { return runs; }

    // Styles [start, start + length) of a text of textLength bytes by array,
    // whose offsets count from start; the rest keeps its style, and a text
    // without runs starts as one run of plain. Offsets out of order or out
    // of the range are taken as they fall: a run that starts before the one
    // ahead of it, or past the range, is left out; the first covers start.
    void Apply(
        int32 start, int32 length, const text_run_array& array, int32 textLength, const Run& plain);
    // Follows an edit that put `inserted` bytes in place of `removed` bytes
    // at `at`: the new bytes take the style of the byte before them (at the
    // start, of the first byte).
    void Edited(int32 at, int32 removed, int32 inserted, int32 textLength);
    // The runs of [start, end) with offsets from start, as
    // BTextView::AllocRunArray makes them; null without runs.
    text_run_array* Copy(int32 start, int32 end) const;
    // Calls piece(from, to, run) for each run's part of [start, end), in
    // order of offset.
    void ForEach(
        int32 start, int32 end, const std::function<void(int32, int32, const Run&)>& piece) const;

private:
    // Drops runs that start at the same offset as the one after them, at or
    // past the text's end, or that look as the one before them.
    void Tidy(int32 textLength);
    // The index of the run holding offset (runs not empty).
    size_t IndexAt(int32 offset) const;

    std::vector<Run> runs; // offsets rising, the first at 0; empty: no runs
};

} // namespace kit
