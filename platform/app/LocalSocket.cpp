/*
 * Opens, joins and serves Unix stream sockets, with poll and a deadline behind the reads and
 * writes. Listener::Start binds the socket and starts a thread running Loop, which accepts
 * connections and gives those it keeps to serve, each on a further thread. Until Stop has joined
 * it, that accepting thread alone adds or removes clients; clientsLock covers their descriptors,
 * which Stop may cut while a client's thread is closing one. A byte written to a pipe is what gets
 * Loop out of its poll.
 */
#include "app/LocalSocket.h"
#include "support/Locking.h"

#include "app/Clock.h"
#include "app/Looper.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace kit::localsocket {

namespace {

// Waits for fd to become ready for events, or for the deadline.
status_t WaitFor(int fd, short events, bigtime_t deadline)
{
    // The time left is worked out afresh on each pass, so signals and capped waits do not stretch
    // the deadline. A deadline already past gives B_TIMED_OUT even when fd is ready.
    for (;;) {
        const bigtime_t left = deadline - MonotonicNow();
        if (left <= 0)
            return B_TIMED_OUT;
        pollfd p = {fd, events, 0};
        // Rounded up, so that the last fraction of a millisecond is slept through and not spun
        // through with zero waits: 400 us left gives 1 ms, 2500 us gives 3 ms. The cap keeps the
        // value within an int; a longer wait takes another turn of the loop.
        const int milliseconds = static_cast<int>(std::min<bigtime_t>(left / 1000 + 1, 60000));
        const int n = poll(&p, 1, milliseconds);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return B_ERROR;
        // An error or hang-up on fd ends up here too, as poll reports those unasked; the caller's
        // next call on fd has to find out.
        if (n > 0)
            return B_OK;
    }
}

} // namespace

status_t SocketDirectory(std::string* path)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const uid_t uid = getuid();
    // A relative value counts as unset, since it would name a different folder in each working
    // directory.
    const std::string dir = runtime && runtime[0] == '/' ? std::string(runtime) + "/kit"
                                                         : "/tmp/kit-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return B_ERROR;
    // Someone else may have made it first (in /tmp anyone can): it must be
    // a real folder of ours, and nobody else may enter it.
    struct stat st;
    // lstat and not stat: a symbolic link is seen as itself and refused, not followed to a folder
    // elsewhere.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return B_PERMISSION_DENIED;
    if ((st.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0)
        return B_PERMISSION_DENIED;
    *path = dir;
    return B_OK;
}

bool FillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too, because the terminating zero copied below
    // needs a byte of its own.
    if (path.empty() || path.size() >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

UniqueFd Listen(const std::string& path)
{
    sockaddr_un address;
    if (!FillAddress(path, &address))
        return {};
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return {};
    // bind fails on a path that exists, and a socket file outlives the process that bound it.
    unlink(path.c_str());
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || listen(fd.get(), 16) != 0)
        return {};
    chmod(path.c_str(), 0600);
    return fd;
}

UniqueFd Connect(const std::string& path, bigtime_t timeout)
{
    sockaddr_un address;
    if (!FillAddress(path, &address))
        return {};
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd)
        return {};
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return fd;
    if (errno == EAGAIN || errno == EINPROGRESS) {
        // The listener's backlog is full: wait for room, up to the timeout.
        int error = 0;
        socklen_t length = sizeof(error);
        if (WaitFor(fd.get(), POLLOUT, MonotonicNow() + timeout) == B_OK
            && getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return fd;
    }
    return {};
}

