// The typed Add, Find, Replace and Has calls of BMessage: one codec per
// value type says how its values are kept as bytes, and each call is
// written once for all of them.
#include "app/Message.h"

#include "app/MessageBytes.h"
#include "app/MessageCodec.h"

#include <cstring>

namespace {

using kit::MessageCodec;

// Levels a message value may hold below the message that keeps it.
constexpr int kNestedDepthLeft = kit::kMaxMessageDepth - 1;

// A value kept as its own bytes.
template <typename T, type_code Code> struct PlainValue
{
    using In = T;
    static constexpr type_code kType = Code;
    // The bytes are in host order; only the codec converts them. sizeof(T) must equal
    // MessageCodec::FixedSize(Code), because StoredSize counts the fixed size while Write copies
    // the bytes actually kept. Encoding cannot fail here, but it returns a status so that the
    // templates can treat every codec alike.
    static status_t Encode(T value, std::string* bytes)
    {
        *bytes = kit::ValueBytes(value);
        return B_OK;
    }
    // Copies sizeof(T) bytes without looking at the length, relying on fixed-size values being
    // kept at their exact size.
    static status_t Decode(const std::string& bytes, T* value)
    {
        *value = kit::ValueFromBytes<T>(bytes);
        return B_OK;
    }
};

using Int8Value = PlainValue<int8, B_INT8_TYPE>;
using Int16Value = PlainValue<int16, B_INT16_TYPE>;
using Int32Value = PlainValue<int32, B_INT32_TYPE>;
using Int64Value = PlainValue<int64, B_INT64_TYPE>;
using FloatValue = PlainValue<float, B_FLOAT_TYPE>;
using DoubleValue = PlainValue<double, B_DOUBLE_TYPE>;
using PointValue = PlainValue<BPoint, B_POINT_TYPE>;
using RectValue = PlainValue<BRect, B_RECT_TYPE>;

// One byte, and any byte but zero reads as true.
struct BoolValue
{
    using In = bool;
    static constexpr type_code kType = B_BOOL_TYPE;
    // Writes exactly 1 or 0, the only two bytes CheckValueAt accepts for a bool when the message
    // is read back.
    static status_t Encode(bool value, std::string* bytes)
    {
        *bytes = std::string(1, value ? '\1' : '\0');
        return B_OK;
    }
    static status_t Decode(const std::string& bytes, bool* value)
    {
        *value = bytes[0] != 0;
        return B_OK;
    }
};

// The text without its zero; found as the kept text itself or a copy.
struct StringValue
{
    using In = const char*;
    static constexpr type_code kType = B_STRING_TYPE;
    // Null is refused first because assigning it to a std::string is undefined. Copying stops at
    // the first zero, so the kept text has no zero inside, as the stored form demands.
    static status_t Encode(const char* value, std::string* bytes)
    {
        if (!value)
            return B_BAD_VALUE;
        *bytes = value;
        return B_OK;
    }
    // Hands out the kept text itself, with c_str supplying the zero that is not kept. The pointer
    // lasts only as long as that kept string is unchanged.
    static status_t Decode(const std::string& bytes, const char** value)
    {
        *value = bytes.c_str();
        return B_OK;
    }
    // Chosen when the caller passes a std::string; the copy stays good after the field changes.
    static status_t Decode(const std::string& bytes, std::string* value)
    {
        *value = bytes;
        return B_OK;
    }
};

// The address as 64 bits: meaningful only in the process that added it.
struct PointerValue
{
    using In = const void*;
    static constexpr type_code kType = B_POINTER_TYPE;
    // Widened to 64 bits so that the value has the 8 bytes FixedSize gives for a pointer, whatever
    // the host's pointer size. Unlike a string or a message, a null pointer is accepted as a
    // value.
    static status_t Encode(const void* value, std::string* bytes)
    {
        *bytes = kit::ValueBytes(uint64(reinterpret_cast<uintptr_t>(value)));
        return B_OK;
    }
    static status_t Decode(const std::string& bytes, void** value)
    {
        *value = reinterpret_cast<void*>(uintptr_t(kit::ValueFromBytes<uint64>(bytes)));
        return B_OK;
    }
};

// The message's stored form, refused when it would nest too deep.
struct MessageValue
{
    using In = const BMessage*;
    static constexpr type_code kType = B_MESSAGE_TYPE;
    // Keeps a flattened snapshot, so later changes to the caller's message do not reach the field.
    static status_t Encode(const BMessage* value, std::string* bytes)
    {
        if (!value || value->Flatten(bytes) != B_OK)
            return B_BAD_VALUE;
        int depth = 0;
        // Read gets no output message and serves only to measure the nesting. A message 63 levels
        // deep still fits, making 64 with its holder; one of 64 levels is refused.
        if (MessageCodec::Read(bytes->data(), bytes->size(), nullptr, &depth) != B_OK
            || depth > kNestedDepthLeft)
            return B_BAD_VALUE;
        return B_OK;
    }
    // Rebuilds a separate message from the bytes on each call. Changing the found message leaves
    // the field as it was until it is put back with ReplaceMessage.
    static status_t Decode(const std::string& bytes, BMessage* value)
    {
        return value->Unflatten(bytes.data(), ssize_t(bytes.size()));
    }
};

} // namespace

// Encoding comes first, so a value the codec refuses never reaches the fields, and its error is
// returned ahead of any that AddValue would give.
template <typename Codec> status_t BMessage::AddTyped(const char* name, typename Codec::In value)
{
    std::string bytes;
    status_t status = Codec::Encode(value, &bytes);
    return status == B_OK ? AddValue(name, Codec::kType, std::move(bytes)) : status;
}

