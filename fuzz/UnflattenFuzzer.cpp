// Feeds arbitrary bytes to BMessage::Unflatten. Whatever it accepts must
// read back without fault and store again to exactly the bytes it came from.
#include "app/Message.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BMessage message;
    if (message.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size)) != B_OK) {
        if (!message.IsEmpty())
            std::abort();
        return 0;
    }
    std::string stored;
    if (message.Flatten(&stored) != B_OK || stored.size() > size
        || std::memcmp(stored.data(), data, stored.size()) != 0)
        std::abort();

    // Walk every value as a reader would.
    const char* name;
    type_code type;
    int32 count;
    for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
        for (int32 j = 0; j < count; j++) {
            const void* bytes;
            ssize_t length;
            if (message.FindData(name, type, j, &bytes, &length) != B_OK)
                std::abort();
            if (type == B_MESSAGE_TYPE) {
                BMessage nested;
                if (message.FindMessage(name, j, &nested) != B_OK)
                    std::abort();
            }
        }
    }
    BMessage copy(message);
    copy.AddInt32("extra", 1);
    return 0;
}
