// The drop transport between processes: its frames, what a listener answers
// and what it refuses while it keeps serving.
#include "interface/DropChannel.h"
#include "app/LocalSocket.h"
#include "app/Message.h"

#include "DropReply.h"
#include "TempEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using kit::DropChannel;
namespace drop = kit::drop;

namespace {

// Answers for one shelf covering (100, 100)-(299, 199) of the screen.
class FakeReceiver : public kit::DropReceiver
{
public:
    // Both ends belong to the shelf, so (299, 199) is inside and (300, 199) is not. Outside it the
    // stamp is left as it was.
    bool ShelfAt(BPoint where, bigtime_t* stamp) override
    {
        if (where.x < 100 || where.x > 299 || where.y < 100 || where.y > 199)
            return false;
        *stamp = 4242;
        return true;
    }
    // Records the last delivery for the test to read. An archive without a "class" string is
    // turned down before anything is stored or counted.
    status_t Deliver(BMessage* archive, BPoint where, BPoint offset) override
    {
        std::lock_guard guard(lock);
        const char* name = nullptr;
        if (archive->FindString("class", &name) != B_OK)
            return B_BAD_VALUE;
        lastClass = name;
        lastWhere = where;
        lastOffset = offset;
        deliveries++;
        return B_OK;
    }

    // Guards the four fields below, which the listener's side writes while the test waits; tests
    // take it before reading them.
    std::mutex lock;
    std::string lastClass;
    BPoint lastWhere;
    BPoint lastOffset;
    int deliveries = 0;
};

// Packs the values as raw four-byte floats. A query's payload is two of them, 8 bytes; a delivery
// starts with four, the point and then the offset, followed by the flattened message.
std::string Floats(std::initializer_list<float> values)
{
    std::string out;
    for (float f : values) {
        char bytes[4];
        std::memcpy(bytes, &f, 4); // the test machine is little-endian, as the frame is
        out.append(bytes, 4);
    }
    return out;
}

// Lays out the magic at byte 0, the version at 4, the kind at 6 and the payload length at 8.
// Nothing is checked and the length is only a claim, so tests can build headers that EncodeFrame
// would not give them.
std::string Header(uint32 magic, uint16 version, uint16 kind, uint32 length)
{
    std::string out(drop::kHeaderSize, '\0');
    std::memcpy(out.data(), &magic, 4);
    std::memcpy(out.data() + 4, &version, 2);
    std::memcpy(out.data() + 6, &kind, 2);
    std::memcpy(out.data() + 8, &length, 4);
    return out;
}

// Sends raw bytes, closes the sending side and reads whatever comes back.
std::string RawExchange(const std::string& path, const std::string& bytes)
{
    // release() gives up automatic closing, so the descriptor must be closed by hand below. The
    // wait is in microseconds: one second.
    const int fd = kit::localsocket::Connect(path, 1000000).release();
    if (fd < 0)
        return "no connection";
    // One deadline covers both sending and reading, so a listener that never answers costs at most
    // three seconds here.
    const bigtime_t deadline = kit::MonotonicNow() + 3000000;
    kit::localsocket::WriteFully(fd, bytes.data(), bytes.size(), deadline);
    // Tells the listener that no more bytes will come, so it can see a cut-off frame at once
    // instead of waiting for the rest. Our reading side stays open for the reply.
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[256];
    // Reads single bytes because the reply's length is unknown and ReadFully succeeds only with
    // the full count; asking for more could lose a short tail. The loop ends when the listener
    // closes or the deadline passes.
    while (kit::localsocket::ReadFully(fd, buffer, 1, deadline) == B_OK)
        reply.push_back(buffer[0]);
    close(fd);
    return reply;
}

// Each test gets its own listener, private runtime folder and receiver. The listener keeps a
// pointer to the receiver, so TearDown stops it while the members still exist.
class DropChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(DropChannel::Listen(&receiver), B_OK);
        path = DropChannel::SocketPath();
        ASSERT_FALSE(path.empty());
    }
    void TearDown() override
    {
        DropChannel::Stop();
        EXPECT_NE(access(path.c_str(), F_OK), 0) << "the socket is removed";
    }

    // A query at (150, 150) must still be answered: the listener lives on.
    // The wait outlasts a slow client's hold on the listener.
    void ExpectServing()
    {
        std::string reply;
        // Exchange hands back the payload without its header, so the status is read from the first
        // bytes. RawExchange returns the header as well, and its callers have to cut it off.
        ASSERT_EQ(DropChannel::Exchange(path,
                      DropChannel::EncodeFrame(drop::kQuery, Floats({150, 150})), &reply, 5000000),
            B_OK);
        EXPECT_EQ(ReplyStatus(reply), B_OK);
    }

    // Must stay above runtime, which is initialised from it; members are built in the order they
    // are declared.
    TempEnv env;
    const std::string runtime = env.Runtime();
    std::string path;
    FakeReceiver receiver;
};

