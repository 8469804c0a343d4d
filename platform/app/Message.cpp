/*
 * Keeps a message's fields as an ordered list in which every value is a string of raw bytes, and
 * finds, changes, prints and stores them. Adding, reading and replacing meet in AddValue, GetValue
 * and ReplaceValue, which check name, type and index, while turning bytes into typed values is
 * left to ValueFromBytes. The stored form is the work of MessageCodec; the methods here guard
 * buffers and sizes around it. Lookup is a linear search by name, and pointers handed out lead
 * into the message's own storage, so changing a field can invalidate them.
 */
#include "app/Message.h"

#include "app/MessageBytes.h"
#include "app/MessageCodec.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

using kit::MessageCodec;
using kit::ValueFromBytes;

// strnlen stops after 256 bytes, enough to tell a name of 255, which passes, from a longer one,
// without running through an endless string.
bool ValidName(const char* name)
{
    return name && strnlen(name, B_FIELD_NAME_LENGTH + 1) <= size_t(B_FIELD_NAME_LENGTH);
}
// Null for a type without a name here; Print then shows the type's code instead.
const char* TypeName(type_code type)
{
    switch (type) {
    case B_INT8_TYPE:
        return "int8";
    case B_INT16_TYPE:
        return "int16";
    case B_INT32_TYPE:
        return "int32";
    case B_INT64_TYPE:
        return "int64";
    case B_UINT8_TYPE:
        return "uint8";
    case B_UINT16_TYPE:
        return "uint16";
    case B_UINT32_TYPE:
        return "uint32";
    case B_UINT64_TYPE:
        return "uint64";
    case B_BOOL_TYPE:
        return "bool";
    case B_FLOAT_TYPE:
        return "float";
    case B_DOUBLE_TYPE:
        return "double";
    case B_STRING_TYPE:
        return "string";
    case B_POINTER_TYPE:
        return "pointer";
    case B_POINT_TYPE:
        return "BPoint";
    case B_RECT_TYPE:
        return "BRect";
    case B_MESSAGE_TYPE:
        return "BMessage";
    default:
        return nullptr;
    }
}

// Shows a code as four quoted characters, highest byte first, if all four are printable ASCII, or
// else in hexadecimal: 0x41424344 gives 'ABCD', and 0x00000001 stays 0x00000001.
std::string CodeText(uint32 code)
{
    char text[16];
    bool printable = true;
    for (int i = 0; i < 4; i++) {
        char c = char((code >> (24 - 8 * i)) & 0xff);
        printable = printable && c >= 0x20 && c < 0x7f;
        // Written one place along, leaving text[0] for the opening quote. The hexadecimal form
        // overwrites these characters if one proves unprintable.
        text[i + 1] = c;
    }
    if (!printable) {
        std::snprintf(text, sizeof text, "0x%08" PRIx32, code);
        return text;
    }
    text[0] = '\'';
    text[5] = '\'';
    text[6] = 0;
    return text;
}

} // namespace

BMessage::BMessage() = default;

BMessage::BMessage(uint32 what)
    : what(what)
{ }

// A copy has its own fields but shares the internal payload and the return address's looper state
// through their shared pointers.
BMessage::BMessage(const BMessage& other) = default;
BMessage::BMessage(BMessage&& other) noexcept = default;
BMessage& BMessage::operator=(const BMessage& other) = default;
BMessage& BMessage::operator=(BMessage&& other) noexcept = default;
BMessage::~BMessage() = default;

