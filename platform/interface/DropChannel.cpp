/*
 * Carries a dragged archive to a shelf in another process of the same user, over local sockets
 * named after process ids. On the sending side, FindTarget asks each other process whether it has
 * a shelf under the point and picks the answer with the highest stamp, and Deliver then sends the
 * archive to that socket. On the receiving side, Listen starts one listener per process; Serve
 * reads a single framed request, Answer passes it to the DropReceiver, and one reply goes back.
 * Both ends check the peer's user and hold the exchange to a deadline.
 */
#include "interface/DropChannel.h"
#include "support/Locking.h"

#include "app/ByteOrder.h"
#include "app/Clock.h"
#include "app/LocalSocket.h"
#include "app/Message.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <unistd.h>

namespace kit {

namespace {

namespace ls = localsocket;

// The whole request must arrive within this time; a slow or stuck client
// cannot hold the listener longer.
constexpr bigtime_t kRequestTime = 1000000;
// This applies to each socket in turn, so the waits in FindTarget add up over processes that do
// not answer.
constexpr bigtime_t kQueryTime = 500000;
constexpr size_t kPointBytes = 8;
// A reply: the status, and after a query that found a shelf, its stamp.
constexpr size_t kStatusBytes = 4;
constexpr size_t kStampBytes = 8;
// A query that finds a shelf gets 4 + 8 = 12 bytes and a refusal only the 4 of the status;
// FindTarget relies on this difference in size.
constexpr size_t kFoundReplyBytes = kStatusBytes + kStampBytes;
// Two points come before the flattened archive: where the pointer is, then its offset.
constexpr size_t kDropBytes = 16;
constexpr uint32 kMaxReply = 64;

void PutFloat(std::string* out, float f)
{
    uint32 bits;
    std::memcpy(&bits, &f, sizeof(bits));
    AppendLE(out, bits);
}

// False for a NaN or an infinity: no point on a screen.
bool GetPoint(const char* p, BPoint* point)
{
    const uint32 x = LoadLE<uint32>(p);
    const uint32 y = LoadLE<uint32>(p + 4);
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
    AppendLE(&payload, static_cast<uint32>(status));
    return DropChannel::EncodeFrame(drop::kReply, payload);
}

// Accepts exactly "drop-<pid>.sock". %n stores how far the match got but is not counted in the
// result, so end must be checked too. "drop-42.sock" sets end to 12, where the name stops;
// "drop-42.sock.bak" has a '.' there; "drop-42.tmp" never reaches %n, so end stays 0 and name[0]
// is 'd'.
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
struct DropListener
{
    kit::Mutex lock;
    // Set under the lock while the socket is stopped; the socket's clients
    // read it only while it serves.
    DropReceiver* receiver = nullptr;
    ls::Listener socket KIT_GUARDED_BY(lock);
    bool atExitSet KIT_GUARDED_BY(lock) = false;

    void Serve(int client);
    std::string Answer(uint16 kind, const std::string& payload);
};

DropListener& TheListener()
{
    static DropListener* listener = new DropListener;
    return *listener;
}

std::string DropListener::Answer(uint16 kind, const std::string& payload)
{
    if (kind == drop::kQuery) {
        BPoint where;
        if (payload.size() != kPointBytes || !GetPoint(payload.data(), &where))
            return StatusReply(B_BAD_DATA);
        bigtime_t stamp = 0;
        if (!receiver->ShelfAt(where, &stamp))
            return StatusReply(B_NAME_NOT_FOUND);
        std::string reply;
        AppendLE(&reply, static_cast<uint32>(B_OK));
        AppendLE(&reply, static_cast<uint64>(stamp));
        return DropChannel::EncodeFrame(drop::kReply, reply);
    }
    if (kind == drop::kDeliver) {
        BPoint where, offset;
        // The size test comes first, so both points are read from bytes that are there. Whatever
        // follows them is the archive.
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
        // The receiver's own status travels back to the sender as the result of its Deliver.
        return StatusReply(receiver->Deliver(&archive, where, offset));
    }
    return StatusReply(B_BAD_DATA);
}

void DropListener::Serve(int client)
{
    // One deadline covers header and payload together, so a client cannot gain time by sending in
    // small pieces. The reply gets a fresh one.
    const bigtime_t deadline = MonotonicNow() + kRequestTime;
    std::string reply;
    // Checked before any byte is read; a foreign peer gets B_NOT_ALLOWED as its reply.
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
        // DecodeHeader serves both ends and so accepts kReply, which makes no sense as a request.
        // In that case status is B_OK, and B_BAD_DATA is sent in its place.
        if (status != B_OK || kind == drop::kReply) {
            std::fprintf(stderr, "kit: drop refused: %s\n",
                status == B_BAD_VALUE ? "the message is too large" : "not a drop message");
            reply = StatusReply(status == B_OK ? B_BAD_DATA : status);
        } else {
            // DecodeHeader has already held length to kMaxPayload, which bounds this allocation.
            std::string payload(length, '\0');
            if (ls::ReadFully(client, payload.data(), length, deadline) != B_OK) {
                std::fprintf(stderr, "kit: drop refused: the message is incomplete\n");
                return;
            }
            reply = Answer(kind, payload);
        }
    }
    ls::WriteFully(client, reply.data(), reply.size(), MonotonicNow() + kRequestTime);
}

} // namespace

