// Window threads refresh today's date while others read it; no reader may
// see a value out of range or a snapshot mixed from two refreshes.
#include "YYMMDD.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

TEST(TodayConcurrency, RefreshesAndSnapshotsNeverMix)
{
    const char* texts[] = {"Tue Dec 31 23:59:59 2024\n", "Wed Jan  1 00:00:00 2025\n"};
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    getToday(); // the variables hold zeros until the first refresh
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; i++) {
                if (t % 2 == 0)
                    setTodayFromClockText(texts[i % 2]);
                else
                    getToday();
            }
        });
    }
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            while (!stop) {
                const TodaySnapshot s = lastTodaySnapshot();
                const std::int32_t m = thisMonth;
                const std::int32_t w = dayOfWeek;
                if (m < 1 || m > 12 || w < 0 || w > 6 || s.month < 1 || s.month > 12)
                    faults++;
                // The clock text and the numbers of one snapshot agree.
                if (std::strcmp(s.timebuf, texts[0]) == 0 && (s.year != 2024 || s.day != 31))
                    faults++;
                if (std::strcmp(s.timebuf, texts[1]) == 0 && (s.year != 2025 || s.day != 1))
                    faults++;
            }
        });
    }
    for (int t = 0; t < 4; t++)
        threads[t].join();
    stop = true;
    for (std::size_t t = 4; t < threads.size(); t++)
        threads[t].join();
    EXPECT_EQ(faults, 0);
}
