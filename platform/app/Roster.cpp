/*
 * Stores one text entry per signature and decides whether the library named in it may still be
 * loaded. RegisterSignature inspects the library through an open descriptor and writes down its
 * path, file identity, runtimes and classes. ReadRosterEntry parses that text strictly, and one
 * bad line rejects the whole entry. CheckImage compares a parsed entry with the file now on disk,
 * so it belongs after reading and before loading. Registering and checking share TrustedFile, so
 * both apply the same ownership and permission rules.
 */
#include "app/Roster.h"

#include "app/FileUtil.h"
#include "app/ImageInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

bool SignatureChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
        || c == '+' || c == '-' || c == '_';
}

// Written as plain ranges because isalnum depends on the locale.
bool Alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr size_t kMaxPath = 4096;
// The path, the file and runtime lines and a few hundred class names.
constexpr size_t kMaxEntry = 256u << 10;
constexpr const char* kRosterFolders = "kit/signatures";

std::string RosterBase()
{
    return XdgDir("XDG_DATA_HOME", ".local/share");
}

bool OwnedByUserOrRoot(const struct stat& st)
{
    return st.st_uid == getuid() || st.st_uid == 0;
}

// Whether nobody but this user or root can have put the file open at fd
// at path or change it: the file, and every folder above it up to a
// root-owned one, owned by the user or root and not writable by group or
// others. False with the reason in why.
bool TrustedFile(int fd, const std::string& path, std::string* why)
{
    struct stat st;
    // Asks the descriptor rather than the path, so the file judged is the one that was opened,
    // even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = path + " is not a regular file";
        return false;
    }
    if (!OwnedByUserOrRoot(st) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *why = path
            + (OwnedByUserOrRoot(st) ? " may be written by others" : " belongs to another user");
        return false;
    }
    std::string dir = path;
    // Climbs one folder per round: for /home/me/lib/x.so it checks /home/me/lib, then /home/me,
    // then /home, and stops there if root owns it.
    for (;;) {
        const size_t slash = dir.rfind('/');
        if (slash == std::string::npos)
            break;
        // A slash at position 0 would leave an empty string, so the root folder is spelled out.
        dir = slash == 0 ? "/" : dir.substr(0, slash);
        // lstat does not follow links, so a symbolic link in place of a folder is refused here.
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            *why = dir + " is not a real folder";
            return false;
        }
        if (!OwnedByUserOrRoot(st) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            *why = "the folder " + dir
                + (OwnedByUserOrRoot(st) ? " may be written by others"
                                         : " belongs to another user");
            return false;
        }
        // The test for "/" is needed when root does not own it: rfind would keep finding the same
        // slash and the loop would not end.
        if (st.st_uid == 0 || dir == "/")
            break;
    }
    return true;
}

// Reads errno, so it must be called straight after the failed open, before another call can change
// it.
std::string OpenFailure(const std::string& path)
{
    return path
        + (errno == ELOOP ? " is a symbolic link"
                          : " cannot be opened: " + std::string(std::strerror(errno)));
}

} // namespace

bool RosterEntry::Provides(const char* className) const
{
    for (const std::string& name : classes) {
        if (name == className)
            return true;
    }
    return false;
}

bool IsValidSignature(const char* signature)
{
    if (!signature)
        return false;
    // Looks one character past the limit, enough to tell 240 (accepted) from anything longer
    // without scanning an overlong string.
    size_t length = strnlen(signature, B_MIME_TYPE_LENGTH + 1);
    if (length == 0 || length > size_t(B_MIME_TYPE_LENGTH))
        return false;
    int slashes = 0;
    bool partStart = true;
    for (size_t i = 0; i < length; i++) {
        char c = signature[i];
        if (c == '/') {
            // partStart is still set when a part is empty, so "/b" and "a//b" fail here; "a/b/c"
            // fails because the second slash raises the count to 2.
            if (partStart || ++slashes > 1)
                return false;
            partStart = true;
            continue;
        }
        if (partStart ? !Alnum(c) : !SignatureChar(c))
            return false;
        partStart = false;
    }
    // Refuses "text", which has no slash, and "text/", whose second part never began.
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
            // A qualifier needs a name before it, a second colon and at least one character after
            // it. In "kit::" the colon is at 3 and the length is 5, so 3 + 2 >= 5 refuses it.
            if (componentStart || i + 2 >= length || name[i + 1] != ':')
                return false;
            // Skips the second colon; the loop's own increment then lands on the next component's
            // first character.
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
    return RosterBase() + "/" + kRosterFolders;
}

