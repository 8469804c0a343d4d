#include "interface/DropChannel.h"

#include "app/LocalSocket.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "app/SingleLaunch.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace kit {

namespace {

namespace ls = localsocket;

// The whole request must arrive within this time; a slow or stuck client
// cannot hold the listener longer.
constexpr bigtime_t kRequestTime = 1000000;
constexpr bigtime_t kQueryTime = 500000;
// Delivery includes loading the sender's library and building the view.
constexpr bigtime_t kDeliverTime = 5000000;
constexpr size_t kPointBytes = 8;
constexpr size_t kDropBytes = 16;
constexpr uint32 kMaxReply = 64;

void PutUint32(std::string* out, uint32 v)
{
    for (int i = 0; i < 4; i++)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void PutUint16(std::string* out, uint16 v)
{
    out->push_back(static_cast<char>(v & 0xff));
    out->push_back(static_cast<char>(v >> 8));
}

void PutInt64(std::string* out, int64 v)
{
    const uint64 u = static_cast<uint64>(v);
    for (int i = 0; i < 8; i++)
        out->push_back(static_cast<char>((u >> (8 * i)) & 0xff));
}

void PutFloat(std::string* out, float f)
{
    uint32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    PutUint32(out, bits);
}

uint32 GetUint32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32>(u[3]) << 24);
}

uint16 GetUint16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16>(u[0] | (u[1] << 8));
}

int64 GetInt64(const char* p)
{
    uint64 v = 0;
    for (int i = 7; i >= 0; i--)
        v = (v << 8) | static_cast<unsigned char>(p[i]);
    return static_cast<int64>(v);
}

// False for a NaN or an infinity: no point on a screen.
bool GetPoint(const char* p, BPoint* point)
{
    uint32 x = GetUint32(p);
    uint32 y = GetUint32(p + 4);
    float fx, fy;
    std::memcpy(&fx, &x, sizeof(fx));
    std::memcpy(&fy, &y, sizeof(fy));
    if (!std::isfinite(fx) || !std::isfinite(fy))
        return false;
    *point = BPoint(fx, fy);
    return true;
}

std::string StatusReply(status_t status)
{
    std::string payload;
    PutUint32(&payload, static_cast<uint32>(status));
    return DropChannel::EncodeFrame(drop::kReply, payload);
}

bool SocketPid(const char* name, pid_t* pid)
{
    int parsed = 0;
    int end = 0;
    if (std::sscanf(name, "drop-%d.sock%n", &parsed, &end) != 1 || name[end] != '\0' || parsed <= 0)
        return false;
    *pid = parsed;
    return true;
}

// The listener: one per process, never destroyed (it may still be serving
// while static objects go away at exit).
struct Listener
{
    std::mutex lock;
    DropReceiver* receiver = nullptr;
    std::thread thread;
    int fd = -1;
    int wake[2] = {-1, -1};
    std::string path;
    bool atExitSet = false;

    void Serve(int client);
    std::string Answer(uint16 kind, const std::string& payload);
    void Loop();
};

Listener& TheListener()
{
    static Listener* listener = new Listener;
    return *listener;
}

std::string Listener::Answer(uint16 kind, const std::string& payload)
{
    if (kind == drop::kQuery) {
        BPoint where;
        if (payload.size() != kPointBytes || !GetPoint(payload.data(), &where))
            return StatusReply(B_BAD_DATA);
        bigtime_t stamp = 0;
        if (!receiver->ShelfAt(where, &stamp))
            return StatusReply(B_NAME_NOT_FOUND);
        std::string reply;
        PutUint32(&reply, B_OK);
        PutInt64(&reply, stamp);
        return DropChannel::EncodeFrame(drop::kReply, reply);
    }
    if (kind == drop::kDeliver) {
        BPoint where, offset;
        if (payload.size() < kDropBytes || !GetPoint(payload.data(), &where)
            || !GetPoint(payload.data() + kPointBytes, &offset)) {
            std::fprintf(stderr, "kit: drop refused: no drop point\n");
            return StatusReply(B_BAD_DATA);
        }
        BMessage archive;
        if (archive.Unflatten(
                payload.data() + kDropBytes, static_cast<ssize_t>(payload.size() - kDropBytes))
            != B_OK) {
            std::fprintf(stderr, "kit: drop refused: the archive is not a valid message\n");
            return StatusReply(B_BAD_DATA);
        }
        return StatusReply(receiver->Deliver(&archive, where, offset));
    }
    return StatusReply(B_BAD_DATA);
}

