/*
 * Tests a message container twice over: as typed, named fields in memory, and as the flat bytes it
 * is stored in. EveryType builds one filled message and ExpectEveryType checks it field by field,
 * so tests that copy, fail a call or round-trip the message can end with the same full check. Flat
 * turns a message into bytes, which the reading tests then cut, patch or scramble before handing
 * them to Unflatten. ExpectRefused holds the rule for bad input: an error comes back and the
 * target ends up empty. Tests share no state, because each builds its own messages.
 */
#include "app/Message.h"
#include "app/InternalMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

// One message holding every field type, two values each where it matters.
BMessage EveryType()
{
    // The nested message gets its own code and two field types, so the checks can tell a kept
    // inner message from an empty one.
    BMessage nested('nest');
    nested.AddInt32("inner", -7);
    nested.AddString("text", "deep");

    BMessage m('abcd');
    // Integer fields use the ends of their ranges, where a lost sign or a narrowed value would
    // show.
    m.AddInt8("i8", -128);
    m.AddInt8("i8", 127);
    m.AddInt16("i16", -32768);
    m.AddInt32("i32", INT32_MIN);
    m.AddInt32("i32", 123456);
    m.AddInt64("i64", INT64_MIN);
    m.AddBool("b", true);
    m.AddBool("b", false);
    m.AddFloat("f", 1.5f);
    m.AddDouble("d", -2.25);
    m.AddString("s", "h\xc3\xa9llo");
    m.AddString("s", "");
    m.AddPointer("p", &m);
    m.AddPoint("pt", BPoint(3.5f, -4));
    m.AddRect("r", BRect(1, 2, 30, 40));
    m.AddMessage("m", &nested);
    // Zeros at both ends show that length, not a terminator, decides how much is stored. "raw"
    // takes all five bytes, "custom" only the first three: 0, 1, 2.
    const char raw[] = {0, 1, 2, 3, 0};
    m.AddData("raw", B_RAW_TYPE, raw, sizeof raw);
    m.AddData("custom", 'cust', raw, 3);
    return m;
}

// Uses EXPECT, not ASSERT, because a fatal assertion returns without a value and this function
// returns a string. It also ties FlattenedSize to the bytes really written for each message the
// tests flatten through it.
std::string Flat(const BMessage& m)
{
    std::string bytes;
    EXPECT_EQ(m.Flatten(&bytes), B_OK);
    EXPECT_EQ(ssize_t(bytes.size()), m.FlattenedSize());
    return bytes;
}

