#include "ShelfStore.h"

#include "app/Message.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes every missing folder of path's parent, private to the user.
bool MakeParents(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string DefaultPath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.local/state";
    }
    return base + "/kit/Shelf/replicants";
}

} // namespace

ShelfStore::ShelfStore()
    : path(DefaultPath())
{ }

ShelfStore::ShelfStore(std::string path)
    : path(std::move(path))
{ }

status_t ShelfStore::Load(BMessage* contents) const
{
    contents->MakeEmpty();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? B_ENTRY_NOT_FOUND : B_ERROR;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0
        || static_cast<size_t>(info.st_size) > kMaxFileSize) {
        close(fd);
        return B_BAD_DATA;
    }
    std::string bytes(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done != bytes.size()
        || contents->Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())) != B_OK) {
        contents->MakeEmpty();
        return B_BAD_DATA;
    }
    return B_OK;
}

status_t ShelfStore::Save(const BMessage& contents) const
{
    std::string bytes;
    if (contents.Flatten(&bytes) != B_OK || !MakeParents(path))
        return B_ERROR;
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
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
    // The data must be on disk before the name points at it.
    const bool written = done == bytes.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return B_ERROR;
    }
    return B_OK;
}
