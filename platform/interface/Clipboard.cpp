/*
 * Passes text to and from the display server's clipboard, refusing a null destination before
 * asking.
 */
#include "interface/Clipboard.h"

#include "server/Server.h"

namespace kit {

bool GetClipboardText(std::string* text)
{
    if (!text)
        return false;
    return Server::Get().GetClipboard(text);
}

void SetClipboardText(const std::string& text)
{
    Server::Get().SetClipboard(text);
}

} // namespace kit
