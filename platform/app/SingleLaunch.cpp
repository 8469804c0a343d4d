#include "app/SingleLaunch.h"

#include "app/AppDefs.h"
#include "app/ByteOrder.h"
#include "app/Clock.h"
#include "app/Roster.h"
#include "app/StartWatch.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

namespace kit {

namespace {

// Arguments are small; anything near this is not a launch.
constexpr uint32 kMaxFrame = 1 << 20;
constexpr bigtime_t kIoTimeout = 2000000;
constexpr size_t kLengthBytes = 4;
// How long a second copy keeps trying to reach a copy that holds the lock
// but is not listening yet: one still starting listens once it shows its
// window, or ends at its start-up limit and leaves the lock.
constexpr auto kConnectPatience = kStartLimit + std::chrono::seconds(3);
constexpr char kAck = 'k';

// The kit's shared socket helpers; one deadline covers a whole exchange.
bool WriteAll(int fd, const char* data, size_t size, bigtime_t deadline)
{
    return localsocket::WriteFully(fd, data, size, deadline) == B_OK;
}

bool ReadAll(int fd, char* data, size_t size, bigtime_t deadline)
{
    return localsocket::ReadFully(fd, data, size, deadline) == B_OK;
}

uint64 Fnv1a(const char* text)
{
    uint64 hash = 1469598103934665603ull;
    for (; *text; text++)
        hash = (hash ^ uint8(*text)) * 1099511628211ull;
    return hash;
}

// Says once why this copy runs on its own: a second start would otherwise
// open a second copy without a word.
SingleLaunch::Outcome Off(const std::string& why)
{
    const char* program = program_invocation_short_name;
    std::fprintf(stderr, "%s: single launch is off: %s\n", program && *program ? program : "kit",
        why.c_str());
    return SingleLaunch::Outcome::Alone;
}

} // namespace

std::string SingleLaunch::DisplayName()
{
    const char* server = std::getenv("KIT_SERVER");
    const char* display = std::getenv("DISPLAY");
    if ((server && std::strcmp(server, "headless") == 0) || !display || !*display)
        return "headless";
    std::string name = display;
    const size_t colon = name.rfind(':');
    const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string SingleLaunch::SocketPath(
    const std::string& directory, const char* signature, const std::string& display)
{
    // A display name may hold anything ("host:0", a path under XQuartz):
    // only plain characters go into the file name as they are.
    std::string shown;
    for (const char c : display)
        shown += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':'
            ? c
            : '_';
    std::string path = directory + "/" + SignatureFileName(signature) + "@" + shown + ".sock";
    if (path.size() < sizeof(sockaddr_un::sun_path) && shown == display)
        return path;
    // Too long for a socket address, or not plain: a hash instead.
    const std::string key = std::string(signature) + "@" + display;
    char name[32];
    std::snprintf(name, sizeof name, "sig-%016llx.sock", (unsigned long long)Fnv1a(key.c_str()));
    return directory + "/" + name;
}

SingleLaunch::SingleLaunch(const char* signature)
    : signature(signature)
{ }

SingleLaunch::~SingleLaunch()
{
    // The socket goes while the lock is held: a new first copy's own socket
    // must not be removed.
    listener.Stop();
    if (lockFd >= 0)
        close(lockFd); // releases the lock
}

SingleLaunch::Outcome SingleLaunch::Start(
    const BMessage& arguments, std::function<void(BMessage&&)> deliverTo, bool listenNow)
{
    std::string dir;
    if (!IsValidSignature(signature.c_str()))
        return Off("\"" + signature + "\" is no application signature");
    if (localsocket::SocketDirectory(&dir) != B_OK) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        return Off(std::string("no private folder for its socket in ")
            + (runtime && runtime[0] == '/' ? runtime : "/tmp")
            + " (it must be a folder of this user's that it can write in)");
    }
    socketPath = SocketPath(dir, signature.c_str(), DisplayName());
    sockaddr_un address;
    if (!localsocket::FillAddress(socketPath, &address))
        return Off("the socket's path " + socketPath + " is longer than the "
            + std::to_string(sizeof address.sun_path - 1) + " bytes a socket's name can be");
    std::string lockPath = socketPath.substr(0, socketPath.size() - 5) + ".lock";
    lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return Off(lockPath + ": " + std::strerror(errno));

    auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
    for (;;) {
        if (flock(lockFd, LOCK_EX | LOCK_NB) == 0)
            break; // first copy
        if (errno != EWOULDBLOCK)
            return Off(lockPath + ": " + std::strerror(errno));
        if (Send(socketPath, arguments) == B_OK)
            return Outcome::Forwarded;
        // The running copy may not listen yet, or be on its way out.
        if (std::chrono::steady_clock::now() > deadline)
            return Off("the copy that holds " + lockPath + " does not answer");
        usleep(20'000);
    }

    deliver = std::move(deliverTo);
    if (listenNow)
        Listen();
    return Outcome::Serving;
}

void SingleLaunch::Listen()
{
    // Listening replaces a socket left by a copy that died; we hold the lock.
    if (listener.Start(socketPath, "kit launch", [this](int connection) { Serve(connection); })
        != B_OK)
        Off("cannot listen on " + socketPath);
}

status_t SingleLaunch::Send(const std::string& path, const BMessage& message)
{
    sockaddr_un address;
    if (!localsocket::FillAddress(path, &address))
        return B_BAD_VALUE;
    std::string body;
    if (message.Flatten(&body) != B_OK || body.size() > kMaxFrame)
        return B_BAD_VALUE;
    const UniqueFd connection = localsocket::Connect(path, kIoTimeout);
    const int fd = connection.get();
    if (fd < 0)
        return B_ERROR;
    char length[kLengthBytes];
    StoreLE(length, static_cast<uint32>(body.size()));
    char ack = 0;
    const bigtime_t deadline = MonotonicNow() + kIoTimeout;
    const bool acknowledged = WriteAll(fd, length, sizeof length, deadline)
        && WriteAll(fd, body.data(), body.size(), deadline) && ReadAll(fd, &ack, 1, deadline)
        && ack == kAck;
    return acknowledged ? B_OK : B_ERROR;
}

void SingleLaunch::Serve(int connection)
{
    if (!localsocket::PeerIsSameUser(connection))
        return; // another user's process: not ours to serve
    const bigtime_t deadline = MonotonicNow() + kIoTimeout;
    char length[kLengthBytes];
    if (!ReadAll(connection, length, sizeof length, deadline))
        return;
    const uint32 size = LoadLE<uint32>(length);
    if (size > kMaxFrame)
        return;
    std::string body(size, '\0');
    BMessage message;
    if (!ReadAll(connection, body.data(), size, deadline)
        || message.Unflatten(body.data(), ssize_t(size)) != B_OK || message.what != B_ARGV_RECEIVED)
        return;
    WriteAll(connection, &kAck, 1, deadline);
    deliver(std::move(message));
}

} // namespace kit