// A failed ASSERT leaves only this helper, not the test that called it. The fatal checks guard the
// reads after them, since most of the locals have no value until their Find call succeeds. Any
// change to EveryType needs the matching change here.
void ExpectEveryType(const BMessage& m)
{
    int8 i8;
    int16 i16;
    int32 i32;
    int64 i64;
    bool b;
    float f;
    double d;
    const char* s;
    void* p;
    BPoint pt;
    BRect r;
    BMessage nested;
    EXPECT_EQ(m.what, uint32('abcd'));
    ASSERT_EQ(m.FindInt8("i8", 1, &i8), B_OK);
    EXPECT_EQ(i8, 127);
    ASSERT_EQ(m.FindInt16("i16", &i16), B_OK);
    EXPECT_EQ(i16, -32768);
    ASSERT_EQ(m.FindInt32("i32", 0, &i32), B_OK);
    EXPECT_EQ(i32, INT32_MIN);
    ASSERT_EQ(m.FindInt64("i64", &i64), B_OK);
    EXPECT_EQ(i64, INT64_MIN);
    ASSERT_EQ(m.FindBool("b", 0, &b), B_OK);
    EXPECT_TRUE(b);
    ASSERT_EQ(m.FindBool("b", 1, &b), B_OK);
    EXPECT_FALSE(b);
    ASSERT_EQ(m.FindFloat("f", &f), B_OK);
    EXPECT_EQ(f, 1.5f);
    ASSERT_EQ(m.FindDouble("d", &d), B_OK);
    EXPECT_EQ(d, -2.25);
    ASSERT_EQ(m.FindString("s", &s), B_OK);
    EXPECT_STREQ(s, "h\xc3\xa9llo");
    ASSERT_EQ(m.FindString("s", 1, &s), B_OK);
    EXPECT_STREQ(s, "");
    // The stored value is the address of a local in EveryType, which has ended by now. Only
    // non-null can be expected, and the pointer must not be followed.
    ASSERT_EQ(m.FindPointer("p", &p), B_OK);
    EXPECT_NE(p, nullptr);
    ASSERT_EQ(m.FindPoint("pt", &pt), B_OK);
    EXPECT_EQ(pt, BPoint(3.5f, -4));
    ASSERT_EQ(m.FindRect("r", &r), B_OK);
    EXPECT_EQ(r, BRect(1, 2, 30, 40));
    ASSERT_EQ(m.FindMessage("m", &nested), B_OK);
    EXPECT_EQ(nested.what, uint32('nest'));
    ASSERT_EQ(nested.FindInt32("inner", &i32), B_OK);
    EXPECT_EQ(i32, -7);
    const void* data;
    ssize_t size;
    ASSERT_EQ(m.FindData("raw", B_RAW_TYPE, &data, &size), B_OK);
    ASSERT_EQ(size, 5);
    // Compared with memcmp because the data begins with a zero, where a string comparison would
    // stop at once.
    EXPECT_EQ(std::memcmp(data, "\0\1\2\3\0", 5), 0);
    ASSERT_EQ(m.FindData("custom", 'cust', &data, &size), B_OK);
    EXPECT_EQ(size, 3);
}

TEST(MessageFields, EveryTypeStoresAndFindsItsValues)
{
    ExpectEveryType(EveryType());
}

TEST(MessageFields, ErrorsAreTheDocumentedCodes)
{
    BMessage m = EveryType();
    int32 i32;
    const char* s;
    // One character more than B_FIELD_NAME_LENGTH, so it is the shortest name over that constant.
    std::string longName(B_FIELD_NAME_LENGTH + 1, 'x');
    // The lambdas capture by reference and all run on the same message, so a call that wrongly
    // changed it could upset later rows as well as the final check. "i32" holds two values, which
    // makes index 2 the first one past the end. The inner-zero row passes four bytes, 'a', 0, 'b',
    // 0, so its ending is right and only the middle is wrong.
    struct Case
    {
        const char* what;
        std::function<status_t()> call;
        status_t expected;
    } cases[] = {
        {"missing name", [&] { return m.FindInt32("nope", &i32); }, B_NAME_NOT_FOUND},
        {"wrong type", [&] { return m.FindInt32("s", &i32); }, B_BAD_TYPE},
        {"index past end", [&] { return m.FindInt32("i32", 2, &i32); }, B_BAD_INDEX},
        {"negative index", [&] { return m.FindInt32("i32", -1, &i32); }, B_BAD_INDEX},
        {"null name", [&] { return m.FindInt32(nullptr, &i32); }, B_BAD_VALUE},
        {"null out", [&] { return m.FindString("s", static_cast<const char**>(nullptr)); },
            B_BAD_VALUE},
        {"add other type to field", [&] { return m.AddString("i32", "x"); }, B_BAD_TYPE},
        {"add null string", [&] { return m.AddString("s", static_cast<const char*>(nullptr)); },
            B_BAD_VALUE},
        {"name too long", [&] { return m.AddInt32(longName.c_str(), 1); }, B_BAD_VALUE},
        {"replace missing", [&] { return m.ReplaceInt32("nope", 1); }, B_NAME_NOT_FOUND},
        {"replace wrong type", [&] { return m.ReplaceString("i32", "x"); }, B_BAD_TYPE},
        {"replace bad index", [&] { return m.ReplaceInt32("i32", 5, 1); }, B_BAD_INDEX},
        {"data of wrong fixed size", [&] { return m.AddData("x", B_INT32_TYPE, "ab", 2); },
            B_BAD_VALUE},
        {"string data without zero", [&] { return m.AddData("x", B_STRING_TYPE, "ab", 2); },
            B_BAD_VALUE},
        {"string data with inner zero", [&] { return m.AddData("x", B_STRING_TYPE, "a\0b", 4); },
            B_BAD_VALUE},
        {"message data that is no message",
            [&] { return m.AddData("x", B_MESSAGE_TYPE, "garbage", 7); }, B_BAD_VALUE},
        {"bool data not 0 or 1", [&] { return m.AddData("x", B_BOOL_TYPE, "\2", 1); }, B_BAD_VALUE},
        {"any type is no type", [&] { return m.AddData("x", B_ANY_TYPE, "a", 1); }, B_BAD_VALUE},
        {"remove missing", [&] { return m.RemoveName("nope"); }, B_NAME_NOT_FOUND},
        {"remove bad index", [&] { return m.RemoveData("i32", 2); }, B_BAD_INDEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.expected);
    }
    // None of the failures changed anything.
    ExpectEveryType(m);
    // The int32 row for "x" offered two bytes where four are needed, and must not have created the
    // field.
    EXPECT_FALSE(m.HasInt32("x"));
    ASSERT_EQ(m.FindString("s", &s), B_OK);
}

