/*
 * Turns a message into its stored bytes and back, and checks single raw values against the same
 * rules. Writing takes two steps: StoredSize gives the length, then Write fills a buffer of that
 * length with no bounds checks of its own. Reading goes through Parse, which draws all input from
 * a bounded Reader and hands each value to CheckValueAt; that calls Parse again for message
 * values, with depth counting the levels. With no output message the same pass only validates and
 * measures nesting. Values sit in memory in host order and are swapped only while being written or
 * parsed.
 */
#include "app/MessageCodec.h"

#include "app/ByteOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace kit {

namespace {

constexpr char kMagic[4] = {'K', 'M', 'S', 'G'};
constexpr uint8 kVersion = 1;
constexpr size_t kHeaderSize = 20;
// Smallest field: type, name length, empty name, count, one 1-byte value.
constexpr size_t kMinFieldSize = 4 + 2 + 0 + 4 + 1;

// Values are kept in host order; the stored form is little-endian. Points
// and rectangles swap per float.
[[maybe_unused]] size_t ElementSize(type_code type)
{
    // Must agree with FixedSize: a BRect is 16 bytes there but four elements of 4 here. The
    // default of 1 makes the reversal leave single bytes as they are.
    switch (type) {
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
        return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_POINT_TYPE:
    case B_RECT_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_POINTER_TYPE:
        return 8;
    default:
        return 1;
    }
}

// Reverses each element in place, so the same call converts in both directions. On a big-endian
// host an 8-byte BPoint has bytes 0-3 and 4-7 reversed separately, which keeps x ahead of y. On a
// little-endian host it does nothing.
void ToLittleEndian(type_code type, char* bytes, size_t size)
{
    if constexpr (std::endian::native == std::endian::big) {
        size_t element = ElementSize(type);
        for (size_t i = 0; i + element <= size; i += element)
            std::reverse(bytes + i, bytes + i + element);
    }
}

// The cursor is taken by reference and moves past what was written, so the order of calls is the
// stored layout. The caller guarantees the room.
void PutU16(char*& p, uint16 v)
{
    StoreLE(p, v);
    p += sizeof(v);
}

void PutU32(char*& p, uint32 v)
{
    StoreLE(p, v);
    p += sizeof(v);
}

void PutBytes(char*& p, const void* data, size_t size)
{
    if (size)
        std::memcpy(p, data, size);
    p += size;
}

// A cursor over untrusted bytes: every read checks what is left first.
struct Reader
{
    const uint8* p;
    size_t left;

