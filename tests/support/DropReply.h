// The status at the start of a drop socket's reply (see
// platform/interface/DropChannel.h), 0 for a reply too short to hold one;
// and a well-formed header that announces a payload above the limit.
#pragma once

#include "app/ByteOrder.h"
#include "interface/DropChannel.h"
#include "support/SupportDefs.h"

#include <cstring>
#include <string>

inline int32 ReplyStatus(const std::string& payload)
{
    int32 status = 0;
    if (payload.size() >= 4)
        std::memcpy(&status, payload.data(), 4); // little-endian, as the frame is
    return status;
}

inline std::string OversizedHeader()
{
    std::string header;
    kit::AppendLE(&header, kit::drop::kMagic);
    kit::AppendLE(&header, kit::drop::kVersion);
    kit::AppendLE(&header, static_cast<uint16>(kit::drop::kDeliver));
    kit::AppendLE(&header, kit::drop::kMaxPayload + 1);
    return header;
}
