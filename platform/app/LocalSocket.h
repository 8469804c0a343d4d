// Small helpers for the kit's Unix sockets between processes of one user
// (single launch, replicant drops): their folder, listening and connecting,
// the peer's uid, whole reads and writes that give up at a deadline, and a
// listener that serves connections on a thread of its own.
//
// The sockets live in $XDG_RUNTIME_DIR/kit/, or /tmp/kit-<uid>/ when that
// variable is unset; the folder is made 0700 and must be a real folder
// owned by the user.
#pragma once

#include "support/Locking.h"

#include "app/Clock.h" // deadlines are read on its clock
#include "support/SupportDefs.h"
#include "support/UniqueFd.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

struct sockaddr_un;

namespace kit::localsocket {

// The socket folder, made and checked as described above.
// B_PERMISSION_DENIED when it is not a private folder of this user.
status_t SocketDirectory(std::string* path);

// False when path does not fit a socket address.
bool FillAddress(const std::string& path, sockaddr_un* address);
// A listening stream socket bound to path (an old file there is replaced),
// non-blocking, close-on-exec. None on failure.
UniqueFd Listen(const std::string& path);
// A connected, non-blocking stream socket, or none when nobody listens at
// path or the connection does not complete within timeout.
UniqueFd Connect(const std::string& path, bigtime_t timeout);
// Accepts one waiting connection (non-blocking), or -1.
int Accept(int listener);
// True when the process at the other end runs as this process's user.
bool PeerIsSameUser(int fd);

// Reads or writes exactly size bytes before deadline (kit::MonotonicNow),
// on blocking and non-blocking sockets alike. B_TIMED_OUT at the deadline,
// B_ERROR when the peer goes away.
status_t ReadFully(int fd, void* buffer, size_t size, bigtime_t deadline);
status_t WriteFully(int fd, const void* buffer, size_t size, bigtime_t deadline);

// A listening socket and the thread that accepts on it. Each connection is
// served on a thread of its own (serve keeps its own deadline), so an idle
// or slow client holds up only itself; it is closed after serve returns.
// At most kMaxClients are served at once: a connection beyond that is
// closed unserved. Stop, or destruction, wakes the threads, cuts the open
// connections, waits for serve to return and removes the socket.
class Listener
{
public:
    using ServeFunction = std::function<void(int connection)>;
    static constexpr size_t kMaxClients = 32;

    Listener() = default;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() { Stop(); }

    // Listens at path (see Listen) and starts the thread, named threadName.
    // B_ERROR when that cannot be done; nothing is left behind then.
    [[nodiscard]] status_t Start(
        const std::string& path, const char* threadName, ServeFunction serve);
    void Stop();
    bool IsListening() const { return bool(fd); }
    const std::string& Path() const { return path; }

private:
    struct Client
    {
        UniqueFd fd; // closed once served; under clientsLock
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void Loop();
    // Joins and closes the clients that are done, or all of them.
    void Reap(bool all);

    UniqueFd fd;
    UniqueFd wakeRead, wakeWrite;
    std::string path;
    std::string threadName;
    ServeFunction serve;
    std::thread thread;
    // The accepting thread's, and Stop's after it ended; a client's thread
    // touches only its own entry.
    std::list<Client> clients;
    kit::Mutex clientsLock;
};

} // namespace kit::localsocket
