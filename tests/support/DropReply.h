// The status at the start of a drop socket's reply (see
// platform/interface/DropChannel.h); 0 for a reply too short to hold one.
#pragma once

#include "app/SupportDefs.h"

#include <cstring>
#include <string>

inline int32 ReplyStatus(const std::string& payload)
{
    int32 status = 0;
    if (payload.size() >= 4)
        std::memcpy(&status, payload.data(), 4); // little-endian, as the frame is
    return status;
}