    // Comparing n with what is left, instead of computing p + n first, means a huge length cannot
    // overflow the pointer. A refused read leaves the cursor where it was.
    bool Take(size_t n, const uint8** out)
    {
        if (n > left)
            return false;
        *out = p;
        p += n;
        left -= n;
        return true;
    }
    bool U8(uint8* v)
    {
        const uint8* b;
        if (!Take(1, &b))
            return false;
        *v = b[0];
        return true;
    }
    bool U16(uint16* v)
    {
        const uint8* b;
        if (!Take(2, &b))
            return false;
        *v = LoadLE<uint16>(b);
        return true;
    }
    bool U32(uint32* v)
    {
        const uint8* b;
        if (!Take(4, &b))
            return false;
        *v = LoadLE<uint32>(b);
        return true;
    }
};

// Declared ahead because CheckValueAt and Parse call each other for nested messages.
status_t Parse(
    const uint8* data, size_t size, int depth, BMessage* out, int* depthOut, size_t* consumed);

// depth is the level the value's own message would sit at; *nested gets how
// many levels a message value holds.
status_t CheckValueAt(type_code type, const uint8* data, size_t size, int depth, std::string* out,
    int* nested = nullptr)
{
    // The size test comes before data is read, so an empty value of a fixed-size type is refused
    // without touching data.
    size_t fixed = MessageCodec::FixedSize(type);
    if (fixed) {
        if (size != fixed)
            return B_BAD_VALUE;
        if (type == B_BOOL_TYPE && data[0] > 1)
            return B_BAD_VALUE;
        if (out)
            out->assign(reinterpret_cast<const char*>(data), size);
        return B_OK;
    }
    if (type == B_STRING_TYPE) {
        // One terminating zero and no other: the value reads the same as C
        // text and stores back to the same bytes.
        if (size == 0 || data[size - 1] != 0 || std::memchr(data, 0, size - 1))
            return B_BAD_VALUE;
        // The terminator is checked but not kept: the 4 bytes of "abc" with its zero become 3.
        // Write adds it again.
        if (out)
            out->assign(reinterpret_cast<const char*>(data), size - 1);
        return B_OK;
    }
    // A nested message is only validated here and stays in its field as stored bytes. It must fill
    // the value exactly, while Read lets bytes follow the outermost message.
    if (type == B_MESSAGE_TYPE) {
        size_t used = 0;
        if (Parse(data, size, depth, nullptr, nested, &used) != B_OK || used != size)
            return B_BAD_VALUE;
    }
    if (out)
        out->assign(reinterpret_cast<const char*>(data), size);
    return B_OK;
}

status_t Parse(
    const uint8* data, size_t size, int depth, BMessage* out, int* depthOut, size_t* consumed)
{
    // Tested before anything is read, which bounds the recursion. The outermost message is level
    // 1, so 64 levels pass and the 65th is refused.
    if (depth > kMaxMessageDepth)
        return B_BAD_DATA;
    Reader r{data, size};
    const uint8* magic;
    uint8 version, flags;
    uint16 reserved;
    uint32 total, what, count;
    // The reads follow the header layout, and short-circuiting keeps a variable from being tested
    // before it is set. With size 100 and a total of 60, the fields get 40 bytes and the last 40
    // are ignored.
    if (!r.Take(4, &magic) || std::memcmp(magic, kMagic, 4) != 0 || !r.U8(&version)
        || version != kVersion || !r.U8(&flags) || flags != 0 || !r.U16(&reserved) || reserved != 0
        || !r.U32(&total) || total < kHeaderSize || total > size || !r.U32(&what) || !r.U32(&count))
        return B_BAD_DATA;
    // From here on only the message's own bytes count.
    r.left = total - kHeaderSize;
    // Checked before the reserve calls below, so a forged count cannot demand a huge allocation.
    // With 40 bytes left, at most 40 / 11 = 3 fields are possible.
    if (count > r.left / kMinFieldSize)
        return B_BAD_DATA;

    // The views point into data, which outlives the set, so no name is copied for the duplicate
    // check.
    std::unordered_set<std::string_view> names;
    names.reserve(count);
    int deepest = 1;
    // Fields are appended without clearing, so out should arrive empty. A fault further on returns
    // with out partly filled, and its contents count only on B_OK.
    if (out) {
        out->what = what;
        MessageCodec::FieldsOf(*out).reserve(count);
    }
    for (uint32 f = 0; f < count; f++) {
        uint32 type, values;
        uint16 nameLength;
        const uint8* name;
        // An empty name is accepted, but a field without values is not.
        if (!r.U32(&type) || type == B_ANY_TYPE || !r.U16(&nameLength)
            || nameLength > B_FIELD_NAME_LENGTH || !r.Take(nameLength, &name)
            || std::memchr(name, 0, nameLength) || !r.U32(&values) || values == 0)
            return B_BAD_DATA;
        std::string_view nameView(reinterpret_cast<const char*>(name), nameLength);
        if (!names.insert(nameView).second)
            return B_BAD_DATA;
        size_t fixed = MessageCodec::FixedSize(type);
        // Each value takes at least `fixed` bytes or a 4-byte length.
        if (values > r.left / (fixed ? fixed : 4))
            return B_BAD_DATA;
        // Points into the field just added. It stays good through the value loop because the next
        // field is pushed only after that loop ends.
        std::vector<std::string>* fieldValues = nullptr;
        if (out) {
            auto& fields = MessageCodec::FieldsOf(*out);
            fields.push_back({std::string(nameView), type, {}});
            fieldValues = &fields.back().values;
            fieldValues->reserve(values);
        }
        for (uint32 v = 0; v < values; v++) {
            // Fixed-size values carry no length in the stored form; for other types U32 overwrites
            // this 0.
            uint32 length = uint32(fixed);
            if (!fixed && !r.U32(&length))
                return B_BAD_DATA;
            const uint8* bytes;
            if (!r.Take(length, &bytes))
                return B_BAD_DATA;
            std::string value;
            int nested = 0;
            if (CheckValueAt(
                    type, bytes, length, depth + 1, fieldValues ? &value : nullptr, &nested)
                != B_OK)
                return B_BAD_DATA;
            // nested stays 0 for a value that is not a message, giving 1. A message value two
            // levels deep gives 3.
            deepest = std::max(deepest, nested + 1);
            if (fieldValues) {
                if (fixed)
                    ToLittleEndian(type, value.data(), value.size()); // same swap both ways
                fieldValues->push_back(std::move(value));
            }
        }
    }
    // Bytes inside the total that belong to no field are a fault, unlike bytes after it.
    if (r.left != 0)
        return B_BAD_DATA;
    if (depthOut)
        *depthOut = deepest;
    if (consumed)
        *consumed = total;
    return B_OK;
}

} // namespace