void Listener::Serve(int client)
{
    const bigtime_t deadline = ls::MonotonicNow() + kRequestTime;
    std::string reply;
    if (!ls::PeerIsSameUser(client)) {
        std::fprintf(stderr, "kit: drop refused: the peer belongs to another user\n");
        reply = StatusReply(B_NOT_ALLOWED);
    } else {
        char header[drop::kHeaderSize];
        if (ls::ReadFully(client, header, sizeof(header), deadline) != B_OK)
            return;
        uint16 kind = 0;
        uint32 length = 0;
        const status_t status = DropChannel::DecodeHeader(header, &kind, &length);
        if (status != B_OK || kind == drop::kReply) {
            std::fprintf(stderr, "kit: drop refused: %s\n",
                status == B_BAD_VALUE ? "the message is too large" : "not a drop message");
            reply = StatusReply(status == B_OK ? B_BAD_DATA : status);
        } else {
            std::string payload(length, '\0');
            if (ls::ReadFully(client, payload.data(), length, deadline) != B_OK) {
                std::fprintf(stderr, "kit: drop refused: the message is incomplete\n");
                return;
            }
            reply = Answer(kind, payload);
        }
    }
    ls::WriteFully(client, reply.data(), reply.size(), ls::MonotonicNow() + kRequestTime);
}

void Listener::Loop()
{
    kit::NameThisThread("kit drop");
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int client = ls::Accept(fd);
        if (client < 0)
            continue;
        Serve(client);
        close(client);
    }
}

} // namespace

status_t DropChannel::Listen(DropReceiver* receiver)
{
    Listener& l = TheListener();
    std::lock_guard guard(l.lock);
    if (l.fd >= 0)
        return B_OK;
    std::string directory;
    const status_t status = SingleLaunch::SocketDirectory(&directory);
    if (status != B_OK) {
        std::fprintf(stderr,
            "kit: no private runtime folder for drops; drops from other "
            "programs are off\n");
        return status;
    }
    const std::string path = directory + "/drop-" + std::to_string(getpid()) + ".sock";
    const int fd = ls::Listen(path);
    if (fd < 0)
        return B_ERROR;
    if (pipe2(l.wake, O_CLOEXEC) != 0) {
        close(fd);
        unlink(path.c_str());
        return B_ERROR;
    }
    l.fd = fd;
    l.path = path;
    l.receiver = receiver;
    l.thread = std::thread([&l] { l.Loop(); });
    if (!l.atExitSet) {
        l.atExitSet = true;
        std::atexit([] { DropChannel::Stop(); });
    }
    return B_OK;
}

void DropChannel::Stop()
{
    Listener& l = TheListener();
    std::lock_guard guard(l.lock);
    if (l.fd < 0)
        return;
    const char byte = 0;
    [[maybe_unused]] ssize_t written = write(l.wake[1], &byte, 1);
    if (l.thread.joinable())
        l.thread.join();
    close(l.fd);
    close(l.wake[0]);
    close(l.wake[1]);
    unlink(l.path.c_str());
    l.fd = -1;
    l.wake[0] = l.wake[1] = -1;
    l.path.clear();
    l.receiver = nullptr;
}

std::string DropChannel::SocketPath()
{
    Listener& l = TheListener();
    std::lock_guard guard(l.lock);
    return l.path;
}

std::string DropChannel::EncodeFrame(uint16 kind, const std::string& payload)
{
    std::string frame;
    frame.reserve(drop::kHeaderSize + payload.size());
    PutUint32(&frame, drop::kMagic);
    PutUint16(&frame, drop::kVersion);
    PutUint16(&frame, kind);
    PutUint32(&frame, static_cast<uint32>(payload.size()));
    frame += payload;
    return frame;
}

