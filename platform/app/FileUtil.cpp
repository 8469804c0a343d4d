#include "app/FileUtil.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

std::string XdgDir(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/" + fallback;
}

bool MakeDirectories(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

status_t ReadWholeFile(const std::string& path, size_t max, std::string* bytes)
{
    bytes->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? B_ENTRY_NOT_FOUND : B_ERROR;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || static_cast<uint64>(info.st_size) > max) {
        close(fd);
        return B_BAD_DATA;
    }
    // One byte more than allowed, in case the file grew since fstat.
    std::string text(static_cast<size_t>(info.st_size) + 1, '\0');
    size_t got = 0;
    status_t status = B_OK;
    while (got < text.size()) {
        const ssize_t n = read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            status = B_ERROR;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (status != B_OK)
        return status;
    if (got > max)
        return B_BAD_DATA;
    text.resize(got);
    *bytes = std::move(text);
    return B_OK;
}

status_t WriteFileAtomically(const std::string& path, const std::string& bytes, bool sync)
{
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    const int fd
        = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return B_ERROR;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == bytes.size() && (!sync || fsync(fd) == 0);
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return B_ERROR;
    }
    return B_OK;
}

} // namespace kit
