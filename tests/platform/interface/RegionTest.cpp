// kit::Region against a plain pixel grid: random includes, excludes and
// intersections, past the count of rectangles it keeps in place.
#include "server/Region.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr int kSize = 48;
using Grid = std::array<std::array<bool, kSize>, kSize>;

void Apply(Grid& g, const kit::IRect& r, bool on, bool intersect = false)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            bool in = r.Contains(x, y);
            if (intersect)
                g[y][x] = g[y][x] && in;
            else if (in)
                g[y][x] = on;
        }
}

// Same pixels, and the rectangles are disjoint.
void ExpectSame(const kit::Region& region, const Grid& g)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int hits = 0;
            for (const kit::IRect& r : region.Rects())
                hits += r.Contains(x, y);
            ASSERT_EQ(hits, g[y][x] ? 1 : 0) << "at " << x << "," << y;
        }
}

TEST(RegionTest, MatchesAPixelGridThroughRandomOperations)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> coord(-4, kSize + 3), op(0, 9);
        kit::Region region;
        Grid grid{};
        size_t most = 0;
        for (int step = 0; step < 300; ++step) {
            int a = coord(rng), b = coord(rng), c = coord(rng), d = coord(rng);
            kit::IRect r{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
            int o = op(rng);
            if (o < 6) {
                region.Include(r);
                Apply(grid, r, true);
            } else if (o < 9) {
                region.Exclude(r);
                Apply(grid, r, false);
            } else {
                // Keep the grid's whole area: intersecting with a random
                // rectangle would empty the region too often.
                kit::IRect big{r.l / 4, r.t / 4, kSize - 1 - r.l / 4, kSize - 1 - r.t / 4};
                region.IntersectWith(big);
                Apply(grid, big, false, true);
            }
            most = std::max(most, region.Rects().size());
            // Copies and moves keep the pixels, in place or on the heap.
            kit::Region copy = region;
            kit::Region moved = std::move(copy);
            ASSERT_NO_FATAL_FAILURE(ExpectSame(moved, grid)) << "step " << step;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSame(region, grid));
        EXPECT_GT(most, kit::RectList::kInline) << "the heap storage was exercised";
    }
}

// Many holes at once go through banded regions instead of one by one.
TEST(RegionTest, ExcludingManyAtOnceMatchesThePixels)
{
    for (unsigned seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> coord(-4, kSize + 3), size(0, 6);
        kit::Region region({0, 0, kSize - 1, kSize - 1});
        Grid grid{};
        Apply(grid, {0, 0, kSize - 1, kSize - 1}, true);
        // First a region of many pieces, then a batch large enough to leave
        // the plain loop.
        for (int round = 0; round < 2; ++round) {
            std::vector<kit::IRect> holes;
            for (int i = 0; i < 400; ++i) {
                int x = coord(rng), y = coord(rng);
                holes.push_back({x, y, x + size(rng), y + size(rng)});
                Apply(grid, holes.back(), false);
            }
            holes.push_back({}); // an empty one changes nothing
            region.Exclude(std::span<const kit::IRect>(holes));
            ASSERT_NO_FATAL_FAILURE(ExpectSame(region, grid)) << "round " << round;
        }
    }
}

TEST(RegionTest, IncludingWhatIsThereChangesNothing)
{
    kit::Region region({0, 0, 9, 9});
    region.Include({2, 2, 5, 5});
    ASSERT_EQ(region.Rects().size(), 1u);
    EXPECT_EQ(region.Rects()[0], (kit::IRect{0, 0, 9, 9}));
    region.Exclude({20, 20, 30, 30});
    EXPECT_EQ(region.Rects().size(), 1u);
}

} // namespace
