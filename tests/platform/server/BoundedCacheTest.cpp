// The text engine's cache type: what it evicts and when, what its weight
// bound does, and what its counts say.
#include "server/BoundedCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Cache = kit::BoundedCache<std::string, int>;

std::vector<std::string> Keys(Cache& c)
{
    std::vector<std::string> keys;
    c.ForEach([&](const std::string& k, int) { keys.push_back(k); });
    return keys;
}

// Each row: the operations on a cache of three entries ("+k" inserts, "?k"
// looks up, "=k" inserts again), then the keys kept, newest first.
TEST(BoundedCache, EvictsTheLeastRecentlyUsed)
{
    struct Case
    {
        std::vector<std::string> ops;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{"+a", "+b", "+c"}, {"c", "b", "a"}},
        {{"+a", "+b", "+c", "+d"}, {"d", "c", "b"}},
        {{"+a", "+b", "+c", "?a", "+d"}, {"d", "a", "c"}},
        {{"+a", "+b", "+c", "?z", "+d"}, {"d", "c", "b"}}, // a miss changes nothing
        {{"+a", "+b", "+c", "=a", "+d", "+e"}, {"e", "d", "a"}},
        {{"+a", "?a", "?a", "+b"}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& op : c.ops)
            trace += op + " ";
        SCOPED_TRACE(trace);
        Cache cache(3);
        int n = 0;
        for (const std::string& op : c.ops) {
            const std::string key = op.substr(1);
            if (op[0] == '?')
                cache.Find(key);
            else
                cache.Insert(key, ++n);
        }
        EXPECT_EQ(Keys(cache), c.kept);
        EXPECT_LE(cache.Size(), 3u);
    }
}

TEST(BoundedCache, KeepsValuesAndCounts)
{
    Cache cache(2);
    cache.Insert("a", 1);
    cache.Insert("b", 2);
    ASSERT_NE(cache.Find("a"), nullptr);
    EXPECT_EQ(*cache.Find("a"), 1);
    *cache.Find("a") = 7; // a pointer into the cache changes what it keeps
    cache.Insert("b", 3); // replaced, not added
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(*cache.Find("b"), 3);
    EXPECT_EQ(cache.Find("c"), nullptr);
    cache.Insert("c", 4); // evicts a, used before b
    EXPECT_EQ(cache.Find("a"), nullptr);
    EXPECT_EQ(*cache.Find("c"), 4);
    const kit::CacheStats& s = cache.Stats();
    EXPECT_EQ(s.hits, 5u);
    EXPECT_EQ(s.misses, 2u);
    EXPECT_EQ(s.evictions, 1u);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Weight(), 0u);
    EXPECT_EQ(cache.Stats().evictions, 3u);
    EXPECT_EQ(cache.Find("c"), nullptr);
    cache.Insert("d", 5); // usable after a clear
    EXPECT_EQ(Keys(cache), std::vector<std::string>{"d"});
}

// A weight bound evicts by summed weight; Add holds off eviction until
// Shrink, which never evicts the newest entry.
TEST(BoundedCache, WeightBoundAndDeferredEviction)
{
    Cache cache(100, 10);
    cache.Insert("a", 0, 4);
    cache.Insert("b", 0, 4);
    cache.Insert("c", 0, 4); // 12 > 10: a goes
    EXPECT_EQ(Keys(cache), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(cache.Weight(), 8u);
    cache.Reweigh("b", 1);
    EXPECT_EQ(cache.Weight(), 5u);
    int* kept = &cache.Add("d", 9, 6); // 11, past the bound, nothing evicted
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_TRUE(cache.Full());
    EXPECT_EQ(*kept, 9);
    EXPECT_EQ(cache.Shrink(), 1u); // b, the oldest
    EXPECT_EQ(Keys(cache), (std::vector<std::string>{"d", "c"}));
    cache.Reweigh("d", 50);
    EXPECT_EQ(cache.Shrink(), 1u); // c; d alone stays past the bound
    EXPECT_EQ(Keys(cache), std::vector<std::string>{"d"});
    EXPECT_EQ(cache.Weight(), 50u);
    EXPECT_EQ(cache.Shrink(), 0u);
}

} // namespace