// A result of 0 also selects the layout: such values are stored behind a 4-byte length. Changing a
// size here changes the stored form for both reading and writing.
size_t MessageCodec::FixedSize(type_code type)
{
    switch (type) {
    case B_INT8_TYPE:
    case B_UINT8_TYPE:
    case B_BOOL_TYPE:
    case B_CHAR_TYPE:
        return 1;
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
        return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_POINTER_TYPE:
    case B_POINT_TYPE:
        return 8;
    case B_RECT_TYPE:
        return 16;
    default:
        return 0;
    }
}

// Must count exactly what Write puts out. An int32 field named "id" with two values takes 20 + (4
// + 2 + 2 + 4) + 2 * 4 = 40 bytes.
size_t MessageCodec::StoredSize(const BMessage& message)
{
    size_t size = kHeaderSize;
    for (const auto& field : message.fields) {
        size += 4 + 2 + field.name.size() + 4;
        size_t fixed = FixedSize(field.type);
        for (const auto& value : field.values) {
            if (fixed)
                size += fixed;
            else
                size += 4 + value.size() + (field.type == B_STRING_TYPE ? 1 : 0);
        }
    }
    return size;
}

void MessageCodec::Write(const BMessage& message, char* out)
{
    char* p = out;
    PutBytes(p, kMagic, 4);
    *p++ = char(kVersion);
    *p++ = 0;
    PutU16(p, 0);
    PutU32(p, uint32(StoredSize(message)));
    PutU32(p, message.what);
    PutU32(p, uint32(message.fields.size()));
    for (const auto& field : message.fields) {
        PutU32(p, field.type);
        PutU16(p, uint16(field.name.size()));
        PutBytes(p, field.name.data(), field.name.size());
        PutU32(p, uint32(field.values.size()));
        bool fixed = FixedSize(field.type) != 0;
        bool isString = field.type == B_STRING_TYPE;
        for (const auto& value : field.values) {
            if (fixed) {
                // PutBytes moves p, so the start is remembered. The swap is done in the output,
                // leaving the message's own bytes in host order.
                char* start = p;
                PutBytes(p, value.data(), value.size());
                ToLittleEndian(field.type, start, value.size());
                continue;
            }
            // The length includes the terminator: "abc" is written as 4, three letters and a zero.
            PutU32(p, uint32(value.size() + (isString ? 1 : 0)));
            PutBytes(p, value.data(), value.size());
            if (isString)
                *p++ = 0;
        }
    }
}

// The consumed size is dropped, so a caller is not told about bytes after the message.
status_t MessageCodec::Read(const char* data, size_t size, BMessage* out, int* depth)
{
    size_t used = 0;
    return Parse(reinterpret_cast<const uint8*>(data), size, 1, out, depth, &used);
}

// With depthLeft 63 a message value is parsed at level 64 - 63 + 1 = 2, just below the message
// that will hold it. Fixed-size bytes are handed back unswapped, so callers pass them in host
// order.
status_t MessageCodec::CheckValue(
    type_code type, const void* data, size_t size, int depthLeft, std::string* out)
{
    if (type == B_ANY_TYPE || (size && !data))
        return B_BAD_VALUE;
    // Parse counts depth upward from the value's own level.
    return CheckValueAt(
        type, static_cast<const uint8*>(data), size, kMaxMessageDepth - depthLeft + 1, out);
}

} // namespace kit
