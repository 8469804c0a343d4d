/*
 * Keeps a process-wide set of kinds under a mutex; a known kind is dropped even when its text
 * differs.
 */
#include "app/ReportOnce.h"
#include "support/Locking.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace kit {

void ReportOnce(const char* kind, const std::string& what)
{
    static kit::Mutex mutex;
    static std::set<std::string> reported KIT_GUARDED_BY(mutex);
    kit::MutexLock lock(mutex);
    if (reported.insert(kind).second)
        std::fprintf(stderr, "kit: %s\n", what.c_str());
}

} // namespace kit