status_t DropChannel::Listen(DropReceiver* receiver)
{
    DropListener& l = TheListener();
    kit::MutexLock guard(l.lock);
    // A repeated call succeeds and changes nothing: the first receiver stays in use.
    if (l.socket.IsListening())
        return B_OK;
    std::string directory;
    const status_t status = ls::SocketDirectory(&directory);
    if (status != B_OK) {
        std::fprintf(stderr,
            "kit: no private runtime folder for drops; drops from other "
            "programs are off\n");
        return status;
    }
    const std::string path = directory + "/drop-" + std::to_string(getpid()) + ".sock";
    // Set before Start, because a client may be served as soon as the socket is open. Undone if
    // Start fails.
    l.receiver = receiver;
    if (l.socket.Start(path, "kit drop", [&l](int client) { l.Serve(client); }) != B_OK) {
        l.receiver = nullptr;
        return B_ERROR;
    }
    // Listening may stop and start again, but the exit handler is registered once.
    if (!l.atExitSet) {
        l.atExitSet = true;
        std::atexit([] { DropChannel::Stop(); });
    }
    return B_OK;
}

void DropChannel::Stop()
{
    DropListener& l = TheListener();
    kit::MutexLock guard(l.lock);
    // The socket stops before the receiver is cleared, since Answer uses the receiver without
    // taking the lock.
    l.socket.Stop();
    l.receiver = nullptr;
}

std::string DropChannel::SocketPath()
{
    DropListener& l = TheListener();
    kit::MutexLock guard(l.lock);
    return l.socket.Path();
}

// The header is the magic (4 bytes), version (2), kind (2) and payload length (4), all
// little-endian, at the offsets DecodeHeader reads. A query with its 8-byte point therefore makes
// a frame of 12 + 8 = 20 bytes.
std::string DropChannel::EncodeFrame(uint16 kind, const std::string& payload)
{
    std::string frame;
    frame.reserve(drop::kHeaderSize + payload.size());
    AppendLE(&frame, drop::kMagic);
    AppendLE(&frame, drop::kVersion);
    AppendLE(&frame, kind);
    AppendLE(&frame, static_cast<uint32>(payload.size()));
    frame += payload;
    return frame;
}

status_t DropChannel::DecodeHeader(const char* header, uint16* kind, uint32* length)
{
    if (LoadLE<uint32>(header) != drop::kMagic || LoadLE<uint16>(header + 4) != drop::kVersion)
        return B_BAD_DATA;
    const uint16 k = LoadLE<uint16>(header + 6);
    if (k != drop::kQuery && k != drop::kDeliver && k != drop::kReply)
        return B_BAD_DATA;
    const uint32 n = LoadLE<uint32>(header + 8);
    // An oversized length has its own status, which Serve uses to word its message. The outputs
    // are written only once every check has passed.
    if (n > drop::kMaxPayload)
        return B_BAD_VALUE;
    *kind = k;
    *length = n;
    return B_OK;
}

status_t DropChannel::Exchange(const std::string& socketPath, const std::string& request,
    std::string* replyPayload, bigtime_t timeout)
{
    const bigtime_t deadline = MonotonicNow() + timeout;
    const UniqueFd connection = ls::Connect(socketPath, timeout);
    const int fd = connection.get();
    if (fd < 0)
        return B_ENTRY_NOT_FOUND;
    // From here each step runs only while status is B_OK, so the first failure is the one
    // returned; the descriptor is closed by its owner on every path.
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
    // The limit keeps a wrong or hostile length from growing the buffer below; the replies built
    // in this file need at most 12 bytes.
    if (status == B_OK && (kind != drop::kReply || length > kMaxReply))
        status = B_BAD_DATA;
    if (status == B_OK) {
        replyPayload->assign(length, '\0');
        status = ls::ReadFully(fd, replyPayload->data(), length, deadline);
    }
    return status;
}

bool DropChannel::FindTarget(BPoint screenWhere, DropTarget* target)
{
    std::string directory;
    if (ls::SocketDirectory(&directory) != B_OK)
        return false;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return false;
    std::vector<std::pair<pid_t, std::string>> sockets;
    while (dirent* entry = readdir(dir)) {
        pid_t pid = 0;
        // This process leaves itself out and asks only the others.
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
        if (status != B_OK || reply.size() != kFoundReplyBytes
            || LoadLE<uint32>(reply.data()) != static_cast<uint32>(B_OK))
            continue;
        const bigtime_t stamp = static_cast<bigtime_t>(LoadLE<uint64>(reply.data() + kStatusBytes));
        // The highest stamp wins and a tie keeps the earlier answer: stamps 500, 900 and 700 leave
        // the process that sent 900. If no shelf is found, target is left untouched.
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
    // The points count toward the limit as well, and the receiver's DecodeHeader would refuse a
    // larger frame.
    if (flat.size() + payload.size() > drop::kMaxPayload)
        return B_BAD_VALUE;
    payload += flat;
    std::string reply;
    const status_t status
        = Exchange(socketPath, EncodeFrame(drop::kDeliver, payload), &reply, drop::kDeliverTime);
    // A failure here means the exchange itself went wrong; the value returned at the end is the
    // receiver's verdict on the drop.
    if (status != B_OK)
        return status;
    if (reply.size() < kStatusBytes)
        return B_BAD_DATA;
    return static_cast<status_t>(LoadLE<uint32>(reply.data()));
}

} // namespace kit
