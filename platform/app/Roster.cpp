#include "app/Roster.h"

#include "app/FileUtil.h"

#include <cstring>

namespace kit {

namespace {

bool SignatureChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
        || c == '+' || c == '-' || c == '_';
}

bool Alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

} // namespace

bool IsValidSignature(const char* signature)
{
    if (!signature)
        return false;
    size_t length = strnlen(signature, B_MIME_TYPE_LENGTH + 1);
    if (length == 0 || length > size_t(B_MIME_TYPE_LENGTH))
        return false;
    int slashes = 0;
    bool partStart = true;
    for (size_t i = 0; i < length; i++) {
        char c = signature[i];
        if (c == '/') {
            if (partStart || ++slashes > 1)
                return false;
            partStart = true;
            continue;
        }
        if (partStart ? !Alnum(c) : !SignatureChar(c))
            return false;
        partStart = false;
    }
    return slashes == 1 && !partStart;
}

bool IsValidClassName(const char* name)
{
    if (!name)
        return false;
    size_t length = strnlen(name, 256);
    if (length == 0 || length > 255)
        return false;
    bool componentStart = true;
    for (size_t i = 0; i < length; i++) {
        char c = name[i];
        if (c == ':') {
            if (componentStart || i + 2 >= length || name[i + 1] != ':')
                return false;
            i++;
            componentStart = true;
            continue;
        }
        if (componentStart ? !IdentifierStart(c) : !(IdentifierStart(c) || (c >= '0' && c <= '9')))
            return false;
        componentStart = false;
    }
    return !componentStart;
}

std::string RosterDirectory()
{
    return XdgDir("XDG_DATA_HOME", ".local/share") + "/kit/signatures";
}

std::string SignatureFileName(const char* signature)
{
    std::string name;
    for (const char* p = signature; *p; p++) {
        if (*p == '/')
            name += "%2F";
        else
            name += *p;
    }
    return name;
}

status_t RegisterSignature(const char* signature, const char* imagePath)
{
    if (!IsValidSignature(signature) || !imagePath || imagePath[0] != '/'
        || std::strchr(imagePath, '\n'))
        return B_BAD_VALUE;
    std::string dir = RosterDirectory();
    if (!MakeDirectories(dir))
        return B_ERROR;
    // Replaced whole, so a reader never sees half a path.
    return WriteFileAtomically(
        dir + "/" + SignatureFileName(signature), std::string(imagePath) + "\n", false);
}

status_t ResolveSignature(const char* signature, std::string* path)
{
    if (!IsValidSignature(signature) || !path)
        return B_BAD_VALUE;
    constexpr size_t kMaxPath = 4096;
    std::string text;
    // The path and its newline.
    const status_t status = ReadWholeFile(
        RosterDirectory() + "/" + SignatureFileName(signature), kMaxPath + 1, &text);
    if (status == B_BAD_DATA)
        return B_BAD_DATA;
    if (status != B_OK)
        return B_NAME_NOT_FOUND;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.empty() || text.size() > kMaxPath || text[0] != '/'
        || text.find('\0') != std::string::npos || text.find('\n') != std::string::npos)
        return B_BAD_DATA;
    *path = std::move(text);
    return B_OK;
}

} // namespace kit
