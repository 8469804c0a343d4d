// Failures that would otherwise go unseen (a drawing buffer that could not
// be made, a window the display refused) are written to stderr, once per
// kind: a failure met on every frame must not flood the terminal.
#pragma once

#include <string>

namespace kit {

// Writes "kit: <what>" unless a failure of this kind was reported before.
// Any thread.
void ReportOnce(const char* kind, const std::string& what);

} // namespace kit