int Accept(int listener)
{
    return accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

bool PeerIsSameUser(int fd)
{
    ucred credentials;
    socklen_t length = sizeof(credentials);
    // On Linux these are the credentials the peer had when the connection was made. A failed query
    // counts as a different user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof(credentials))
        return false;
    return credentials.uid == geteuid();
}

status_t ReadFully(int fd, void* buffer, size_t size, bigtime_t deadline)
{
    char* at = static_cast<char*>(buffer);
    // A stream may hand over less than was asked for: of 8 bytes wanted 3 may come first, and the
    // next pass asks for 5 at the advanced position. A size of 0 succeeds without touching fd.
    while (size > 0) {
        // Wait first, so that a blocking socket cannot block past the deadline.
        const status_t status = WaitFor(fd, POLLIN, deadline);
        if (status != B_OK)
            return status;
        const ssize_t n = recv(fd, at, size, MSG_DONTWAIT);
        if (n == 0)
            return B_ERROR;
        if (n < 0) {
            // Readiness can be gone again by the time recv runs; the new wait is bound by the same
            // deadline.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return B_ERROR;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return B_OK;
}

status_t WriteFully(int fd, const void* buffer, size_t size, bigtime_t deadline)
{
    const char* at = static_cast<const char*>(buffer);
    // When this fails, part of the buffer may have been sent already, so a caller cannot simply
    // send it again on the same stream.
    while (size > 0) {
        const status_t status = WaitFor(fd, POLLOUT, deadline);
        if (status != B_OK)
            return status;
        // MSG_NOSIGNAL: a peer that went away must not kill this process.
        const ssize_t n = send(fd, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return B_ERROR;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return B_OK;
}

status_t Listener::Start(const std::string& where, const char* name, ServeFunction serveWith)
{
    if (fd)
        return B_ERROR;
    UniqueFd listening = Listen(where);
    if (!listening)
        return B_ERROR;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        // Listen has already made the file, and closing the descriptor does not remove it.
        unlink(where.c_str());
        return B_ERROR;
    }
    wakeRead.reset(wake[0]);
    wakeWrite.reset(wake[1]);
    fd = std::move(listening);
    path = where;
    threadName = name;
    serve = std::move(serveWith);
    // Started last, because Loop reads the descriptors, the name and serve without a lock.
    thread = std::thread([this] { Loop(); });
    return B_OK;
}

// Must not be called from within serve, as Reap would then join the calling thread. On a listener
// that is not listening it does nothing, so the destructor can call it after an explicit Stop.
void Listener::Stop()
{
    if (!fd)
        return;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wakeWrite.get(), &byte, 1);
    if (thread.joinable())
        thread.join();
    {
        // A client waiting for bytes gives up at once.
        kit::MutexLock guard(clientsLock);
        // shutdown wakes a serve that waits on the connection but keeps the descriptor's number
        // taken, so the client's thread can still close it itself.
        for (Client& c : clients)
            if (c.fd)
                shutdown(c.fd.get(), SHUT_RDWR);
    }
    Reap(true);
    fd.reset();
    wakeRead.reset();
    wakeWrite.reset();
    unlink(path.c_str());
    path.clear();
    serve = nullptr;
}

void Listener::Reap(bool all)
{
    for (auto it = clients.begin(); it != clients.end();) {
        if (!all && !it->done.load(std::memory_order_acquire)) {
            ++it;
            continue;
        }
        // Joined without clientsLock, because a client's thread takes that lock on its way out;
        // holding it here would leave both waiting.
        it->thread.join();
        kit::MutexLock guard(clientsLock);
        it = clients.erase(it);
    }
}

void Listener::Loop()
{
    NameThisThread(threadName.c_str());
    for (;;) {
        pollfd fds[2] = {{fd.get(), POLLIN, 0}, {wakeRead.get(), POLLIN, 0}};
        // While clients are served, look in now and then to free the
        // threads of those that are done.
        if (poll(fds, 2, clients.empty() ? -1 : 500) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Done before the limit is tested below, so that finished clients give up their places
        // first.
        Reap(false);
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        UniqueFd connection(Accept(fd.get()));
        if (!connection || clients.size() >= kMaxClients)
            continue;
        const int served = connection.get();
        kit::UniqueLock guard(clientsLock);
        // A list keeps its entries in place while others come and go, so the new thread can hold a
        // reference to this one.
        Client& c = clients.emplace_back();
        c.fd = std::move(connection);
        guard.Unlock();
        try {
            c.thread = std::thread([this, &c, served] {
                NameThisThread(threadName.c_str());
                serve(served);
                // Closed at once, so the peer sees the end; under the lock,
                // so that Stop never cuts a number already reused.
                kit::MutexLock guard(clientsLock);
                c.fd.reset();
                c.done.store(true, std::memory_order_release);
            });
        } catch (const std::system_error&) {
            // No thread to be had: refused like one too many (closed with
            // its entry).
            kit::MutexLock guard(clientsLock);
            clients.pop_back();
        }
    }
}

} // namespace kit::localsocket
