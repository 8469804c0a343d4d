/*
 * Finds the user's folders and reads, replaces and sets aside files. XdgDir yields a base folder
 * of the kind KitDirectory extends, checking each folder it adds. ReadWholeFile hands out bytes
 * only after checking type, owner, mode and size. WriteFileAtomically fills a temporary beside the
 * target and renames it over the target; RemoveStaleTemporaries relies on the same naming pattern
 * to clear what interrupted writes left, so the two must change together.
 */
#include "app/FileUtil.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kit {

namespace {

// The home the password database gives this user, or empty.
std::string PasswordHome()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; the fixed size serves then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so
    // both are tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

// mkdir -p, the folders it makes 0700. True when path is a folder after.
bool MakeFolders(const std::string& path)
{
    // Runs one past the last character so the final folder is made too: "/a/b" makes "/a" at i = 2
    // and "/a/b" at i = 4. Starting at 1 skips the root.
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/')
            continue;
        if (mkdir(path.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST may also mean a plain file, so the result is looked at. stat follows links: a base
    // may be a link to a folder.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string XdgDir(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    // A relative value is passed over, as it would depend on the current directory.
    if (value != nullptr && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    const std::string base = home != nullptr && home[0] == '/' ? home : PasswordHome();
    if (base.empty())
        return {};
    return base + "/" + fallback;
}

status_t KitDirectory(
    const std::string& base, const std::string& sub, bool create, std::string* path)
{
    if (base.empty() || base[0] != '/')
        return B_ENTRY_NOT_FOUND;
    if (create && !MakeFolders(base))
        return B_ERROR;
    const uid_t uid = getuid();
    std::string dir = base;
    size_t start = 0;
    while (start < sub.size()) {
        size_t end = sub.find('/', start);
        if (end == std::string::npos)
            end = sub.size();
        dir += "/" + sub.substr(start, end - start);
        start = end + 1;
        if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return B_ERROR;
        // Someone else may have made it first where others can write: it
        // must be a real folder of ours, and nobody else may enter it.
        struct stat st;
        // lstat, so that a link in the folder's place shows as a link and fails the test below.
        if (lstat(dir.c_str(), &st) != 0)
            return errno == ENOENT ? B_ENTRY_NOT_FOUND : B_ERROR;
        // A folder of ours with a wider mode, say 0755, is narrowed to 0700 and accepted; chmod is
        // reached only once type and owner fit.
        if (!S_ISDIR(st.st_mode) || st.st_uid != uid
            || ((st.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0)) {
            std::fprintf(
                stderr, "kit: %s is not a private folder of this user; not used\n", dir.c_str());
            return B_PERMISSION_DENIED;
        }
    }
    *path = dir;
    return B_OK;
}

UniqueFd OpenForReading(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; O_NOFOLLOW
    // makes a link as last component fail with ELOOP.
    return UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
}

FileIdentity FileIdentity::Of(const struct stat& info)
{
    return {info.st_dev, info.st_ino, info.st_size, static_cast<int64>(info.st_mtim.tv_sec),
        static_cast<int64>(info.st_mtim.tv_nsec)};
}

status_t ReadWholeFile(const std::string& path, size_t max, std::string* bytes)
{
    bytes->clear();
    const UniqueFd file = OpenForReading(path);
    const int fd = file.get();
    if (fd < 0) {
        if (errno == ENOENT)
            return B_ENTRY_NOT_FOUND;
        if (errno == ELOOP)
            return B_NOT_ALLOWED;
        return errno == EACCES || errno == EPERM ? B_PERMISSION_DENIED : B_ERROR;
    }
    struct stat info;
    status_t status = B_OK;
    // Asked of the open descriptor rather than the path, so the file checked is the one read even
    // if the path is replaced meanwhile.
    if (fstat(fd, &info) != 0)
        status = B_ERROR;
    else if (!S_ISREG(info.st_mode))
        status = B_BAD_TYPE;
    else if (info.st_uid != getuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        status = B_PERMISSION_DENIED;
    else if (static_cast<uint64>(info.st_size) > max)
        status = B_BAD_DATA;
    if (status != B_OK)
        return status;
    // One byte more than allowed, in case the file grew since fstat.
    std::string text(static_cast<size_t>(info.st_size) + 1, '\0');
    size_t got = 0;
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
    if (status != B_OK)
        return status;
    // With max 10, a 10-byte file that has grown to 12 fills the 11-byte buffer and is refused
    // here.
    if (got > max)
        return B_BAD_DATA;
    text.resize(got);
    *bytes = std::move(text);
    return B_OK;
}

status_t WriteFileAtomically(const std::string& path, const std::string& bytes, bool sync)
{
    // In the target's own folder, because rename cannot cross file systems; the process id keeps
    // writers in different processes apart.
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    UniqueFd file(
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    const int fd = file.get();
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
    // fsync comes before the rename, so the new name does not reach the disk ahead of its
    // contents.
    const bool written = done == bytes.size() && (!sync || fsync(fd) == 0);
    // Close stands first so that it runs whatever the writes gave, and because some write errors
    // appear only there. On failure the target keeps its old contents.
    if (!file.Close() || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return B_ERROR;
    }
    return B_OK;
}

void RemoveStaleTemporaries(const std::string& path, bool onlyDead)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    const std::string prefix = path.substr(slash + 1) + ".new-";
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr)
        return;
    // Names are gathered first and removed after the scan, so the folder does not change under
    // readdir.
    std::vector<std::string> stale;
    while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        // Nine digits at most, so the number fits pid_t and stol cannot throw.
        if (digits.empty() || digits.size() > 9
            || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 only asks whether the process exists. ESRCH means it is gone; EPERM means it
        // runs under another user, so its file stays.
        if (pid != getpid() && (!onlyDead || (kill(pid, 0) != 0 && errno == ESRCH)))
            stale.push_back(dir + "/" + name);
    }
    closedir(folder);
    for (const std::string& file : stale)
        unlink(file.c_str());
}

std::string SetAside(const std::string& path, const char* tag)
{
    for (int n = 1; n < 10000; n++) {
        const std::string aside = path + "." + tag + "-" + std::to_string(n);
        // RENAME_NOREPLACE tests and renames in one step, so an earlier file set aside is not
        // overwritten. With tag "bad" and "x.bad-1" taken, EEXIST leads on to "x.bad-2"; other
        // errors end the search with an empty result.
        if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace kit