TEST(MessageFields, ReplaceRemoveAndInfo)
{
    BMessage m = EveryType();
    // "i32" goes from INT32_MIN, 123456 to INT32_MIN, 99. The call for "s" names no index and
    // changes the first value.
    EXPECT_EQ(m.ReplaceInt32("i32", 1, 99), B_OK);
    EXPECT_EQ(m.ReplaceString("s", "new"), B_OK);
    int32 i32;
    const char* s;
    ASSERT_EQ(m.FindInt32("i32", 1, &i32), B_OK);
    EXPECT_EQ(i32, 99);
    ASSERT_EQ(m.FindString("s", &s), B_OK);
    EXPECT_STREQ(s, "new");

    // Removing index 0 moves the later value down, so 99 is now found without an index.
    EXPECT_EQ(m.RemoveData("i32", 0), B_OK);
    ASSERT_EQ(m.FindInt32("i32", &i32), B_OK);
    EXPECT_EQ(i32, 99);
    EXPECT_EQ(m.RemoveData("i32"), B_OK);
    EXPECT_FALSE(m.HasInt32("i32")); // the field went with its last value

    EXPECT_EQ(m.RemoveName("s"), B_OK);
    EXPECT_FALSE(m.HasString("s"));

    type_code type;
    int32 count;
    ASSERT_EQ(m.GetInfo("b", &type, &count), B_OK);
    EXPECT_EQ(type, B_BOOL_TYPE);
    EXPECT_EQ(count, 2);
    // Counts fields, not values: "i8" holds two values but counts once.
    EXPECT_EQ(m.CountNames(B_INT8_TYPE), 1);
    EXPECT_EQ(m.CountNames(B_ANY_TYPE), 12); // 14 less "i32" and "s"
    const char* name;
    ASSERT_EQ(m.GetInfo(B_ANY_TYPE, 0, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "i8"); // fields keep the order they were added in
    // The two errors differ: with "s" gone no string field is left, which gives B_BAD_TYPE, while
    // int8 has one field, so index 1 gives B_BAD_INDEX.
    EXPECT_EQ(m.GetInfo(B_STRING_TYPE, 0, &name, &type), B_BAD_TYPE);
    EXPECT_EQ(m.GetInfo(B_INT8_TYPE, 1, &name, &type), B_BAD_INDEX);

    EXPECT_FALSE(m.IsEmpty());
    m.MakeEmpty();
    EXPECT_TRUE(m.IsEmpty());
}

TEST(MessageFields, CopiesAreIndependent)
{
    BMessage original = EveryType();
    BMessage copy(original);
    BMessage assigned;
    assigned = original;
    // The original changes only after both copies are made, so storage still shared with either
    // copy would show up in the checks below.
    original.ReplaceInt32("i32", 5);
    original.RemoveName("s");
    ExpectEveryType(copy);
    ExpectEveryType(assigned);
    EXPECT_EQ(Flat(copy), Flat(assigned));
}

// A payload with a value, so the tests can see that the same content comes back and not merely
// some payload.
struct Token : kit::InternalMessage
{
    explicit Token(int64 value)
        : value(value)
    { }
    int64 value;
};
// A second payload type that is never attached; asking for it shows that InternalOf tells types
// apart and returns null on a mismatch.
struct OtherPayload : kit::InternalMessage
{
};

TEST(MessageInternal, APayloadIsNoFieldAndIsNeverStored)
{
    BMessage message = kit::MakeInternal('_tst', Token(42));
    message.AddInt32("visible", 1);
    ASSERT_NE(kit::InternalOf<Token>(&message), nullptr);
    EXPECT_EQ(kit::InternalOf<Token>(&message)->value, 42);
    EXPECT_EQ(kit::InternalOf<OtherPayload>(&message), nullptr);
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 1) << "only the program's own field";

    // A copy (what posting queues) carries it; the stored form does not.
    BMessage copy(message);
    ASSERT_NE(kit::InternalOf<Token>(&copy), nullptr);
    EXPECT_EQ(kit::InternalOf<Token>(&copy)->value, 42);
    // Same code and same field, but no payload. Equal bytes from both messages mean the payload
    // leaves no trace in the stored form.
    BMessage plain('_tst');
    plain.AddInt32("visible", 1);
    std::string stored, storedPlain;
    ASSERT_EQ(message.Flatten(&stored), B_OK);
    ASSERT_EQ(plain.Flatten(&storedPlain), B_OK);
    EXPECT_EQ(stored, storedPlain);
    // The target starts with a payload of its own, so a read that replaced only the fields would
    // leave Token(7) behind.
    BMessage read = kit::MakeInternal('_old', Token(7));
    ASSERT_EQ(read.Unflatten(stored.data(), ssize_t(stored.size())), B_OK);
    EXPECT_EQ(kit::InternalOf<Token>(&read), nullptr) << "what came from outside carries none";
    // The same check for a read that fails: three bytes cannot hold a header, yet the old payload
    // must still go.
    read = kit::MakeInternal('_old', Token(7));
    EXPECT_NE(read.Unflatten("bad", 3), B_OK);
    EXPECT_EQ(kit::InternalOf<Token>(&read), nullptr);
    EXPECT_EQ(kit::InternalOf<Token>(nullptr), nullptr);
}

