// kit::SiblingIndex finds, among the children of one view, those stacked
// above a given one that meet an area: the pieces a visible region loses.
// A bounding-box tree over the children's rectangles, each node knowing the
// highest stacking order below it, so a view among thousands of siblings
// looks only at its neighbours.
#pragma once

#include "server/Region.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kit {

class SiblingIndex
{
public:
    struct Entry
    {
        IRect rect;
        int32_t order; // place among the siblings; later ones lie above
    };

    // Replaces the contents. Empty rectangles are left out.
    void Build(std::vector<Entry> entries);
    // Every rectangle in the index, in no particular order.
    std::span<const IRect> Rects() const { return rects; }

    // Calls visit(rect) for the rectangles of order above after that meet
    // *area. visit may shrink *area (what is left to look at); the walk ends
    // once it is empty.
    template <class Visit> void ForEachAbove(int32_t after, IRect* area, Visit&& visit) const;

private:
    struct Node
    {
        IRect box;
        int32_t maxOrder;
        uint32_t begin, end;          // range in entries when a leaf
        uint32_t left = 0, right = 0; // child nodes; 0 for a leaf
    };
    uint32_t BuildNode(uint32_t begin, uint32_t end);

    std::vector<Entry> entries;
    std::vector<IRect> rects;
    std::vector<Node> nodes;
};

template <class Visit>
void SiblingIndex::ForEachAbove(int32_t after, IRect* area, Visit&& visit) const
{
    if (nodes.empty())
        return;
    uint32_t stack[64];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0 && !area->IsEmpty()) {
        const Node& n = nodes[stack[--depth]];
        if (n.maxOrder <= after || n.box.Intersect(*area).IsEmpty())
            continue;
        if (n.left == 0) {
            for (uint32_t i = n.begin; i < n.end && !area->IsEmpty(); ++i)
                if (entries[i].order > after && !entries[i].rect.Intersect(*area).IsEmpty())
                    visit(entries[i].rect);
            continue;
        }
        stack[depth++] = n.right;
        stack[depth++] = n.left;
    }
}

} // namespace kit