// The signature must have passed IsValidSignature. That excludes '%', so two signatures cannot
// share a file name, and "application/x-foo" becomes "application%2Fx-foo".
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
    // A newline in the path would split the entry's first line, and the remainder would be read
    // back as a field.
    if (!IsValidSignature(signature) || !imagePath || imagePath[0] != '/'
        || std::strchr(imagePath, '\n') || strnlen(imagePath, kMaxPath + 1) > kMaxPath)
        return B_BAD_VALUE;
    const UniqueFd image = OpenForReading(imagePath);
    const int fd = image.get();
    if (fd < 0)
        return errno == ENOENT ? B_ENTRY_NOT_FOUND : B_ERROR;
    std::string why;
    ImageInfo info;
    struct stat st;
    status_t status = B_OK;
    // Ownership is checked before the contents are parsed. The last branch also fills info and st,
    // so both are set whenever status is still B_OK.
    if (!TrustedFile(fd, imagePath, &why)) {
        std::fprintf(
            stderr, "kit: %s is not registered for %s: %s\n", imagePath, signature, why.c_str());
        status = B_NOT_ALLOWED;
    } else if (ReadImageInfo(fd, &info) != B_OK || fstat(fd, &st) != 0) {
        status = B_BAD_DATA;
    }
    if (status != B_OK)
        return status;
    const FileIdentity file = FileIdentity::Of(st);
    // Written without a string stream: every program does this at start,
    // and a stream's locale brings about 0.5 MB of the C++ library's pages
    // into memory, for a few numbers.
    std::string text = std::string(imagePath) + "\nfile " + std::to_string(file.device) + ' '
        + std::to_string(file.inode) + ' ' + std::to_string(file.size) + ' '
        + std::to_string(file.modifiedSeconds) + ' ' + std::to_string(file.modifiedNanoseconds)
        + "\nruntime " + RuntimeNames(info.runtimes) + '\n';
    for (const std::string& name : info.classes)
        text += "class " + name + '\n';
    std::string dir;
    if (KitDirectory(RosterBase(), kRosterFolders, true, &dir) != B_OK)
        return B_ERROR;
    const std::string entryPath = dir + "/" + SignatureFileName(signature);
    RemoveStaleTemporaries(entryPath, true);
    // Replaced whole, so a reader never sees half an entry.
    return WriteFileAtomically(entryPath, text, false);
}

status_t ReadRosterEntry(const char* signature, RosterEntry* entry)
{
    if (!IsValidSignature(signature) || !entry)
        return B_BAD_VALUE;
    std::string dir;
    const status_t found = KitDirectory(RosterBase(), kRosterFolders, false, &dir);
    // Without the folder nothing has been registered, so the signature is simply unknown.
    if (found != B_OK)
        return found == B_ENTRY_NOT_FOUND ? B_NAME_NOT_FOUND : B_BAD_DATA;
    const std::string file = dir + "/" + SignatureFileName(signature);
    std::string text;
    const status_t status = ReadWholeFile(file, kMaxEntry, &text);
    if (status == B_ENTRY_NOT_FOUND)
        return B_NAME_NOT_FOUND;
    if (status == B_BAD_TYPE) {
        // A FIFO or a device there would be read for ever; nothing of ours.
        const std::string aside = SetAside(file, "set-aside");
        std::fprintf(stderr, "kit: the roster entry %s is not a regular file; %s\n", file.c_str(),
            aside.empty() ? "ignored" : ("set aside as " + aside).c_str());
        return B_BAD_DATA;
    }
    if (status != B_OK)
        return B_BAD_DATA;
    // Each line is written with a closing newline, so text that lacks the last one is incomplete.
    // A NUL would cut a string short wherever it is used as a C string.
    if (text.find('\0') != std::string::npos || text.empty() || text.back() != '\n')
        return B_BAD_DATA;
    // Filled locally and moved out only at the end, so the caller's entry is untouched on every
    // failure.
    RosterEntry result;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, result.path);
    if (result.path.empty() || result.path.size() > kMaxPath || result.path[0] != '/')
        return B_BAD_DATA;
    bool haveFile = false, haveRuntime = false;
    // Fields may come in any order. An unknown key, an empty line or a second "file" or "runtime"
    // line matches no branch, leaves good false and rejects the entry.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string key, value, rest;
        fields >> key;
        bool good = false;
        if (key == "file" && !haveFile) {
            FileIdentity& f = result.file;
            good = haveFile = static_cast<bool>(fields >> f.device >> f.inode >> f.size
                >> f.modifiedSeconds >> f.modifiedNanoseconds);
        } else if (key == "runtime" && !haveRuntime) {
            good = haveRuntime = (fields >> value) && ParseRuntimeNames(value, &result.runtimes);
        } else if (key == "class" && (fields >> value) && IsValidClassName(value.c_str())) {
            result.classes.push_back(value);
            good = true;
        }
        // Reading one more word succeeds only if something is left over, so "class Foo Bar" is
        // refused.
        if (!good || (fields >> rest))
            return B_BAD_DATA;
    }
    // An entry without them (an older kit's) names a file nobody checked.
    if (!haveFile || !haveRuntime)
        return B_BAD_DATA;
    *entry = std::move(result);
    return B_OK;
}

status_t ResolveSignature(const char* signature, std::string* path)
{
    if (!path)
        return B_BAD_VALUE;
    RosterEntry entry;
    const status_t status = ReadRosterEntry(signature, &entry);
    // The caller's path changes only on success.
    if (status == B_OK)
        *path = std::move(entry.path);
    return status;
}

status_t CheckImage(const RosterEntry& entry, std::string* why)
{
    const UniqueFd image = OpenForReading(entry.path);
    const int fd = image.get();
    if (fd < 0) {
        *why = OpenFailure(entry.path);
        return B_NOT_ALLOWED;
    }
    struct stat st;
    // The final fstat fills st from the same descriptor, so the identity compared below belongs to
    // the file whose ownership was just checked.
    bool trusted = TrustedFile(fd, entry.path, why) && fstat(fd, &st) == 0;
    if (!trusted)
        return B_NOT_ALLOWED;
    if (!(FileIdentity::Of(st) == entry.file)) {
        *why = entry.path
            + " is not the file that was registered (it changed since; starting its program "
              "registers it again)";
        return B_NOT_ALLOWED;
    }
    // Keeps the bits the library needs and this process lacks: needing 3 with 1 loaded leaves 2.
    // Extra runtimes in the process do no harm.
    const uint32 missing = entry.runtimes & ~LoadedRuntimes();
    if (missing != 0) {
        *why = entry.path + " was built with the " + RuntimeNames(missing)
            + " sanitizer runtime, which this program does not have";
        return B_NOT_ALLOWED;
    }
    return B_OK;
}

} // namespace kit