TEST(MessageFlatten, RoundTripKeepsEveryTypeAndNesting)
{
    BMessage m = EveryType();
    BMessage level2('lvl2');
    level2.AddMessage("m", &m);
    BMessage top('top ');
    top.AddMessage("child", &level2);
    // A second value under the same name, with a different shape from the first, so mixing up the
    // indexes would be noticed. The longest path is four messages deep: top, level2, m and the one
    // nested in m.
    top.AddMessage("child", &m);

    std::string bytes = Flat(top);
    BMessage back;
    ASSERT_EQ(back.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    EXPECT_EQ(back.what, uint32('top '));
    BMessage child, grandchild;
    ASSERT_EQ(back.FindMessage("child", 0, &child), B_OK);
    ASSERT_EQ(child.FindMessage("m", &grandchild), B_OK);
    ExpectEveryType(grandchild);
    ASSERT_EQ(back.FindMessage("child", 1, &child), B_OK);
    ExpectEveryType(child);
    EXPECT_EQ(Flat(back), bytes); // the stored form is canonical
}

TEST(MessageFlatten, StoredFormIsLittleEndianAsDocumented)
{
    // The first letter of the code is its highest byte, so little-endian order stores 'wxyz' as
    // "zyxw".
    BMessage m('wxyz');
    m.AddInt32("n", 0x01020304);
    std::string b = Flat(m);
    const char expected[] = "KMSG\x01\x00\x00\x00" // magic, version, flags, reserved
                            "\x23\x00\x00\x00"     // total size 35
                            "zyxw"                 // what, little-endian
                            "\x01\x00\x00\x00"     // one field
                            "GNOL"                 // B_INT32_TYPE
                            "\x01\x00"
                            "n"
                            "\x01\x00\x00\x00"
                            "\x04\x03\x02\x01";
    // The array's own closing zero is not part of the form, hence the minus one. The 35 bytes are
    // 20 of header, 4 type, 2 name length, 1 name, 4 count and 4 value; an int32 value has no
    // length in front, unlike a string.
    ASSERT_EQ(b.size(), sizeof expected - 1);
    EXPECT_EQ(b, std::string(expected, sizeof expected - 1));
}

TEST(MessageFlatten, FlattenRefusesShortBuffer)
{
    BMessage m = EveryType();
    // Exactly one byte too small, the tightest case that must fail.
    std::string buffer(size_t(m.FlattenedSize()) - 1, '\0');
    EXPECT_EQ(m.Flatten(buffer.data(), ssize_t(buffer.size())), B_BAD_VALUE);
    EXPECT_EQ(m.Flatten(nullptr, 1000), B_BAD_VALUE);
}

// Starts from a filled message so that leftovers would be seen. It accepts any error code, but
// demands no fields and a code of 0 afterwards.
void ExpectRefused(const std::string& bytes)
{
    BMessage m = EveryType(); // must end up empty, not half-read
    EXPECT_NE(m.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.what, 0u);
}

TEST(MessageUnflatten, EveryTruncationIsRefused)
{
    std::string bytes = Flat(EveryType());
    // Runs from no bytes at all to one byte short; the full length is left out because it is
    // valid.
    for (size_t length = 0; length < bytes.size(); length++) {
        SCOPED_TRACE(length);
        ExpectRefused(bytes.substr(0, length));
    }
}

// Overwrites four bytes in place, lowest byte first, so 19 becomes 13 00 00 00 in hex. The index
// is not checked: at + 3 must lie inside the string.
void PutU32(std::string& b, size_t at, uint32 v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

TEST(MessageUnflatten, HostileHeadersAndLengthsAreRefused)
{
    BMessage one('one ');
    one.AddString("s", "abc");
    // The whole is 39 bytes, and the offsets below hold only for a one-letter name and a
    // three-letter string. A value length of 5 would need byte 39, one past the end. Read as
    // int32, the field would take the old length at 31..34 as its value and leave 35..38 over.
    const std::string good = Flat(one);
    // Layout of `good`: header 0..19, type 20, name length 24, name 26,
    // count 27, value length 31, value 35..38.
    struct Case
    {
        const char* what;
        std::function<void(std::string&)> spoil;
    } cases[] = {
        {"bad magic", [](std::string& b) { b[0] = 'X'; }},
        {"unknown version", [](std::string& b) { b[4] = 2; }},
        {"flags set", [](std::string& b) { b[5] = 1; }},
        {"total size past the end", [](std::string& b) { PutU32(b, 8, uint32(b.size() + 1)); }},
        {"total size below header", [](std::string& b) { PutU32(b, 8, 19); }},
        {"total size cuts a field", [](std::string& b) { PutU32(b, 8, uint32(b.size() - 1)); }},
        {"field count huge", [](std::string& b) { PutU32(b, 16, 0xffffffff); }},
        {"field count one more", [](std::string& b) { PutU32(b, 16, 2); }},
        {"field count zero leaves bytes", [](std::string& b) { PutU32(b, 16, 0); }},
        {"any type", [](std::string& b) { PutU32(b, 20, B_ANY_TYPE); }},
        {"name length past end", [](std::string& b) { b[24] = char(0xff); }},
        {"name with zero", [](std::string& b) { b[26] = 0; }},
        {"value count zero", [](std::string& b) { PutU32(b, 27, 0); }},
        {"value count huge", [](std::string& b) { PutU32(b, 27, 0x7fffffff); }},
        {"value length huge", [](std::string& b) { PutU32(b, 31, 0xfffffff0); }},
        {"value length past end", [](std::string& b) { PutU32(b, 31, 5); }},
        {"string without zero", [](std::string& b) { b[38] = 'x'; }},
        {"string with inner zero", [](std::string& b) { b[36] = 0; }},
        {"string type turned int32", [](std::string& b) { PutU32(b, 20, B_INT32_TYPE); }},
        {"string type turned message", [](std::string& b) { PutU32(b, 20, B_MESSAGE_TYPE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so every refusal comes from a single change.
        std::string bad = good;
        c.spoil(bad);
        ExpectRefused(bad);
    }

    BMessage twice('two ');
    twice.AddInt32("a", 1);
    twice.AddInt32("b", 2);
    std::string dup = Flat(twice);
    // The first field takes 15 bytes after the 20 of header, so the second starts at 35; its type
    // and name length fill 35..40 and its name sits at 41.
    dup[41] = 'a'; // the second field's name, "b", becomes "a"
    SCOPED_TRACE("duplicate name");
    ExpectRefused(dup);

    BMessage flag;
    flag.AddBool("b", true);
    std::string badBool = Flat(flag);
    // A bool is stored as one byte, and as the last value of the only field it is the last byte of
    // all.
    badBool.back() = 2;
    SCOPED_TRACE("bool other than 0 or 1");
    ExpectRefused(badBool);
}

TEST(MessageUnflatten, NestingDeeperThanTheLimitIsRefused)
{
    BMessage m('leaf');
    // The leaf is level one and each pass wraps it once more, so the loop ends with exactly
    // kMaxMessageDepth levels, the deepest form that must still be accepted.
    for (int depth = 1; depth < kit::kMaxMessageDepth; depth++) {
        BMessage parent('node');
        ASSERT_EQ(parent.AddMessage("m", &m), B_OK) << depth;
        // Assignment copies the parent, which goes out of scope at the end of the pass.
        m = parent;
    }
    std::string deepest = Flat(m);
    BMessage back;
    EXPECT_EQ(back.Unflatten(deepest.data(), ssize_t(deepest.size())), B_OK);
    BMessage tooDeep;
    // One level more is already refused when adding, so such a message cannot be built this way.
    EXPECT_EQ(tooDeep.AddMessage("m", &m), B_BAD_VALUE);

    // Build one level more by hand: a message field holding `deepest`.
    std::string wrapped = "KMSG\x01\x00\x00\x00" + std::string(4, '\0') + "edon"
        + std::string("\x01\x00\x00\x00", 4) + "GGSM" + std::string("\x01\x00", 2) + "m"
        + std::string("\x01\x00\x00\x00", 4) + std::string(4, '\0') + deepest;
    PutU32(wrapped, 8, uint32(wrapped.size()));
    PutU32(wrapped, 20 + 4 + 2 + 1 + 4, uint32(deepest.size()));
    ExpectRefused(wrapped);
}

TEST(MessageUnflatten, RandomGarbageNeverCrashes)
{
    // The fixed seed makes every run use the same bytes, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string seed = Flat(EveryType());
    for (int i = 0; i < 2000; i++) {
        std::string bytes = seed;
        // Between one and eight bytes are overwritten. A new byte may happen to equal the old one,
        // or land in plain value data, so some inputs stay valid.
        int flips = 1 + int(random() % 8);
        for (int f = 0; f < flips; f++)
            bytes[random() % bytes.size()] = char(random());
        BMessage m;
        // Either outcome is allowed, but each has a rule: accepted bytes must flatten back to the
        // same bytes, and a refusal must leave the message empty.
        if (m.Unflatten(bytes.data(), ssize_t(bytes.size())) == B_OK)
            EXPECT_EQ(Flat(m), bytes.substr(0, size_t(m.FlattenedSize())));
        else
            EXPECT_TRUE(m.IsEmpty());
    }
    BMessage m;
    // The size is signed, so a negative one has to be refused as well as a null buffer.
    EXPECT_EQ(m.Unflatten(nullptr, 10), B_BAD_VALUE);
    EXPECT_EQ(m.Unflatten("KMSG", -1), B_BAD_VALUE);
}

} // namespace
