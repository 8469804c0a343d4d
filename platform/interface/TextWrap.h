// Breaks text into lines that fit a width: at spaces, between CJK
// characters, and inside a word only when one word is wider than the line.
#pragma once

#include "support/SupportDefs.h"

#include <functional>
#include <string>
#include <vector>

namespace kit {

// `measure` gives the width of `length` bytes at `text`. Newlines always
// break; each line is returned without its trailing spaces.
std::vector<std::string> WrapText(const std::string& text, float width,
    const std::function<float(const char* text, int32 length)>& measure);

} // namespace kit