// Two kinds of refusal are kept apart: B_BAD_DATA for a frame of an unknown magic, version or
// kind, and B_BAD_VALUE for a length over the cap. The cap itself is still allowed.
TEST(DropFrameTest, HeaderChecks)
{
    struct Case
    {
        const char* what;
        std::string header;
        status_t status;
    } cases[] = {
        {"query", Header(drop::kMagic, 1, drop::kQuery, 8), B_OK},
        {"deliver at the cap", Header(drop::kMagic, 1, drop::kDeliver, drop::kMaxPayload), B_OK},
        {"one byte over the cap", Header(drop::kMagic, 1, drop::kDeliver, drop::kMaxPayload + 1),
            B_BAD_VALUE},
        {"huge length", Header(drop::kMagic, 1, drop::kDeliver, 0xffffffff), B_BAD_VALUE},
        {"wrong magic", Header('XDRP', 1, drop::kQuery, 8), B_BAD_DATA},
        {"future version", Header(drop::kMagic, 2, drop::kQuery, 8), B_BAD_DATA},
        {"unknown kind", Header(drop::kMagic, 1, 9, 8), B_BAD_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint16 kind = 0;
        uint32 length = 0;
        EXPECT_EQ(DropChannel::DecodeHeader(c.header.data(), &kind, &length), c.status);
    }
    // Encoding and decoding must agree: eight payload bytes give a length field of 8 and a frame
    // eight bytes longer than the header.
    const std::string frame = DropChannel::EncodeFrame(drop::kQuery, "12345678");
    uint16 kind = 0;
    uint32 length = 0;
    ASSERT_EQ(DropChannel::DecodeHeader(frame.data(), &kind, &length), B_OK);
    EXPECT_EQ(kind, drop::kQuery);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(frame.size(), drop::kHeaderSize + 8);
}

TEST_F(DropChannelTest, FolderAndSocketArePrivate)
{
    struct stat info;
    ASSERT_EQ(stat((runtime + "/kit").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Only the group and other bits are tested; the owner's may be anything. The process id in the
    // name keeps the sockets of several processes in one folder apart.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_NE(path.find("/kit/drop-" + std::to_string(getpid()) + ".sock"), std::string::npos);
}

TEST_F(DropChannelTest, QueryAndDeliver)
{
    std::string reply;
    ASSERT_EQ(DropChannel::Exchange(path,
                  DropChannel::EncodeFrame(drop::kQuery, Floats({150, 120})), &reply, 1000000),
        B_OK);
    // Four bytes of status and eight of stamp.
    ASSERT_EQ(reply.size(), 12u);
    EXPECT_EQ(ReplyStatus(reply), B_OK);
    int64 stamp = 0;
    // Copied out because the stamp starts at byte 4, which need not be aligned for an eight-byte
    // integer.
    std::memcpy(&stamp, reply.data() + 4, 8);
    EXPECT_EQ(stamp, 4242);

    ASSERT_EQ(DropChannel::Exchange(
                  path, DropChannel::EncodeFrame(drop::kQuery, Floats({10, 10})), &reply, 1000000),
        B_OK);
    // (10, 10) is outside the shelf, so the exchange itself succeeds and the refusal comes in the
    // reply's status.
    EXPECT_EQ(ReplyStatus(reply), B_NAME_NOT_FOUND);

    BMessage archive;
    archive.AddString("class", "SomeView");
    archive.AddInt32("month", 6);
    EXPECT_EQ(DropChannel::Deliver(path, archive, BPoint(160, 130), BPoint(3, 90)), B_OK);
    // Taken only after Deliver has returned: the receiver needs the same lock to answer, so
    // holding it earlier would block the delivery.
    std::lock_guard guard(receiver.lock);
    EXPECT_EQ(receiver.deliveries, 1);
    EXPECT_EQ(receiver.lastClass, "SomeView");
    EXPECT_EQ(receiver.lastWhere, BPoint(160, 130));
    EXPECT_EQ(receiver.lastOffset, BPoint(3, 90));
}

TEST_F(DropChannelTest, RefusesMalformedAndKeepsServing)
{
    std::string flat;
    BMessage archive('test');
    archive.AddString("class", "SomeView");
    ASSERT_EQ(archive.Flatten(&flat), B_OK);
    std::string damaged = flat;
    // Flipping bits with a non-zero mask always changes the byte; dropping the last three bytes as
    // well makes the archive shorter than it was written.
    damaged[damaged.size() / 2] ^= 0x5a;
    damaged.resize(damaged.size() - 3);

    // A full set of four floats with a valid archive after it, so the bad coordinate is the one
    // thing left to refuse.
    const std::string nan = Floats({std::nanf(""), 5, 0, 0});
    struct Case
    {
        const char* what;
        std::string bytes;
        status_t status; // 0: the listener just closes
        // Complete but wrong frames get a status back, while cut-off ones get no bytes at all.
        // "oversized" sends its header alone, so that refusal must come before any payload is
        // read; "truncated payload" promises 1000 bytes and sends 13.
        bool answered;
    } cases[] = {
        {"wrong magic", Header('JUNK', 1, drop::kQuery, 8) + Floats({150, 150}), B_BAD_DATA, true},
        {"oversized", Header(drop::kMagic, 1, drop::kDeliver, drop::kMaxPayload + 1), B_BAD_VALUE,
            true},
        {"reply as request", Header(drop::kMagic, 1, drop::kReply, 4) + "abcd", B_BAD_DATA, true},
        {"short query", Header(drop::kMagic, 1, drop::kQuery, 4) + "abcd", B_BAD_DATA, true},
        {"not-a-number point", DropChannel::EncodeFrame(drop::kDeliver, nan + flat), B_BAD_DATA,
            true},
        {"damaged archive",
            DropChannel::EncodeFrame(drop::kDeliver, Floats({150, 150, 0, 0}) + damaged),
            B_BAD_DATA, true},
        {"garbage archive",
            DropChannel::EncodeFrame(drop::kDeliver, Floats({150, 150, 0, 0}) + "garbage"),
            B_BAD_DATA, true},
        {"truncated payload", Header(drop::kMagic, 1, drop::kDeliver, 1000) + "only a little", 0,
            false},
        {"half a header", std::string("KD"), 0, false},
        {"nothing at all", std::string(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reply = RawExchange(path, c.bytes);
        if (c.answered) {
            ASSERT_EQ(reply.size(), drop::kHeaderSize + 4);
            EXPECT_EQ(ReplyStatus(reply.substr(drop::kHeaderSize)), c.status);
        } else {
            EXPECT_TRUE(reply.empty());
        }
        // Asked after each case rather than once at the end, so a listener that died is pinned on
        // the input that did it.
        ExpectServing();
    }
    std::lock_guard guard(receiver.lock);
    // None of the bad frames may get as far as the receiver, whatever status was sent back.
    EXPECT_EQ(receiver.deliveries, 0);
}

TEST_F(DropChannelTest, SlowClientIsCutOff)
{
    // A client that sends half a header and then waits holds the listener at
    // most for the request time; others are served after it.
    const int fd = kit::localsocket::Connect(path, 1000000).release();
    ASSERT_GE(fd, 0);
    // Four bytes are less than a header, so the listener has to wait for more. MSG_NOSIGNAL turns
    // a closed connection into an error instead of a signal that would end the test program.
    ASSERT_EQ(send(fd, "KDRP", 4, MSG_NOSIGNAL), 4);
    // The slow client's descriptor is still open here; closing it first would end the wait and
    // prove nothing.
    ExpectServing();
    close(fd);
}

// Clients that send half a header each hold only themselves up: a query
// is answered while they all still wait for their own deadline.
TEST_F(DropChannelTest, HalfFramesStarveNobody)
{
    std::vector<int> slow;
    for (int i = 0; i < 4; ++i) {
        slow.push_back(kit::localsocket::Connect(path, 1000000).release());
        ASSERT_GE(slow.back(), 0);
        ASSERT_EQ(send(slow.back(), "KDRP", 4, MSG_NOSIGNAL), 4);
    }
    ExpectServing();
    for (int fd : slow) {
        char byte;
        // Without waiting, -1 means that nothing has arrived and the connection is still open. A
        // reply would give 1 and a closed connection 0, either of which would mean the listener
        // had finished with the slow client before the query.
        EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "answered only after the slow ones";
        close(fd);
    }
}

TEST_F(DropChannelTest, RefusesAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Open the way to the socket for the other user; the listener itself
    // must still refuse it.
    ASSERT_EQ(chmod(env.root.c_str(), 0711), 0);
    // The folders get the search bit for others and the socket its write bit; without them the
    // connection would fail on file permissions and never reach the listener's own check.
    ASSERT_EQ(chmod(runtime.c_str(), 0711), 0);
    ASSERT_EQ(chmod((runtime + "/kit").c_str(), 0711), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    // Built before the fork, so the child has only to connect, send and read.
    const std::string request = DropChannel::EncodeFrame(drop::kQuery, Floats({150, 150}));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is no longer root, changing the group would be
        // refused. Each exit code below names the step that failed, and 0 means the expected
        // refusal arrived.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int fd = kit::localsocket::Connect(path, 1000000).release();
        if (fd < 0)
            _exit(3);
        const bigtime_t deadline = kit::MonotonicNow() + 3000000;
        kit::localsocket::WriteFully(fd, request.data(), request.size(), deadline);
        char reply[drop::kHeaderSize + 4];
        if (kit::localsocket::ReadFully(fd, reply, sizeof(reply), deadline) != B_OK)
            _exit(4);
        int32 status = 0;
        std::memcpy(&status, reply + drop::kHeaderSize, 4);
        // _exit skips destructors and exit handlers, so the child does not take down the fixture
        // it shares with the parent, socket file included.
        _exit(status == B_NOT_ALLOWED ? 0 : 5);
    }
    int result = 0;
    ASSERT_EQ(waitpid(child, &result, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), 0);
    ExpectServing();
}

TEST(DropFolderTest, RefusesAFolderOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";
    TempEnv env;
    const std::string runtime = env.Runtime();
    // The folder exists before Listen is called and has the right mode, so its owner is the only
    // thing wrong with it. Root could still write there, so the refusal has to come from looking
    // at the owner.
    ASSERT_EQ(mkdir((runtime + "/kit").c_str(), 0700), 0);
    ASSERT_EQ(chown((runtime + "/kit").c_str(), 65534, 65534), 0);
    FakeReceiver receiver;
    EXPECT_NE(DropChannel::Listen(&receiver), B_OK);
    // A failed Listen leaves no path behind, so there is no socket name to pass on to others.
    EXPECT_TRUE(DropChannel::SocketPath().empty());
}

} // namespace
