// kit::DropChannel carries replicant drops between processes of one user.
//
// Every process that holds a shelf listens on a Unix socket
// $XDG_RUNTIME_DIR/kit/drop-<pid>.sock (folder 0700, socket 0600; the peer's
// uid is checked with SO_PEERCRED on both ends). A connection carries one
// request frame and one reply frame, then closes:
//
//   uint32 magic 'KDRP' | uint16 version 1 | uint16 kind | uint32 length |
//   length bytes of payload                         (all little-endian)
//
//   kind 1, query:   float x, float y (a point on the screen)
//   kind 2, deliver: float x, float y, float dx, float dy, flattened archive
//                    (the pointer on the screen and its offset from the
//                    dragged view's top-left corner)
//   kind 3, reply:   int32 status, and after a query that found a shelf,
//                    int64 stamp
//
// Finding the topmost shelf under the pointer: the sender asks every
// listening process (query) whether one of its shelves lies under the
// point; each answers with a stamp, the CLOCK_MONOTONIC time its shelf's
// window last came to the front (shown, clicked or active). The highest
// stamp is taken as the topmost window, and the archive is delivered there.
// A socket file whose process has died is removed by the first sender that
// finds it. A payload above kMaxPayload, a wrong magic, version or kind, a
// short or slow frame (the whole request must arrive within a second) or a
// foreign uid is refused; the listener goes on serving.
#pragma once

#include "support/Point.h"
#include "support/SupportDefs.h"

#include <string>
#include <vector>

class BMessage;

namespace kit {

namespace drop {
inline constexpr uint32 kMagic = 'KDRP';
inline constexpr uint16 kVersion = 1;
inline constexpr uint32 kMaxPayload = 4u << 20;
inline constexpr size_t kHeaderSize = 12;
// How long a sender waits for a delivery: it includes loading the sender's
// library and building the view.
inline constexpr bigtime_t kDeliverTime = 5000000;
enum Kind : uint16 {
    kQuery = 1,
    kDeliver = 2,
    kReply = 3,
};
} // namespace drop

// What a listening process offers: answered on the listener's thread.
class DropReceiver
{
public:
    virtual ~DropReceiver() = default;
    // True when a shelf of this process lies under the screen point; stamp
    // gets the time its window last came to the front.
    virtual bool ShelfAt(BPoint screenWhere, bigtime_t* stamp) = 0;
    // Rebuilds archive on the shelf under screenWhere; the status is sent back.
    virtual status_t Deliver(BMessage* archive, BPoint screenWhere, BPoint offset) = 0;
};

// A shelf of another process, found under a point.
struct DropTarget
{
    std::string socketPath;
    bigtime_t stamp = 0;
};

class DropChannel
{
public:
    // Starts this process's listener (once; later calls change nothing and
    // answer B_OK). The receiver must stay alive until Stop or exit.
    static status_t Listen(DropReceiver* receiver);
    // Stops the listener and removes its socket; also done at exit.
    static void Stop();
    // This process's socket, empty while it does not listen.
    static std::string SocketPath();

    // Asks every other listening process for a shelf under screenWhere;
    // false when none has one. The topmost (highest stamp) wins.
    static bool FindTarget(BPoint screenWhere, DropTarget* target);
    // Sends archive to the process at socketPath and returns its answer.
    static status_t Deliver(
        const std::string& socketPath, const BMessage& archive, BPoint screenWhere, BPoint offset);

    // The frame codec, for the listener, the sender and the tests.
    static std::string EncodeFrame(uint16 kind, const std::string& payload);
    // Checks a header: B_BAD_DATA for a wrong magic, version or kind,
    // B_BAD_VALUE for a length above kMaxPayload.
    static status_t DecodeHeader(const char* header, uint16* kind, uint32* length);
    // One request, one reply: connects, writes request (whole frames, as
    // encoded), reads the reply's payload. For the sender and the tests.
    static status_t Exchange(const std::string& socketPath, const std::string& request,
        std::string* replyPayload, bigtime_t timeout);
};

} // namespace kit
