// The typed Add, Find, Replace and Has calls of BMessage.
#include "app/Message.h"

#include "app/MessageBytes.h"
#include "app/MessageCodec.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

using kit::MessageCodec;

template <typename T> std::string Bytes(const T& value)
{
    return kit::ValueBytes(value);
}

template <typename T> T FromBytes(const std::string& bytes)
{
    return kit::ValueFromBytes<T>(bytes);
}

std::string PointerBytes(const void* value)
{
    return Bytes(uint64(reinterpret_cast<uintptr_t>(value)));
}

// Levels a message value may hold below the message that keeps it.
constexpr int kNestedDepthLeft = kit::kMaxMessageDepth - 1;

status_t MessageBytes(const BMessage* value, std::string* bytes)
{
    if (!value || value->Flatten(bytes) != B_OK)
        return B_BAD_VALUE;
    int depth = 0;
    if (MessageCodec::Read(bytes->data(), bytes->size(), nullptr, &depth) != B_OK
        || depth > kNestedDepthLeft)
        return B_BAD_VALUE;
    return B_OK;
}

} // namespace

status_t BMessage::AddInt8(const char* name, int8 value)
{
    return AddValue(name, B_INT8_TYPE, Bytes(value));
}

status_t BMessage::FindInt8(const char* name, int8* value) const
{
    return FindInt8(name, 0, value);
}

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_INT8_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = FromBytes<int8>(*bytes);
    return status;
}

status_t BMessage::ReplaceInt8(const char* name, int8 value)
{
    return ReplaceValue(name, B_INT8_TYPE, 0, Bytes(value));
}

status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
    return ReplaceValue(name, B_INT8_TYPE, index, Bytes(value));
}

bool BMessage::HasInt8(const char* name, int32 index) const
{
    return HasData(name, B_INT8_TYPE, index);
}

status_t BMessage::AddInt16(const char* name, int16 value)
{
    return AddValue(name, B_INT16_TYPE, Bytes(value));
}

status_t BMessage::FindInt16(const char* name, int16* value) const
{
    return FindInt16(name, 0, value);
}

status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_INT16_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = FromBytes<int16>(*bytes);
    return status;
}

status_t BMessage::ReplaceInt16(const char* name, int16 value)
{
    return ReplaceValue(name, B_INT16_TYPE, 0, Bytes(value));
}

status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value)
{
    return ReplaceValue(name, B_INT16_TYPE, index, Bytes(value));
}

