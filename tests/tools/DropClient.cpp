// A test client of the drop channel for the end-to-end cases:
//   DropClient X Y query       prints "found" when a shelf of another
//                              process lies under (X, Y), else "none"
//   DropClient X Y garbage     sends bytes that are no frame to that shelf
//   DropClient X Y oversized   sends a header announcing too large a payload
// and prints the status the shelf answered ("status N") or "no reply".
#include "interface/DropChannel.h"

#include "DropReply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const BPoint where(std::strtof(argv[1], nullptr), std::strtof(argv[2], nullptr));
    kit::DropTarget target;
    if (!kit::DropChannel::FindTarget(where, &target)) {
        std::printf("none\n");
        return std::strcmp(argv[3], "query") == 0 ? 0 : 1;
    }
    const std::string what = argv[3];
    if (what == "query") {
        std::printf("found\n");
        return 0;
    }
    std::string bytes;
    if (what == "garbage")
        bytes = "this is not a drop message, just some bytes";
    else if (what == "oversized")
        bytes = OversizedHeader();
    else
        return 2;
    std::string reply;
    if (kit::DropChannel::Exchange(target.socketPath, bytes, &reply, 3000000) != B_OK
        || reply.size() < 4) {
        std::printf("no reply\n");
        return 0;
    }
    std::printf("status %d\n", static_cast<int>(ReplyStatus(reply)));
    return 0;
}
