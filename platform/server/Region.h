// A set of whole pixels as disjoint inclusive rectangles: clipping of views
// and the changed area of a back buffer.
#pragma once

#include "support/Pixels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace kit {

// Rectangles kept in place up to a small count, on the heap beyond it:
// clips and changed areas are a handful of rectangles, and drawing must not
// allocate for them.
class RectList
{
public:
    static constexpr std::size_t kInline = 32;

    RectList() = default;
    RectList(const RectList&) = default;
    RectList& operator=(const RectList&) = default;
    RectList(RectList&& o) noexcept { *this = std::move(o); }
    RectList& operator=(RectList&& o) noexcept
    {
        if (this != &o) {
            std::copy(o.local.begin(), o.local.begin() + std::min(o.count, kInline), local.begin());
            heap = std::move(o.heap);
            count = o.count;
            o.clear();
        }
        return *this;
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const IRect* begin() const { return Data(); }
    const IRect* end() const { return Data() + count; }
    IRect* begin() { return Data(); }
    IRect* end() { return Data() + count; }
    void clear()
    {
        count = 0;
        heap.clear();
    }
    void push_back(const IRect& r)
    {
        if (heap.empty() && count < kInline) {
            local[count++] = r;
            return;
        }
        if (heap.empty())
            heap.assign(local.begin(), local.begin() + count);
        heap.push_back(r);
        ++count;
    }

private:
    const IRect* Data() const { return heap.empty() ? local.data() : heap.data(); }
    IRect* Data() { return heap.empty() ? local.data() : heap.data(); }

    std::array<IRect, kInline> local;
    std::vector<IRect> heap; // used, whole, once count passes kInline
    std::size_t count = 0;
};

class Region
{
public:
    Region() = default;
    explicit Region(const IRect& r) { Include(r); }

    bool IsEmpty() const { return rects.empty(); }
    std::span<const IRect> Rects() const { return {rects.begin(), rects.size()}; }
    IRect Frame() const;
    void MakeEmpty() { rects.clear(); }
    void Set(const IRect& r);
    void Include(const IRect& r);
    void Include(const Region& o);
    void Exclude(const IRect& r);
    // Takes out all of holes at once: a view above many others, or with many
    // children, costs about n log n instead of the square of n.
    void Exclude(std::span<const IRect> holes);
    void IntersectWith(const IRect& r);
    void IntersectWith(const Region& o);
    void OffsetBy(int dx, int dy);
    bool Contains(int x, int y) const;
    // Keeps at most max rectangles by merging all into their frame: the
    // changed area of a buffer needs no more precision than that.
    void Simplify(std::size_t max);

private:
    RectList rects;
};

} // namespace kit
