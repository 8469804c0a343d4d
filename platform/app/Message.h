// A message: a 32-bit code (`what`) and named fields, each holding one or
// more values of a single type. Loopers carry messages between threads;
// archives are messages; stored (flattened) messages cross processes.
//
// Errors: B_BAD_VALUE for a null name or value or a name longer than
// B_FIELD_NAME_LENGTH, B_NAME_NOT_FOUND for a missing field, B_BAD_TYPE when
// the field holds another type, B_BAD_INDEX for an index past its values.
//
// Stored form (Flatten / Unflatten), version 1, every integer little-endian:
//
//   offset size
//   0      4    magic "KMSG" (bytes 0x4B 0x4D 0x53 0x47)
//   4      1    version, 1
//   5      1    flags, 0
//   6      2    reserved, 0
//   8      4    total size in bytes, this header included
//   12     4    what
//   16     4    number of fields
//   20          the fields, in the order they were added:
//               4 type code, 2 name length n (<= 255), n bytes of name (no
//               zero byte), 4 number of values c (>= 1), then the values:
//               fixed-size types as c packed little-endian values (int8,
//               uint8 and bool 1 byte, a bool only 0 or 1; int16 2; int32,
//               float 4; int64, double, pointer 8; BPoint 2 floats x, y;
//               BRect 4 floats left, top, right, bottom); every other type as
//               c times (4 length, bytes). A string's bytes end with its only
//               zero byte; a message's bytes are its own stored form.
//
// Field names are unique within a message; nested messages go at most
// kit::kMaxMessageDepth deep. Unflatten trusts nothing: a fault anywhere
// gives B_BAD_DATA (B_BAD_VALUE for a null buffer or a negative size) and
// leaves the message empty. Bytes after the total size are ignored.
//
// Pointer fields store the address as a plain 64-bit integer. It means
// something only inside the process that wrote it: a pointer read from a
// message that came from another process or from a file must never be
// followed.
#pragma once

#include "support/Point.h"
#include "support/Rect.h"
#include "support/SupportDefs.h"

#include <memory>
#include <string>
#include <vector>

inline constexpr int32 B_FIELD_NAME_LENGTH = 255;

class BHandler;
class BMessenger;

namespace kit {
inline constexpr int kMaxMessageDepth = 64;
class InternalMessage;
class LooperState;
class MessageCodec;
} // namespace kit

class KIT_EXPORT BMessage
{
public:
    uint32 what = 0;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage(BMessage&& other) noexcept;
    BMessage& operator=(const BMessage& other);
    BMessage& operator=(BMessage&& other) noexcept;
    ~BMessage();

