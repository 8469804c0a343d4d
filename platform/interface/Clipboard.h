// The system's text clipboard, through the display server.
#pragma once

#include <string>

namespace kit {

// False when the clipboard holds no text.
bool GetClipboardText(std::string* text);
void SetClipboardText(const std::string& text);

} // namespace kit
