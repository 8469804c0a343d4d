/*
 * Remembers reported kinds in a mutex-guarded set, so a repeated kind prints nothing, even with
 * different text.
 */
#include "app/ReportOnce.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace kit {

void ReportOnce(const char* kind, const std::string& what)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(kind).second)
        std::fprintf(stderr, "kit: %s\n", what.c_str());
}

} // namespace kit
