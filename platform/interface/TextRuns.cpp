/*
 * Keeps a text's styles as a rising list of runs, each lasting until the next one's offset. Apply
 * and Edited change the list and finish in Tidy, which drops ties and merges equal neighbours;
 * Copy and ForEach then read it from the run IndexAt finds. The text itself is not held here, so
 * the caller passes its length and must report each edit, or the offsets drift from the bytes.
 */
#include "interface/TextRuns.h"

#include <algorithm>

namespace kit {

namespace {

bool SameStyle(const TextRuns::Run& a, const TextRuns::Run& b)
{
    return a.font == b.font && a.color == b.color;
}

} // namespace

size_t TextRuns::IndexAt(int32 offset) const
{
    // Finds the first run past offset and steps back one: with runs at 0, 5 and 9, offset 5 gives
    // index 1.
    auto after = std::upper_bound(
        runs.begin(), runs.end(), offset, [](int32 o, const Run& r) { return o < r.offset; });
    return after == runs.begin() ? 0 : size_t(after - runs.begin()) - 1;
}

void TextRuns::Apply(
    int32 start, int32 length, const text_run_array& array, int32 textLength, const Run& plain)
{
    start = std::clamp(start, 0, textLength);
    const int32 end = std::clamp(start + std::max(length, 0), start, textLength);
    if (end == start || array.count <= 0)
        return;
    if (runs.empty())
        runs.push_back({0, plain.font, plain.color});
    // What follows the range keeps the style it had.
    Run after = runs[IndexAt(end)];
    // Copied before the erase below, which also removes a run at end itself. Giving [3, 6) of a
    // one-run text of 10 bytes a new style leaves runs at 0, 3 and 6.
    after.offset = end;
    std::vector<Run> styled;
    for (int32 i = 0; i < array.count; ++i) {
        const text_run& r = array.runs[i];
        const int32 offset = i == 0 ? start : start + r.offset;
        if (offset < start || offset >= end || (!styled.empty() && offset <= styled.back().offset))
            continue;
        styled.push_back({offset, r.font, r.color});
    }
    std::erase_if(runs, [&](const Run& r) { return r.offset >= start && r.offset <= end; });
    if (end < textLength)
        styled.push_back(after);
    auto place
        = std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return r.offset > end; });
    runs.insert(place, styled.begin(), styled.end());
    Tidy(textLength);
}

void TextRuns::Edited(int32 at, int32 removed, int32 inserted, int32 textLength)
{
    if (runs.empty())
        return;
    // Run 0 is passed over, so it stays at 0 and lends its style to bytes put in at the start.
    for (size_t i = 1; i < runs.size(); ++i) {
        Run& r = runs[i];
        // With 2 bytes at 4 replaced by 3, a run at 5 moves to 7 and one at 9 to 10.
        if (r.offset < at)
            continue;
        // A run that started at the edit or inside what went now starts
        // after the new bytes; later ones move with the text.
        r.offset = r.offset <= at + removed ? at + inserted : r.offset + inserted - removed;
    }
    Tidy(textLength);
}

void TextRuns::Tidy(int32 textLength)
{
    std::vector<Run> kept;
    kept.reserve(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i];
        const bool superseded = i + 1 < runs.size() && runs[i + 1].offset <= r.offset;
        // The first run kept may sit at the text's end, so an emptied text still has a style for
        // what is typed next.
        if (superseded || (r.offset >= textLength && !kept.empty()))
            continue;
        if (!kept.empty() && SameStyle(kept.back(), r))
            continue;
        kept.push_back(r);
    }
    if (!kept.empty())
        kept.front().offset = 0;
    runs = std::move(kept);
}

text_run_array* TextRuns::Copy(int32 start, int32 end) const
{
    if (runs.empty() || end <= start)
        return nullptr;
    const size_t first = IndexAt(start);
    size_t last = first;
    while (last + 1 < runs.size() && runs[last + 1].offset < end)
        ++last;
    text_run_array* array = BTextView::AllocRunArray(int32(last - first + 1));
    for (size_t i = first; i <= last; ++i) {
        text_run& out = array->runs[i - first];
        // The first run may begin before start and is pulled up to 0: copying [3, 8) from runs at
        // 0 and 5 gives offsets 0 and 2.
        out.offset = std::max(runs[i].offset - start, 0);
        out.font = runs[i].font;
        out.color = runs[i].color;
    }
    return array;
}

void TextRuns::ForEach(
    int32 start, int32 end, const std::function<void(int32, int32, const Run&)>& piece) const
{
    if (runs.empty() || end <= start)
        return;
    for (size_t i = IndexAt(start); i < runs.size() && runs[i].offset < end; ++i) {
        const int32 to = i + 1 < runs.size() ? std::min(runs[i + 1].offset, end) : end;
        piece(std::max(runs[i].offset, start), to, runs[i]);
    }
}

} // namespace kit
