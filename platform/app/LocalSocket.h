// Small helpers for the kit's Unix sockets between processes of one user
// (single launch, replicant drops): listening and connecting, the peer's
// uid, and whole reads and writes that give up at a deadline. The sockets'
// folder is SingleLaunch::SocketDirectory.
#pragma once

#include "app/SupportDefs.h"

#include <cstddef>
#include <string>

struct sockaddr_un;

namespace kit::localsocket {

// CLOCK_MONOTONIC in microseconds: the same clock in every process.
bigtime_t MonotonicNow();

// False when path does not fit a socket address.
bool FillAddress(const std::string& path, sockaddr_un* address);
// A listening stream socket bound to path (an old file there is replaced),
// non-blocking, close-on-exec. -1 on failure.
int Listen(const std::string& path);
// A connected, non-blocking stream socket, or -1 when nobody listens at
// path or the connection does not complete within timeout.
int Connect(const std::string& path, bigtime_t timeout);
// Accepts one waiting connection (non-blocking), or -1.
int Accept(int listener);
// True when the process at the other end runs as this process's user.
bool PeerIsSameUser(int fd);

// Reads or writes exactly size bytes before deadline (MonotonicNow time),
// on blocking and non-blocking sockets alike. B_TIMED_OUT at the deadline,
// B_ERROR when the peer goes away.
status_t ReadFully(int fd, void* buffer, size_t size, bigtime_t deadline);
status_t WriteFully(int fd, const void* buffer, size_t size, bigtime_t deadline);

} // namespace kit::localsocket
