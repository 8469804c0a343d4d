// KIT_ASSERT(condition): an invariant of the kit's own code, broken only by
// a mistake in it, never by what a program or the outside sends (that is
// refused with a status). Checked where NDEBUG is not defined (debug and
// the address sanitizer's builds) or KIT_ASSERTS is (the thread
// sanitizer's): a broken one says where and aborts. Elsewhere the
// condition is not evaluated.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kit {

[[noreturn]] inline void AssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "kit: %s:%d: broken invariant: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace kit

#if !defined(NDEBUG) || defined(KIT_ASSERTS)
#define KIT_ASSERT(condition)                                                                      \
    ((condition) ? static_cast<void>(0) : ::kit::AssertFailed(#condition, __FILE__, __LINE__))
#else
#define KIT_ASSERT(condition) static_cast<void>(0)
#endif
