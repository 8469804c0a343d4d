// The stored form of a BMessage (described in Message.h): writing it, and
// reading it back from bytes that may come from anywhere.
#pragma once

#include "app/Message.h"

#include <cstddef>
#include <string>

namespace kit {

class MessageCodec
{
public:
    // Size of one value of a fixed-size type; 0 for types whose values vary.
    static size_t FixedSize(type_code type);

    static size_t StoredSize(const BMessage& message);
    // out must hold StoredSize(message) bytes.
    static void Write(const BMessage& message, char* out);

    // Parses exactly one stored message from the start of data. On success
    // *out (when not null) holds it and *depth (when not null) says how deep
    // its nesting goes, 1 for a message without message fields.
    static status_t Read(const char* data, size_t size, BMessage* out, int* depth = nullptr);

    // Checks one value of `type` as Add/Replace and Unflatten accept it and
    // gives the bytes the message keeps for it. A message value must be one
    // whole stored message that may still nest `depthLeft` levels.
    static status_t CheckValue(
        type_code type, const void* data, size_t size, int depthLeft, std::string* out);

    // For the parser, which builds fields as it goes.
    static auto& FieldsOf(BMessage& message) { return message.fields; }
};

} // namespace kit