bool BMessage::HasInt16(const char* name, int32 index) const
{
    return HasData(name, B_INT16_TYPE, index);
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return AddValue(name, B_INT32_TYPE, Bytes(value));
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return FindInt32(name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_INT32_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = FromBytes<int32>(*bytes);
    return status;
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return ReplaceValue(name, B_INT32_TYPE, 0, Bytes(value));
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
    return ReplaceValue(name, B_INT32_TYPE, index, Bytes(value));
}

bool BMessage::HasInt32(const char* name, int32 index) const
{
    return HasData(name, B_INT32_TYPE, index);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
    return AddValue(name, B_INT64_TYPE, Bytes(value));
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return FindInt64(name, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_INT64_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = FromBytes<int64>(*bytes);
    return status;
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
    return ReplaceValue(name, B_INT64_TYPE, 0, Bytes(value));
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
    return ReplaceValue(name, B_INT64_TYPE, index, Bytes(value));
}

bool BMessage::HasInt64(const char* name, int32 index) const
{
    return HasData(name, B_INT64_TYPE, index);
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return AddValue(name, B_FLOAT_TYPE, Bytes(value));
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindFloat(name, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_FLOAT_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = FromBytes<float>(*bytes);
    return status;
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
    return ReplaceValue(name, B_FLOAT_TYPE, 0, Bytes(value));
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
    return ReplaceValue(name, B_FLOAT_TYPE, index, Bytes(value));
}

bool BMessage::HasFloat(const char* name, int32 index) const
{
    return HasData(name, B_FLOAT_TYPE, index);
}

status_t BMessage::AddDouble(const char* name, double value)
{
    return AddValue(name, B_DOUBLE_TYPE, Bytes(value));
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
    return FindDouble(name, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_DOUBLE_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = FromBytes<double>(*bytes);
    return status;
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
    return ReplaceValue(name, B_DOUBLE_TYPE, 0, Bytes(value));
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
    return ReplaceValue(name, B_DOUBLE_TYPE, index, Bytes(value));
}

bool BMessage::HasDouble(const char* name, int32 index) const
{
    return HasData(name, B_DOUBLE_TYPE, index);
}

status_t BMessage::AddPoint(const char* name, BPoint value)
{
    return AddValue(name, B_POINT_TYPE, Bytes(value));
}

status_t BMessage::FindPoint(const char* name, BPoint* value) const
{
    return FindPoint(name, 0, value);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_POINT_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = FromBytes<BPoint>(*bytes);
    return status;
}

status_t BMessage::ReplacePoint(const char* name, BPoint value)
{
    return ReplaceValue(name, B_POINT_TYPE, 0, Bytes(value));
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint value)
{
    return ReplaceValue(name, B_POINT_TYPE, index, Bytes(value));
}

bool BMessage::HasPoint(const char* name, int32 index) const
{
    return HasData(name, B_POINT_TYPE, index);
}

status_t BMessage::AddRect(const char* name, BRect value)
{
    return AddValue(name, B_RECT_TYPE, Bytes(value));
}

status_t BMessage::FindRect(const char* name, BRect* value) const
{
    return FindRect(name, 0, value);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_RECT_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = FromBytes<BRect>(*bytes);
    return status;
}

status_t BMessage::ReplaceRect(const char* name, BRect value)
{
    return ReplaceValue(name, B_RECT_TYPE, 0, Bytes(value));
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect value)
{
    return ReplaceValue(name, B_RECT_TYPE, index, Bytes(value));
}

bool BMessage::HasRect(const char* name, int32 index) const
{
    return HasData(name, B_RECT_TYPE, index);
}

status_t BMessage::AddBool(const char* name, bool value)
{
    return AddValue(name, B_BOOL_TYPE, std::string(1, value ? '\1' : '\0'));
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_BOOL_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = (*bytes)[0] != 0;
    return status;
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    return ReplaceValue(name, B_BOOL_TYPE, index, std::string(1, value ? '\1' : '\0'));
}

bool BMessage::HasBool(const char* name, int32 index) const
{
    return HasData(name, B_BOOL_TYPE, index);
}

status_t BMessage::AddString(const char* name, const char* value)
{
    if (!value)
        return B_BAD_VALUE;
    return AddValue(name, B_STRING_TYPE, std::string(value));
}

status_t BMessage::AddString(const char* name, const std::string& value)
{
    return AddString(name, value.c_str());
}

status_t BMessage::FindString(const char* name, const char** value) const
{
    return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, const char** value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_STRING_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = bytes->c_str();
    return status;
}

status_t BMessage::FindString(const char* name, std::string* value) const
{
    return FindString(name, 0, value);
}

status_t BMessage::FindString(const char* name, int32 index, std::string* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_STRING_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = *bytes;
    return status;
}

status_t BMessage::ReplaceString(const char* name, const char* value)
{
    return ReplaceString(name, 0, value);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* value)
{
    if (!value)
        return B_BAD_VALUE;
    return ReplaceValue(name, B_STRING_TYPE, index, std::string(value));
}

bool BMessage::HasString(const char* name, int32 index) const
{
    return HasData(name, B_STRING_TYPE, index);
}

status_t BMessage::AddPointer(const char* name, const void* value)
{
    return AddValue(name, B_POINTER_TYPE, PointerBytes(value));
}

status_t BMessage::FindPointer(const char* name, void** value) const
{
    return FindPointer(name, 0, value);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_POINTER_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        *value = reinterpret_cast<void*>(uintptr_t(FromBytes<uint64>(*bytes)));
    return status;
}

status_t BMessage::ReplacePointer(const char* name, const void* value)
{
    return ReplacePointer(name, 0, value);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* value)
{
    return ReplaceValue(name, B_POINTER_TYPE, index, PointerBytes(value));
}

bool BMessage::HasPointer(const char* name, int32 index) const
{
    return HasData(name, B_POINTER_TYPE, index);
}

status_t BMessage::AddMessage(const char* name, const BMessage* value)
{
    std::string bytes;
    status_t status = MessageBytes(value, &bytes);
    return status == B_OK ? AddValue(name, B_MESSAGE_TYPE, std::move(bytes)) : status;
}

status_t BMessage::FindMessage(const char* name, BMessage* value) const
{
    return FindMessage(name, 0, value);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* value) const
{
    const std::string* bytes;
    status_t status = value ? GetValue(name, B_MESSAGE_TYPE, index, &bytes) : B_BAD_VALUE;
    if (status == B_OK)
        status = value->Unflatten(bytes->data(), ssize_t(bytes->size()));
    return status;
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* value)
{
    return ReplaceMessage(name, 0, value);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* value)
{
    std::string bytes;
    status_t status = MessageBytes(value, &bytes);
    return status == B_OK ? ReplaceValue(name, B_MESSAGE_TYPE, index, std::move(bytes)) : status;
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
    return HasData(name, B_MESSAGE_TYPE, index);
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
    bool isFixedSize, int32 count)
{
    std::string bytes;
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
    if (!data)
        return B_BAD_VALUE;
    const std::string* bytes;
    status_t status = GetValue(name, type, index, &bytes);
    if (status != B_OK)
        return status;
    *data = bytes->c_str();
    if (numBytes) {
        bool isString = FindField(name)->type == B_STRING_TYPE;
        *numBytes = ssize_t(bytes->size() + (isString ? 1 : 0));
    }
    return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(
    const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
    std::string bytes;
    if (numBytes < 0
        || MessageCodec::CheckValue(type, data, size_t(numBytes), kNestedDepthLeft, &bytes) != B_OK)
        return B_BAD_VALUE;
    return ReplaceValue(name, type, index, std::move(bytes));
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const std::string* bytes;
    return GetValue(name, type, index, &bytes) == B_OK;
}
