/*
 * Reads and writes one flattened BMessage, guarded by an flock on a second file beside it. Lock
 * comes first, then Open once at the start, then Save whenever the contents change. Open can clear
 * the saving flag, which nothing sets again, so Save refuses from then on. Failures come back as
 * status codes, and Open alone also reports them on stderr.
 */
#include "ShelfStore.h"

#include "app/FileUtil.h"
#include "app/Message.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr const char* kFolders = "kit/Shelf";
constexpr const char* kFileName = "replicants";

const char* Unreadable(status_t status)
{
    switch (status) {
    case B_NOT_ALLOWED:
        return "a symbolic link";
    case B_PERMISSION_DENIED:
        return "no permission";
    case B_BAD_DATA:
    case B_BAD_TYPE:
        return "damaged, and it cannot be set aside";
    default:
        return "a read error";
    }
}

std::string StateBase()
{
    return kit::XdgDir("XDG_STATE_HOME", ".local/state");
}

} // namespace

// An empty base gives an empty path rather than one starting at the root, and Lock, Load and Save
// each fail on that. A base of /s gives /s/kit/Shelf/replicants.
ShelfStore::ShelfStore()
    : path(StateBase().empty() ? std::string() : StateBase() + "/" + kFolders + "/" + kFileName)
    , maxSize(kMaxFileSize)
    , defaultPlace(true)
{ }

ShelfStore::ShelfStore(std::string path, size_t maxSize)
    : path(std::move(path))
    , maxSize(maxSize)
    , defaultPlace(false)
{ }

ShelfStore::ShelfStore(ShelfStore&& other) noexcept
    : path(std::move(other.path))
    , maxSize(other.maxSize)
    , defaultPlace(other.defaultPlace)
    , saving(other.saving)
    , lockFd(other.lockFd)
{
    // Otherwise the destructor of the moved-from store would close the descriptor and drop the
    // lock its new owner relies on.
    other.lockFd = -1;
}

ShelfStore::~ShelfStore()
{
    if (lockFd >= 0)
        close(lockFd);
}

status_t ShelfStore::Folder() const
{
    std::string dir;
    if (defaultPlace)
        return kit::KitDirectory(StateBase(), kFolders, true, &dir);
    const size_t slash = path.rfind('/');
    // "a/b/store" needs folder "a/b", but "store" and "/store" have none to make.
    if (slash == std::string::npos || slash == 0)
        return B_OK;
    return kit::KitDirectory(path.substr(0, slash), "", true, &dir);
}

status_t ShelfStore::Lock()
{
    if (lockFd >= 0)
        return B_OK;
    if (path.empty() || Folder() != B_OK)
        return B_ERROR;
    const std::string lockPath = path + ".lock";
    // The lock has a file of its own because each save replaces the store by a rename, and a lock
    // on the old file would not carry over. Close-on-exec keeps started programs from inheriting
    // the descriptor and holding the lock on.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return B_ERROR;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno.
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? B_BUSY : B_ERROR;
    }
    lockFd = fd;
    // Only the holder of the lock saves: every other temporary is a dead
    // process's, whatever process has its number now.
    kit::RemoveStaleTemporaries(path, false);
    return B_OK;
}

status_t ShelfStore::Load(BMessage* contents) const
{
    contents->MakeEmpty();
    if (path.empty())
        return B_ERROR;
    std::string bytes;
    const status_t status = kit::ReadWholeFile(path, maxSize, &bytes);
    if (status != B_OK)
        return status;
    if (contents->Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())) != B_OK) {
        contents->MakeEmpty();
        return B_BAD_DATA;
    }
    return B_OK;
}

status_t ShelfStore::Open(BMessage* contents)
{
    const status_t status = Load(contents);
    // A missing file is an ordinary first run, so saving stays on.
    if (status == B_OK || status == B_ENTRY_NOT_FOUND)
        return status;
    if (status == B_BAD_DATA || status == B_BAD_TYPE) {
        // Set aside rather than overwritten by the next save, and beside
        // what earlier runs set aside.
        const std::string aside = kit::SetAside(path, "damaged");
        if (!aside.empty()) {
            std::fprintf(stderr, "Shelf: %s is %s; kept as %s, starting empty\n", path.c_str(),
                status == B_BAD_TYPE ? "not a regular file" : "damaged", aside.c_str());
            // The old file has been moved out of the way, so saving stays on although the status
            // returned is a failure.
            return status;
        }
    }
    // Damaged stores come here too when they could not be set aside.
    saving = false;
    std::fprintf(stderr,
        "Shelf: %s cannot be read (%s); it is left as it is and nothing is saved over it: "
        "this Shelf runs with what it has and keeps none of it\n",
        path.c_str(), Unreadable(status));
    return status;
}

status_t ShelfStore::Save(const BMessage& contents) const
{
    std::string bytes;
    if (!saving)
        return B_NOT_ALLOWED;
    if (path.empty() || contents.Flatten(&bytes) != B_OK)
        return B_ERROR;
    // Exactly maxSize bytes still pass, by default 67108864; one more is refused before the
    // existing file is touched.
    if (bytes.size() > maxSize)
        return B_NO_MEMORY;
    if (Folder() != B_OK)
        return B_ERROR;
    // The data must be on disk before the name points at it.
    return kit::WriteFileAtomically(path, bytes, true);
}