    // The index-th field (in order of addition) of type `type`
    // (B_ANY_TYPE: of any type).
    status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
        int32* countFound = nullptr) const;
    status_t GetInfo(type_code type, int32 index, char** nameFound, type_code* typeFound,
        int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
    int32 CountNames(type_code type) const;
    bool IsEmpty() const;
    status_t MakeEmpty();
    // Writes the code and every field to standard output.
    void PrintToStream() const;

    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddPoint(const char* name, BPoint value);
    status_t AddRect(const char* name, BRect value);
    status_t AddString(const char* name, const char* value);
    status_t AddString(const char* name, const std::string& value);
    status_t AddPointer(const char* name, const void* value);
    status_t AddMessage(const char* name, const BMessage* value);
    // Raw bytes under any type code but B_ANY_TYPE. A fixed-size type needs
    // its exact size; a string must end with its only zero byte; a message
    // must be a stored message. isFixedSize and count are not needed.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
        bool isFixedSize = true, int32 count = 1);

    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindPoint(const char* name, BPoint* value) const;
    status_t FindPoint(const char* name, int32 index, BPoint* value) const;
    status_t FindRect(const char* name, BRect* value) const;
    status_t FindRect(const char* name, int32 index, BRect* value) const;
    // The string stays valid until the field is changed or the message goes.
    status_t FindString(const char* name, const char** value) const;
    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t FindString(const char* name, std::string* value) const;
    status_t FindString(const char* name, int32 index, std::string* value) const;
    status_t FindPointer(const char* name, void** value) const;
    status_t FindPointer(const char* name, int32 index, void** value) const;
    status_t FindMessage(const char* name, BMessage* value) const;
    status_t FindMessage(const char* name, int32 index, BMessage* value) const;
    // type B_ANY_TYPE matches any field. A string's bytes include its zero;
    // a message's are its stored form.
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t FindData(
        const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;

    status_t ReplaceInt8(const char* name, int8 value);
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceInt16(const char* name, int16 value);
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceInt64(const char* name, int64 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceDouble(const char* name, double value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplacePoint(const char* name, BPoint value);
    status_t ReplacePoint(const char* name, int32 index, BPoint value);
    status_t ReplaceRect(const char* name, BRect value);
    status_t ReplaceRect(const char* name, int32 index, BRect value);
    status_t ReplaceString(const char* name, const char* value);
    status_t ReplaceString(const char* name, int32 index, const char* value);
    status_t ReplacePointer(const char* name, const void* value);
    status_t ReplacePointer(const char* name, int32 index, const void* value);
    status_t ReplaceMessage(const char* name, const BMessage* value);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* value);
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
    status_t ReplaceData(
        const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);

    // RemoveName drops the field with all its values; RemoveData one value
    // (the field goes with its last value).
    status_t RemoveName(const char* name);
    status_t RemoveData(const char* name, int32 index = 0);

    bool HasInt8(const char* name, int32 index = 0) const;
    bool HasInt16(const char* name, int32 index = 0) const;
    bool HasInt32(const char* name, int32 index = 0) const;
    bool HasInt64(const char* name, int32 index = 0) const;
    bool HasBool(const char* name, int32 index = 0) const;
    bool HasFloat(const char* name, int32 index = 0) const;
    bool HasDouble(const char* name, int32 index = 0) const;
    bool HasPoint(const char* name, int32 index = 0) const;
    bool HasRect(const char* name, int32 index = 0) const;
    bool HasString(const char* name, int32 index = 0) const;
    bool HasPointer(const char* name, int32 index = 0) const;
    bool HasMessage(const char* name, int32 index = 0) const;
    bool HasData(const char* name, type_code type, int32 index = 0) const;

    ssize_t FlattenedSize() const;
    status_t Flatten(char* buffer, ssize_t size) const;
    status_t Flatten(std::string* out) const;
    [[nodiscard]] status_t Unflatten(const char* data, ssize_t size);

    // Replies go where the sender said (the replyTo of PostMessage or
    // SendMessage), or to be_app when it named no handler; each reply
    // carries replyTo as its own return address. B_BAD_PORT_ID when there
    // is nowhere to reply to (no application, or its looper is gone).
    // The return address is not stored (Flatten) and not archived.
    status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
    status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr);
    // Invalid when the message was not posted, or posted with no handler
    // to reply to and no application.
    // (Defined in Messenger.cpp.)
    BMessenger ReturnAddress() const;
    // For the kit's posting code: the return address of a posted copy.
    void SetReturnAddress(const BMessenger& address);

    // For the kit's own messages between its threads (app/InternalMessage.h):
    // a typed payload beside the fields, not stored and not a field.
    void SetInternal(std::shared_ptr<const kit::InternalMessage> payload)
    {
        internal = std::move(payload);
    }
    const kit::InternalMessage* Internal() const { return internal.get(); }

    // Set by the kit on a message delivered by drag and drop; not stored.
    bool WasDropped() const { return dropped; }
    BPoint DropPoint(BPoint* offset = nullptr) const;
    void SetDropped(BPoint where, BPoint offset); // for the kit's drop code

private:
    friend class kit::MessageCodec;

    struct Field
    {
        std::string name;
        type_code type;
        std::vector<std::string> values; // each value's bytes; a string without its zero
    };

    const Field* FindField(const char* name) const;
    Field* FindField(const char* name);
    status_t AddValue(const char* name, type_code type, std::string&& bytes);
    status_t ReplaceValue(const char* name, type_code type, int32 index, std::string&& bytes);
    status_t GetValue(
        const char* name, type_code type, int32 index, const std::string** bytes) const;
    // The typed calls, written once for the codecs of MessageValues.cpp.
    template <typename Codec> status_t AddTyped(const char* name, typename Codec::In value);
    template <typename Codec>
    status_t ReplaceTyped(const char* name, int32 index, typename Codec::In value);
    template <typename Codec, typename Out>
    status_t FindTyped(const char* name, int32 index, Out* value) const;
    void Print(int indent) const;

    std::vector<Field> fields;
    // The return address: a messenger's parts (state null: none).
    std::shared_ptr<kit::LooperState> replyState;
    BHandler* replyHandler = nullptr;
    std::shared_ptr<const kit::InternalMessage> internal;
    bool dropped = false;
    BPoint dropPoint;
    BPoint dropOffset;
};