// The new bytes are built in full before ReplaceValue is called, so a refused value leaves the old
// one in place.
template <typename Codec>
status_t BMessage::ReplaceTyped(const char* name, int32 index, typename Codec::In value)
{
    std::string bytes;
    status_t status = Codec::Encode(value, &bytes);
    return status == B_OK ? ReplaceValue(name, Codec::kType, index, std::move(bytes)) : status;
}

// Out is a parameter of its own because it can differ from Codec::In: a pointer is added as const
// void* but found as void*, and a string can be found in two forms. A null value is refused before
// the lookup. On a failed lookup *value is not written.
template <typename Codec, typename Out>
status_t BMessage::FindTyped(const char* name, int32 index, Out* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, Codec::kType, index, &bytes) : B_BAD_VALUE;
    return status == B_OK ? Codec::Decode(*bytes, value) : status;
}

// The six calls of one value type, each handing over to the templates.
#define KIT_MESSAGE_ACCESSORS(Name, Codec, Out)                                                    \
    status_t BMessage::Add##Name(const char* name, Codec::In value)                                \
    {                                                                                              \
        return AddTyped<Codec>(name, value);                                                       \
    }                                                                                              \
    status_t BMessage::Find##Name(const char* name, Out* value) const                              \
    {                                                                                              \
        return FindTyped<Codec>(name, 0, value);                                                   \
    }                                                                                              \
    status_t BMessage::Find##Name(const char* name, int32 index, Out* value) const                 \
    {                                                                                              \
        return FindTyped<Codec>(name, index, value);                                               \
    }                                                                                              \
    status_t BMessage::Replace##Name(const char* name, Codec::In value)                            \
    {                                                                                              \
        return ReplaceTyped<Codec>(name, 0, value);                                                \
    }                                                                                              \
    status_t BMessage::Replace##Name(const char* name, int32 index, Codec::In value)               \
    {                                                                                              \
        return ReplaceTyped<Codec>(name, index, value);                                            \
    }                                                                                              \
    bool BMessage::Has##Name(const char* name, int32 index) const                                  \
    {                                                                                              \
        return HasData(name, Codec::kType, index);                                                 \
    }

// Calls without an index work on value 0. The third argument is the type a Find call fills in, and
// it selects the Decode overload. Has passes the codec's exact type code, so HasInt32 is false for
// an int64 field of the same name.
KIT_MESSAGE_ACCESSORS(Int8, Int8Value, int8)
KIT_MESSAGE_ACCESSORS(Int16, Int16Value, int16)
KIT_MESSAGE_ACCESSORS(Int32, Int32Value, int32)
KIT_MESSAGE_ACCESSORS(Int64, Int64Value, int64)
KIT_MESSAGE_ACCESSORS(Bool, BoolValue, bool)
KIT_MESSAGE_ACCESSORS(Float, FloatValue, float)
KIT_MESSAGE_ACCESSORS(Double, DoubleValue, double)
KIT_MESSAGE_ACCESSORS(Point, PointValue, BPoint)
KIT_MESSAGE_ACCESSORS(Rect, RectValue, BRect)
KIT_MESSAGE_ACCESSORS(String, StringValue, const char*)
KIT_MESSAGE_ACCESSORS(Pointer, PointerValue, void*)
KIT_MESSAGE_ACCESSORS(Message, MessageValue, BMessage)

#undef KIT_MESSAGE_ACCESSORS

status_t BMessage::AddString(const char* name, const std::string& value)
{
    // Passing C text keeps the rule that a string holds no inner zero: a std::string of "a", zero,
    // "b" is kept as "a".
    return AddString(name, value.c_str());
}

status_t BMessage::FindString(const char* name, std::string* value) const
{
    return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, std::string* value) const
{
    // The generated FindString fills a const char*, so this form calls the template directly to
    // reach the copying Decode.
    return FindTyped<StringValue>(name, index, value);
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
    bool isFixedSize, int32 count)
{
    std::string bytes;
    // The sign is tested before the cast, since a negative size would become a huge size_t. Each
    // fault found here comes back as B_BAD_VALUE, including one deep inside a message value. What
    // is added is the checked form: a string passed as 4 bytes with its zero is kept as 3.
    if (numBytes < 0
        || MessageCodec::CheckValue(type, data, size_t(numBytes), kNestedDepthLeft, &bytes) != B_OK)
        return B_BAD_VALUE;
    return AddValue(name, type, std::move(bytes));
}

status_t BMessage::FindData(
    const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(
    const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
    // Only data is required; numBytes may be null when the caller does not need the size.
    if (!data)
        return B_BAD_VALUE;
    const std::string* bytes;
    status_t status = GetValue(name, type, index, &bytes);
    if (status != B_OK)
        return status;
    *data = bytes->c_str();
    if (numBytes) {
        // The field's own type is looked up because the type argument may be B_ANY_TYPE. FindField
        // cannot give null here, as GetValue has just found the same name. For "abc" the size is 3
        // + 1 = 4, and the fourth byte is the zero that c_str guarantees.
        bool isString = FindField(name)->type == B_STRING_TYPE;
        *numBytes = ssize_t(bytes->size() + (isString ? 1 : 0));
    }
    return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

// Applies the same checks as AddData, nesting limit included, before the field is touched, so bad
// data leaves the old value standing.
status_t BMessage::ReplaceData(
    const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
    std::string bytes;
    if (numBytes < 0
        || MessageCodec::CheckValue(type, data, size_t(numBytes), kNestedDepthLeft, &bytes) != B_OK)
        return B_BAD_VALUE;
    return ReplaceValue(name, type, index, std::move(bytes));
}

// A missing name, another type and an index past the values all give false; the bytes found are
// not used.
bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const std::string* bytes;
    return GetValue(name, type, index, &bytes) == B_OK;
}
