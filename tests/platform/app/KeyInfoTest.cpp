/*
 * Checks the process-wide keyboard state: single keys and modifiers set on one side are read back
 * through get_key_info, also while another thread keeps replacing the whole record.
 */
#include "app/KeyInfo.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KeyInfo, ReadsWhatTheServerWrote)
{
    kit::SetKeyInfo({});
    kit::SetModifiers(B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
    kit::SetKeyState(0, true);
    kit::SetKeyState(9, true);
    kit::SetKeyState(127, true);
    kit::SetKeyState(128, true); // out of range: ignored
    key_info info;
    ASSERT_EQ(get_key_info(&info), B_OK);
    EXPECT_EQ(info.modifiers, uint32(B_SHIFT_KEY | B_LEFT_SHIFT_KEY));
    EXPECT_EQ(modifiers(), info.modifiers);
    // Eight keys to a byte, lowest key in the highest bit: key 9 is byte 1, bit 0x80 >> 1 = 0x40,
    // and key 127 is byte 15, bit 0x01.
    EXPECT_EQ(info.key_states[0], 0x80);
    EXPECT_EQ(info.key_states[1], 0x40);
    EXPECT_EQ(info.key_states[15], 0x01);
    kit::SetKeyState(9, false);
    ASSERT_EQ(get_key_info(&info), B_OK);
    EXPECT_EQ(info.key_states[1], 0);
    EXPECT_EQ(get_key_info(nullptr), B_BAD_VALUE);
}

TEST(KeyInfo, ReaderNeverSeesHalfAnUpdate)
{
    kit::SetKeyInfo({});
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (uint32 i = 0; !stop; i++) {
            key_info info = {};
            info.modifiers = i & 1 ? uint32(B_SHIFT_KEY) : 0u;
            for (auto& b : info.key_states)
                b = i & 1 ? 0xff : 0;
            kit::SetKeyInfo(info);
        }
    });
    int torn = 0;
    for (int i = 0; i < 10000; i++) {
        key_info info;
        get_key_info(&info);
        // The writer changes modifiers and all key bytes together, so one byte that disagrees with
        // modifiers means a mixed record.
        uint8 expected = info.modifiers ? 0xff : 0;
        for (auto b : info.key_states)
            torn += b != expected;
    }
    EXPECT_EQ(torn, 0);
    stop = true;
    writer.join();
}

} // namespace
