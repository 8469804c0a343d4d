// Helpers shared by BMessage's sources: values as the bytes a field keeps.
#pragma once

#include "app/Message.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace kit {

template <typename T> std::string ValueBytes(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::string bytes(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

template <typename T> T ValueFromBytes(const std::string& bytes)
{
    T value;
    std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

} // namespace kit
