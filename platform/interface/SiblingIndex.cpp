/*
 * Builds the bounding-box tree that ForEachAbove walks. Build copies out the rectangles, then
 * BuildNode splits the entries in place, so each node stands for one contiguous range of them. A
 * node's box and highest order cover its whole range, which lets the walk skip a branch after one
 * test.
 */
#include "interface/SiblingIndex.h"

#include <algorithm>

namespace kit {

namespace {

constexpr uint32_t kLeafSize = 8;

} // namespace

void SiblingIndex::Build(std::vector<Entry> all)
{
    entries.clear();
    rects.clear();
    nodes.clear();
    for (const Entry& e : all)
        if (!e.rect.IsEmpty())
            entries.push_back(e);
    if (entries.empty())
        return;
    // Filled before BuildNode reorders entries. The next Build overwrites it, so a span from
    // Rects() must not be kept across one.
    rects.reserve(entries.size());
    for (const Entry& e : entries)
        rects.push_back(e.rect);
    nodes.reserve(2 * entries.size() / kLeafSize + 1);
    BuildNode(0, uint32_t(entries.size()));
}

// Halves by the median centre along the wider spread of centres, so the
// depth stays near log2(n / kLeafSize), well inside the walk's fixed stack.
uint32_t SiblingIndex::BuildNode(uint32_t begin, uint32_t end)
{
    // A node takes its place before its children, so the root is 0 and no child ever is, which
    // leaves 0 free to mark a leaf.
    const uint32_t self = uint32_t(nodes.size());
    nodes.push_back({{}, -1, begin, end});
    IRect box;
    IRect centres{
        entries[begin].rect.l, entries[begin].rect.t, entries[begin].rect.l, entries[begin].rect.t};
    int32_t maxOrder = -1;
    for (uint32_t i = begin; i < end; ++i) {
        const IRect& r = entries[i].rect;
        box = box.Union(r);
        const int cx = r.l + (r.r - r.l) / 2, cy = r.t + (r.b - r.t) / 2;
        centres = centres.Union({cx, cy, cx, cy});
        maxOrder = std::max(maxOrder, entries[i].order);
    }
    if (end - begin > kLeafSize) {
        const bool alongX = centres.Width() >= centres.Height();
        const uint32_t mid = begin + (end - begin) / 2;
        std::nth_element(entries.begin() + begin, entries.begin() + mid, entries.begin() + end,
            [alongX](const Entry& a, const Entry& b) {
                return alongX
                    ? a.rect.l + (a.rect.r - a.rect.l) / 2 < b.rect.l + (b.rect.r - b.rect.l) / 2
                    : a.rect.t + (a.rect.b - a.rect.t) / 2 < b.rect.t + (b.rect.b - b.rect.t) / 2;
            });
        const uint32_t left = BuildNode(begin, mid);
        const uint32_t right = BuildNode(mid, end);
        nodes[self].left = left;
        nodes[self].right = right;
    }
    // Written by index, as the recursion may have grown the vector and moved the nodes: 18 entries
    // make 7 nodes where Build reserved 5.
    nodes[self].box = box;
    nodes[self].maxOrder = maxOrder;
    return self;
}

} // namespace kit