status_t DropChannel::DecodeHeader(const char* header, uint16* kind, uint32* length)
{
    if (GetUint32(header) != drop::kMagic || GetUint16(header + 4) != drop::kVersion)
        return B_BAD_DATA;
    const uint16 k = GetUint16(header + 6);
    if (k != drop::kQuery && k != drop::kDeliver && k != drop::kReply)
        return B_BAD_DATA;
    const uint32 n = GetUint32(header + 8);
    if (n > drop::kMaxPayload)
        return B_BAD_VALUE;
    *kind = k;
    *length = n;
    return B_OK;
}

status_t DropChannel::Exchange(const std::string& socketPath, const std::string& request,
    std::string* replyPayload, bigtime_t timeout)
{
    const bigtime_t deadline = ls::MonotonicNow() + timeout;
    const int fd = ls::Connect(socketPath, timeout);
    if (fd < 0)
        return B_ENTRY_NOT_FOUND;
    status_t status = ls::PeerIsSameUser(fd) ? B_OK : B_NOT_ALLOWED;
    if (status == B_OK)
        status = ls::WriteFully(fd, request.data(), request.size(), deadline);
    char header[drop::kHeaderSize];
    if (status == B_OK)
        status = ls::ReadFully(fd, header, sizeof(header), deadline);
    uint16 kind = 0;
    uint32 length = 0;
    if (status == B_OK)
        status = DecodeHeader(header, &kind, &length);
    if (status == B_OK && (kind != drop::kReply || length > kMaxReply))
        status = B_BAD_DATA;
    if (status == B_OK) {
        replyPayload->assign(length, '\0');
        status = ls::ReadFully(fd, replyPayload->data(), length, deadline);
    }
    close(fd);
    return status;
}

bool DropChannel::FindTarget(BPoint screenWhere, DropTarget* target)
{
    std::string directory;
    if (SingleLaunch::SocketDirectory(&directory) != B_OK)
        return false;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return false;
    std::vector<std::pair<pid_t, std::string>> sockets;
    while (dirent* entry = readdir(dir)) {
        pid_t pid = 0;
        if (SocketPid(entry->d_name, &pid) && pid != getpid())
            sockets.emplace_back(pid, directory + "/" + entry->d_name);
    }
    closedir(dir);

    std::string query;
    PutFloat(&query, screenWhere.x);
    PutFloat(&query, screenWhere.y);
    const std::string request = EncodeFrame(drop::kQuery, query);
    bool found = false;
    for (const auto& [pid, path] : sockets) {
        std::string reply;
        const status_t status = Exchange(path, request, &reply, kQueryTime);
        if (status == B_ENTRY_NOT_FOUND) {
            // Left behind by a process that died without cleaning up.
            if (kill(pid, 0) != 0 && errno == ESRCH)
                unlink(path.c_str());
            continue;
        }
        if (status != B_OK || reply.size() != 12 || GetUint32(reply.data()) != B_OK)
            continue;
        const bigtime_t stamp = GetInt64(reply.data() + 4);
        if (!found || stamp > target->stamp) {
            found = true;
            target->socketPath = path;
            target->stamp = stamp;
        }
    }
    return found;
}

status_t DropChannel::Deliver(
    const std::string& socketPath, const BMessage& archive, BPoint screenWhere, BPoint offset)
{
    std::string payload;
    PutFloat(&payload, screenWhere.x);
    PutFloat(&payload, screenWhere.y);
    PutFloat(&payload, offset.x);
    PutFloat(&payload, offset.y);
    std::string flat;
    if (archive.Flatten(&flat) != B_OK)
        return B_BAD_VALUE;
    if (flat.size() + payload.size() > drop::kMaxPayload)
        return B_BAD_VALUE;
    payload += flat;
    std::string reply;
    const status_t status
        = Exchange(socketPath, EncodeFrame(drop::kDeliver, payload), &reply, kDeliverTime);
    if (status != B_OK)
        return status;
    if (reply.size() < 4)
        return B_BAD_DATA;
    return static_cast<status_t>(GetUint32(reply.data()));
}

} // namespace kit
