// Little-endian unsigned integers in byte buffers, the order of the kit's
// stored messages and of its socket frames, whatever the host's order.
#pragma once

#include "support/SupportDefs.h"

#include <cstddef>
#include <string>
#include <type_traits>

namespace kit {

template <typename T> void StoreLE(char* out, T value)
{
    static_assert(std::is_unsigned_v<T>);
    for (size_t i = 0; i < sizeof(T); i++)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

template <typename T> T LoadLE(const void* in)
{
    static_assert(std::is_unsigned_v<T>);
    const auto* bytes = static_cast<const unsigned char*>(in);
    T value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        value = static_cast<T>((value << 8) | bytes[i]);
    return value;
}

template <typename T> void AppendLE(std::string* out, T value)
{
    char bytes[sizeof(T)];
    StoreLE(bytes, value);
    out->append(bytes, sizeof(T));
}

} // namespace kit
