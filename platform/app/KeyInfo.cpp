#include "app/KeyInfo.h"
#include "support/Locking.h"

#include <mutex>

namespace {

// One lock for the whole state so a reader never sees modifiers and keys
// from two different moments.
kit::Mutex keyMutex;
key_info keyState KIT_GUARDED_BY(keyMutex) = {};

} // namespace

status_t get_key_info(key_info* info)
{
    if (!info)
        return B_BAD_VALUE;
    kit::MutexLock lock(keyMutex);
    *info = keyState;
    return B_OK;
}

uint32 modifiers()
{
    kit::MutexLock lock(keyMutex);
    return keyState.modifiers;
}

namespace kit {

void SetModifiers(uint32 modifiers)
{
    kit::MutexLock lock(keyMutex);
    keyState.modifiers = modifiers;
}

void SetKeyState(uint32 key, bool down)
{
    if (key >= 128)
        return;
    uint8 bit = uint8(0x80 >> (key % 8));
    kit::MutexLock lock(keyMutex);
    if (down)
        keyState.key_states[key / 8] |= bit;
    else
        keyState.key_states[key / 8] &= uint8(~bit);
}

void SetKeyInfo(const key_info& info)
{
    kit::MutexLock lock(keyMutex);
    keyState = info;
}

} // namespace kit
