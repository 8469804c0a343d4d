#include "app/SingleLaunch.h"

#include "app/AppDefs.h"
#include "app/LocalSocket.h"
#include "app/Looper.h"
#include "app/Roster.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kit {

namespace {

// Arguments are small; anything near this is not a launch.
constexpr uint32 kMaxFrame = 1 << 20;
constexpr int kIoTimeoutMs = 2000;
// How long a second copy keeps trying to reach a copy that holds the lock
// but is not listening yet.
constexpr auto kConnectPatience = std::chrono::seconds(5);
constexpr char kAck = 'k';

// The kit's shared socket helpers, with this file's patience per transfer.
bool WriteAll(int fd, const char* data, size_t size)
{
    return localsocket::WriteFully(
               fd, data, size, localsocket::MonotonicNow() + kIoTimeoutMs * int64(1000))
        == B_OK;
}

bool ReadAll(int fd, char* data, size_t size)
{
    return localsocket::ReadFully(
               fd, data, size, localsocket::MonotonicNow() + kIoTimeoutMs * int64(1000))
        == B_OK;
}

bool MakeAddress(const std::string& path, sockaddr_un* address)
{
    return localsocket::FillAddress(path, address);
}

uint64 Fnv1a(const char* text)
{
    uint64 hash = 1469598103934665603ull;
    for (; *text; text++)
        hash = (hash ^ uint8(*text)) * 1099511628211ull;
    return hash;
}

} // namespace

status_t SingleLaunch::SocketDirectory(std::string* path)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    uid_t uid = getuid();
    std::string dir = runtime && runtime[0] == '/' ? std::string(runtime) + "/kit"
                                                   : "/tmp/kit-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return B_ERROR;
    // Someone else may have made it first (in /tmp anyone can): it must be
    // a real folder of ours, and nobody else may enter it.
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return B_PERMISSION_DENIED;
    if ((st.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0)
        return B_PERMISSION_DENIED;
    *path = dir;
    return B_OK;
}

std::string SingleLaunch::SocketPath(const std::string& directory, const char* signature)
{
    std::string path = directory + "/" + SignatureFileName(signature) + ".sock";
    if (path.size() < sizeof(sockaddr_un::sun_path))
        return path;
    // Too long for a socket address: a hash of the signature instead.
    char name[32];
    std::snprintf(name, sizeof name, "sig-%016llx.sock", (unsigned long long)Fnv1a(signature));
    return directory + "/" + name;
}

SingleLaunch::SingleLaunch(const char* signature)
    : signature(signature)
{ }

SingleLaunch::~SingleLaunch()
{
    if (listener.joinable()) {
        char byte = 0;
        (void)!write(wakeFds[1], &byte, 1);
        listener.join();
    }
    if (listenFd >= 0) {
        unlink(socketPath.c_str());
        close(listenFd);
    }
    for (int fd : wakeFds) {
        if (fd >= 0)
            close(fd);
    }
    if (lockFd >= 0)
        close(lockFd); // releases the lock
}

SingleLaunch::Outcome SingleLaunch::Start(
    const BMessage& arguments, std::function<void(BMessage&&)> deliverTo)
{
    std::string dir;
    if (!IsValidSignature(signature.c_str()) || SocketDirectory(&dir) != B_OK)
        return Outcome::Alone;
    socketPath = SocketPath(dir, signature.c_str());
    std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
    lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return Outcome::Alone;

    auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
    for (;;) {
        if (flock(lockFd, LOCK_EX | LOCK_NB) == 0)
            break; // first copy
        if (errno != EWOULDBLOCK)
            return Outcome::Alone;
        if (Send(socketPath, arguments) == B_OK)
            return Outcome::Forwarded;
        // The running copy may not listen yet, or be on its way out.
        if (std::chrono::steady_clock::now() > deadline)
            return Outcome::Alone;
        usleep(20'000);
    }

    sockaddr_un address;
    if (!MakeAddress(socketPath, &address) || pipe2(wakeFds, O_CLOEXEC) != 0)
        return Outcome::Alone;
    unlink(socketPath.c_str()); // left by a copy that died; we hold the lock
    listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || chmod(socketPath.c_str(), 0600) != 0 || listen(listenFd, 8) != 0) {
        if (listenFd >= 0)
            close(listenFd);
        listenFd = -1;
        return Outcome::Alone;
    }
    deliver = std::move(deliverTo);
    listener = std::thread([this] { Listen(); });
    return Outcome::Serving;
}

status_t SingleLaunch::Send(const std::string& path, const BMessage& message)
{
    sockaddr_un address;
    if (!MakeAddress(path, &address))
        return B_BAD_VALUE;
    std::string body;
    if (message.Flatten(&body) != B_OK || body.size() > kMaxFrame)
        return B_BAD_VALUE;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return B_ERROR;
    status_t status = B_ERROR;
    char length[4];
    for (int i = 0; i < 4; i++)
        length[i] = char((body.size() >> (8 * i)) & 0xff);
    char ack = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && WriteAll(fd, length, 4) && WriteAll(fd, body.data(), body.size()) && ReadAll(fd, &ack, 1)
        && ack == kAck)
        status = B_OK;
    close(fd);
    return status;
}

void SingleLaunch::Listen()
{
    kit::NameThisThread("kit launch");
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int connection = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Serve(connection);
        close(connection);
    }
}

void SingleLaunch::Serve(int connection)
{
    ucred peer;
    socklen_t peerSize = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0
        || peerSize != sizeof peer || peer.uid != getuid())
        return; // another user's process: not ours to serve
    unsigned char length[4];
    if (!ReadAll(connection, reinterpret_cast<char*>(length), 4))
        return;
    uint32 size = uint32(length[0]) | (uint32(length[1]) << 8) | (uint32(length[2]) << 16)
        | (uint32(length[3]) << 24);
    if (size > kMaxFrame)
        return;
    std::string body(size, '\0');
    BMessage message;
    if (!ReadAll(connection, body.data(), size)
        || message.Unflatten(body.data(), ssize_t(size)) != B_OK || message.what != B_ARGV_RECEIVED)
        return;
    WriteAll(connection, &kAck, 1);
    deliver(std::move(message));
}

} // namespace kit
