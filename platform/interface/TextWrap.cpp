/*
 * Breaks lines greedily: WrapText cuts the text at newlines and hands each non-empty paragraph to
 * WrapParagraph, which walks it one UTF-8 character at a time, remembers the last allowed break
 * and cuts there once the measured width is exceeded. Offsets are in bytes throughout.
 */
#include "interface/TextWrap.h"

#include <algorithm>

namespace kit {
namespace {

int32 CharLength(unsigned char lead)
{
    // A stray continuation byte (0x80 to 0xBF) counts as one, so a walk over malformed text still
    // moves forward.
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Lead bytes of U+2E80 and up (CJK and the full-width forms): a line may
// break before and after each of them.
bool IsCjkLead(const std::string& s, size_t i)
{
    unsigned char b = s[i];
    if (b >= 0xF0)
        return true;
    if (b < 0xE2)
        return false;
    if (b > 0xE2)
        return true;
    return i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0xBA;
}

std::string TrimRight(const std::string& s)
{
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

void WrapParagraph(const std::string& p, float width,
    const std::function<float(const char*, int32)>& measure, std::vector<std::string>& out)
{
    size_t start = 0;
    while (start < p.size()) {
        size_t breakAt = std::string::npos; // last place the line may end
        size_t i = start;
        size_t previous = start;
        size_t end = p.size();
        while (i < p.size()) {
            size_t next = std::min(p.size(), i + CharLength(p[i]));
            if (i > start && (p[i] == ' ' || IsCjkLead(p, i) || IsCjkLead(p, previous)))
                breakAt = i;
            // The first character is taken even when it is too wide, so each line uses up some
            // text and the outer loop ends. With one unit per byte and width 3, "ab cd" overflows
            // at 'c' and is cut at the space, giving "ab" and "cd".
            if (i > start && measure(p.data() + start, static_cast<int32>(next - start)) > width) {
                end = breakAt != std::string::npos ? breakAt : i;
                break;
            }
            previous = i;
            i = next;
        }
        out.push_back(TrimRight(p.substr(start, end - start)));
        start = end;
        while (start < p.size() && p[start] == ' ')
            start++;
    }
}

} // namespace

std::vector<std::string> WrapText(
    const std::string& text, float width, const std::function<float(const char*, int32)>& measure)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t newline = text.find('\n', start);
        std::string paragraph = text.substr(
            start, newline == std::string::npos ? std::string::npos : newline - start);
        // An empty paragraph still makes a line: "a\n" gives "a" and "", and empty text gives one
        // empty line.
        if (paragraph.empty())
            lines.emplace_back();
        else
            WrapParagraph(paragraph, width, measure, lines);
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    return lines;
}

} // namespace kit