// Callers must rule out a null name first, since comparing a std::string with null is undefined.
// The first match is enough because names are unique.
const BMessage::Field* BMessage::FindField(const char* name) const
{
    for (const auto& field : fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

BMessage::Field* BMessage::FindField(const char* name)
{
    // Casting const away is sound because this overload runs only on a message that is not const.
    return const_cast<Field*>(std::as_const(*this).FindField(name));
}

// The first value fixes the field's type: after an int32 under a name, a string under the same
// name gives B_BAD_TYPE and changes nothing. The bytes are taken as they come, so their size and
// form are the caller's duty.
status_t BMessage::AddValue(const char* name, type_code type, std::string&& bytes)
{
    if (!ValidName(name))
        return B_BAD_VALUE;
    if (Field* field = FindField(name)) {
        if (field->type != type)
            return B_BAD_TYPE;
        field->values.push_back(std::move(bytes));
        return B_OK;
    }
    fields.push_back({name, type, {}});
    fields.back().values.push_back(std::move(bytes));
    return B_OK;
}

// On success bytes points at the value inside the field, not at a copy; on an error it is left
// unset. B_ANY_TYPE skips the type check.
status_t BMessage::GetValue(
    const char* name, type_code type, int32 index, const std::string** bytes) const
{
    if (!name)
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (!field)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || size_t(index) >= field->values.size())
        return B_BAD_INDEX;
    *bytes = &field->values[size_t(index)];
    return B_OK;
}

// Overwrites a value that exists and never adds one, so a missing field or index comes back as
// GetValue's error.
status_t BMessage::ReplaceValue(const char* name, type_code type, int32 index, std::string&& bytes)
{
    const std::string* current;
    status_t status = GetValue(name, type, index, &current);
    if (status != B_OK)
        return status;
    *const_cast<std::string*>(current) = std::move(bytes);
    return B_OK;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound,
    type_code* typeFound, int32* countFound) const
{
    if (index < 0)
        return B_BAD_INDEX;
    for (const auto& field : fields) {
        if (type != B_ANY_TYPE && field.type != type)
            continue;
        // index counts down over matching fields only. With int32 a, string b, int32 c, asking for
        // int32 at index 1 passes a (index becomes 0), skips b by its type and reports c.
        if (index-- > 0)
            continue;
        if (nameFound)
            *nameFound = field.name.c_str();
        if (typeFound)
            *typeFound = field.type;
        if (countFound)
            *countFound = int32(field.values.size());
        return B_OK;
    }
    // No field of the type at all is a type error; too few is an index error.
    return CountNames(type) == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

// The name found still belongs to the message: it must not be written to, despite its type, and
// goes when the field does.
status_t BMessage::GetInfo(
    type_code type, int32 index, char** nameFound, type_code* typeFound, int32* countFound) const
{
    const char* name = nullptr;
    status_t status = GetInfo(type, index, &name, typeFound, countFound);
    if (status == B_OK && nameFound)
        *nameFound = const_cast<char*>(name);
    return status;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
    if (!name)
        return B_BAD_VALUE;
    const Field* field = FindField(name);
    if (!field)
        return B_NAME_NOT_FOUND;
    if (typeFound)
        *typeFound = field->type;
    if (countFound)
        *countFound = int32(field->values.size());
    return B_OK;
}

// Counts fields, not values: a field with three values counts once.
int32 BMessage::CountNames(type_code type) const
{
    int32 count = 0;
    for (const auto& field : fields) {
        if (type == B_ANY_TYPE || field.type == type)
            count++;
    }
    return count;
}

bool BMessage::IsEmpty() const
{
    return fields.empty();
}

// Drops the fields only; the code, return address, internal payload and drop data stay.
status_t BMessage::MakeEmpty()
{
    fields.clear();
    return B_OK;
}

void BMessage::PrintToStream() const
{
    Print(0);
}

// indent is the number of spaces before each line but the first, which continues the line of the
// field that holds a nested message.
void BMessage::Print(int indent) const
{
    std::printf("BMessage(%s) {\n", CodeText(what).c_str());
    for (const auto& field : fields) {
        const char* typeName = TypeName(field.type);
        for (size_t i = 0; i < field.values.size(); i++) {
            const std::string& v = field.values[i];
            std::printf("%*s    %s[%zu] (%s) ", indent, "", field.name.c_str(), i,
                typeName ? typeName : CodeText(field.type).c_str());
            switch (field.type) {
            case B_INT8_TYPE:
                std::printf("%d\n", ValueFromBytes<int8>(v));
                break;
            case B_INT16_TYPE:
                std::printf("%d\n", ValueFromBytes<int16>(v));
                break;
            case B_INT32_TYPE:
                std::printf("%" PRId32 "\n", ValueFromBytes<int32>(v));
                break;
            case B_INT64_TYPE:
                std::printf("%" PRId64 "\n", ValueFromBytes<int64>(v));
                break;
            case B_BOOL_TYPE:
                std::printf("%s\n", v[0] ? "true" : "false");
                break;
            case B_FLOAT_TYPE:
                std::printf("%g\n", ValueFromBytes<float>(v));
                break;
            case B_DOUBLE_TYPE:
                std::printf("%g\n", ValueFromBytes<double>(v));
                break;
            case B_STRING_TYPE:
                // The value is kept without its closing zero, which c_str supplies again.
                std::printf("\"%s\"\n", v.c_str());
                break;
            case B_POINTER_TYPE:
                std::printf("0x%" PRIx64 "\n", ValueFromBytes<uint64>(v));
                break;
            case B_POINT_TYPE: {
                BPoint p = ValueFromBytes<BPoint>(v);
                std::printf("(%g, %g)\n", p.x, p.y);
                break;
            }
            case B_RECT_TYPE: {
                BRect r = ValueFromBytes<BRect>(v);
                std::printf("(%g, %g, %g, %g)\n", r.left, r.top, r.right, r.bottom);
                break;
            }
            case B_MESSAGE_TYPE: {
                // A nested message is held in its stored form, so it has to be read back before it
                // can print itself, four columns further in.
                BMessage nested;
                if (MessageCodec::Read(v.data(), v.size(), &nested) == B_OK)
                    nested.Print(indent + 4);
                else
                    std::printf("(unreadable)\n");
                break;
            }
            default:
                std::printf("%zu bytes\n", v.size());
                break;
            }
        }
    }
    std::printf("%*s}\n", indent, "");
}

// Takes the field with all its values. The loop returns right after erasing, so the iterator that
// erase invalidates is not used again.
status_t BMessage::RemoveName(const char* name)
{
    if (!name)
        return B_BAD_VALUE;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it->name == name) {
            fields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
    if (!name)
        return B_BAD_VALUE;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it->name != name)
            continue;
        if (index < 0 || size_t(index) >= it->values.size())
            return B_BAD_INDEX;
        // Later values move down one: removing index 0 of three leaves the old 1 and 2 at 0 and 1.
        // Removing the last one takes the field too, so no field is left without values.
        it->values.erase(it->values.begin() + index);
        if (it->values.empty())
            fields.erase(it);
        return B_OK;
    }
    return B_NAME_NOT_FOUND;
}

