// The text engine's one cache type: a map with a bound on its entries (and,
// where entries differ in size, on their summed weight), least recently
// used entries evicted first, and hit, miss and eviction counts. It has no
// lock of its own: its owner's lock guards it, as the owner's field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

namespace kit {

struct CacheStats
{
    uint64_t hits = 0;
    uint64_t misses = 0;
    uint64_t evictions = 0;
};

template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
class BoundedCache
{
public:
    explicit BoundedCache(
        std::size_t maxEntries, std::size_t maxWeight = std::numeric_limits<std::size_t>::max())
        : maxEntries(maxEntries)
        , maxWeight(maxWeight)
    { }
    BoundedCache(const BoundedCache&) = delete;
    BoundedCache& operator=(const BoundedCache&) = delete;

    // The value kept for key, now the most recently used; null (a miss)
    // when there is none. Pointers stay good until the entry is evicted
    // (by Insert, Shrink or Clear).
    Value* Find(const Key& key)
    {
        auto it = map.find(key);
        if (it == map.end()) {
            ++stats.misses;
            return nullptr;
        }
        ++stats.hits;
        MakeNewest(&*it);
        return &it->second.value;
    }

    // Keeps value for key (replacing one kept) as the most recently used,
    // then evicts the least recently used others while past a bound.
    Value& Insert(const Key& key, Value value, std::size_t weight = 1)
    {
        Value& kept = Add(key, std::move(value), weight);
        Shrink();
        return kept;
    }

    // The same without evicting: the cache may stand past its bounds until
    // the next Shrink, for an owner that holds pointers into it meanwhile.
    Value& Add(const Key& key, Value value, std::size_t weight = 1)
    {
        auto [it, fresh] = map.try_emplace(key);
        Item* item = &*it;
        if (!fresh) {
            totalWeight -= item->second.weight;
            Unlink(item);
        }
        item->second.value = std::move(value);
        item->second.weight = weight;
        totalWeight += weight;
        Link(item);
        return item->second.value;
    }

    // Adds to (or takes from) the weight of key's entry, as its value grows.
    void Reweigh(const Key& key, std::size_t weight)
    {
        auto it = map.find(key);
        if (it == map.end())
            return;
        totalWeight = totalWeight - it->second.weight + weight;
        it->second.weight = weight;
    }

    // Evicts least recently used entries, but for the newest, until within
    // both bounds; the number evicted.
    std::size_t Shrink()
    {
        std::size_t evicted = 0;
        while (oldest && oldest != newest && (map.size() > maxEntries || totalWeight > maxWeight)) {
            Item* victim = oldest;
            Unlink(victim);
            totalWeight -= victim->second.weight;
            map.erase(victim->first);
            ++evicted;
        }
        stats.evictions += evicted;
        return evicted;
    }

    void Clear()
    {
        stats.evictions += map.size();
        map.clear();
        newest = oldest = nullptr;
        totalWeight = 0;
    }

    bool Full() const { return map.size() >= maxEntries || totalWeight >= maxWeight; }
    std::size_t Size() const { return map.size(); }
    std::size_t Weight() const { return totalWeight; }
    const CacheStats& Stats() const { return stats; }

    // Each entry, newest first.
    template <class F> void ForEach(F&& f)
    {
        for (Item* i = newest; i; i = i->second.older)
            f(i->first, i->second.value);
    }

private:
    struct Slot;
    using Item = std::pair<const Key, Slot>;
    struct Slot
    {
        Value value{};
        std::size_t weight = 0;
        Item* newer = nullptr;
        Item* older = nullptr;
    };

    void Link(Item* item)
    {
        item->second.newer = nullptr;
        item->second.older = newest;
        if (newest)
            newest->second.newer = item;
        newest = item;
        if (!oldest)
            oldest = item;
    }
    void Unlink(Item* item)
    {
        Slot& s = item->second;
        (s.newer ? s.newer->second.older : newest) = s.older;
        (s.older ? s.older->second.newer : oldest) = s.newer;
        s.newer = s.older = nullptr;
    }
    void MakeNewest(Item* item)
    {
        if (item == newest)
            return;
        Unlink(item);
        Link(item);
    }

    std::unordered_map<Key, Slot, Hash, Equal> map;
    Item* newest = nullptr;
    Item* oldest = nullptr;
    std::size_t maxEntries;
    std::size_t maxWeight;
    std::size_t totalWeight = 0;
    CacheStats stats;
};

} // namespace kit
