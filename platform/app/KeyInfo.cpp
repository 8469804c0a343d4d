#include "app/KeyInfo.h"

#include <mutex>

namespace {

// One lock for the whole state so a reader never sees modifiers and keys
// from two different moments.
std::mutex keyMutex;
key_info keyState = {};

} // namespace

status_t get_key_info(key_info* info)
{
    if (!info)
        return B_BAD_VALUE;
    std::lock_guard lock(keyMutex);
    *info = keyState;
    return B_OK;
}

uint32 modifiers()
{
    std::lock_guard lock(keyMutex);
    return keyState.modifiers;
}

namespace kit {

void SetModifiers(uint32 modifiers)
{
    std::lock_guard lock(keyMutex);
    keyState.modifiers = modifiers;
}

void SetKeyState(uint32 key, bool down)
{
    if (key >= 128)
        return;
    uint8 bit = uint8(0x80 >> (key % 8));
    std::lock_guard lock(keyMutex);
    if (down)
        keyState.key_states[key / 8] |= bit;
    else
        keyState.key_states[key / 8] &= uint8(~bit);
}

void SetKeyInfo(const key_info& info)
{
    std::lock_guard lock(keyMutex);
    keyState = info;
}

} // namespace kit