ssize_t BMessage::FlattenedSize() const
{
    return ssize_t(MessageCodec::StoredSize(*this));
}

// Writes nothing unless the buffer holds the whole stored form; FlattenedSize gives the size
// needed. A larger buffer is fine, and its tail is left alone.
status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    size_t needed = MessageCodec::StoredSize(*this);
    // size is tested for being negative before the cast, which would turn -1 into a huge size.
    if (!buffer || size < 0 || size_t(size) < needed)
        return B_BAD_VALUE;
    // The stored total size has 32 bits, so a longer message could not state its own length.
    if (needed > UINT32_MAX)
        return B_NO_MEMORY;
    MessageCodec::Write(*this, buffer);
    return B_OK;
}

status_t BMessage::Flatten(std::string* out) const
{
    if (!out)
        return B_BAD_VALUE;
    size_t needed = MessageCodec::StoredSize(*this);
    if (needed > UINT32_MAX)
        return B_NO_MEMORY;
    // Resized only once the size is known to fit, so a refused message leaves out as it was.
    out->resize(needed);
    MessageCodec::Write(*this, out->data());
    return B_OK;
}

// Replaces the whole message on success, return address and drop data included, as neither is
// stored. data may point into this message's own fields, because nothing is cleared until parsing
// has ended.
status_t BMessage::Unflatten(const char* data, ssize_t size)
{
    // Parse into a fresh message so that a fault leaves nothing half-read.
    BMessage parsed;
    status_t status = data && size >= 0 ? MessageCodec::Read(data, size_t(size), &parsed)
                                        : status_t(B_BAD_VALUE);
    MakeEmpty();
    what = 0;
    // Cleared by hand, since MakeEmpty leaves it and on a fault no assignment follows.
    internal.reset();
    if (status != B_OK)
        return status;
    *this = std::move(parsed);
    return B_OK;
}

// Means something only after SetDropped; ask WasDropped first. offset may be null if it is not
// wanted.
BPoint BMessage::DropPoint(BPoint* offset) const
{
    if (offset)
        *offset = dropOffset;
    return dropPoint;
}

void BMessage::SetDropped(BPoint where, BPoint offset)
{
    dropped = true;
    dropPoint = where;
    dropOffset = offset;
}
