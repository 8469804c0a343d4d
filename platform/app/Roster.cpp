#include "app/Roster.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// mkdir -p with mode 0700 for each folder it makes.
bool MakeDirectories(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/')
            continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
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
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] == '/' ? home : "/tmp") + "/.local/share";
    }
    return base + "/kit/signatures";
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
    std::string file = dir + "/" + SignatureFileName(signature);
    // Written beside and renamed, so a reader never sees half a path.
    std::string temp = file + ".tmp." + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return B_ERROR;
    bool written = WriteAll(fd, std::string(imagePath) + "\n");
    written = close(fd) == 0 && written;
    if (!written || rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        return B_ERROR;
    }
    return B_OK;
}

status_t ResolveSignature(const char* signature, std::string* path)
{
    if (!IsValidSignature(signature) || !path)
        return B_BAD_VALUE;
    std::string file = RosterDirectory() + "/" + SignatureFileName(signature);
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return B_NAME_NOT_FOUND;
    constexpr size_t kMaxPath = 4096;
    std::string text(kMaxPath + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    text.resize(got);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.empty() || text.size() > kMaxPath || text[0] != '/'
        || text.find('\0') != std::string::npos || text.find('\n') != std::string::npos)
        return B_BAD_DATA;
    *path = std::move(text);
    return B_OK;
}

} // namespace kit
