// Basic integer types, status codes and type codes shared by the whole kit.
#pragma once

#include <cstdint>
#include <sys/types.h> // ssize_t

// The kit's library is built with hidden visibility: a program reaches only
// the classes, functions and data marked with this (the public API), and
// the kit's own calls to everything else bind inside the library.
#define KIT_EXPORT __attribute__((visibility("default")))
// A member of a public class that only the kit calls (its signature names
// the kit's internal types): kept out of the exports all the same.
#define KIT_INTERNAL __attribute__((visibility("hidden")))

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using status_t = int32;
using bigtime_t = int64; // microseconds
using type_code = uint32;
using thread_id = int32;
using image_id = int32;
using uchar = unsigned char;

// Status codes: B_OK is zero, every error is negative.
enum : status_t {
    B_OK = 0,
    B_ERROR = -1,
    // The lowest 32-bit value, written as a subtraction because 2147483648 does not fit an int
    // literal. The codes below count up from it by small offsets, so they stay negative and a test
    // for less than zero catches them: B_BAD_VALUE is -2147483643.
    B_NO_MEMORY = -2147483647 - 1,
    B_BAD_VALUE = B_NO_MEMORY + 5,
    B_NAME_NOT_FOUND = B_NO_MEMORY + 6,
    B_BAD_INDEX = B_NO_MEMORY + 7,
    B_BAD_TYPE = B_NO_MEMORY + 8,
    B_TIMED_OUT = B_NO_MEMORY + 9,
    B_WOULD_BLOCK = B_NO_MEMORY + 10,
    B_NOT_ALLOWED = B_NO_MEMORY + 11,
    B_BAD_DATA = B_NO_MEMORY + 12,
    B_MISMATCHED_VALUES = B_NO_MEMORY + 13,
    B_NOT_INITIALIZED = B_NO_MEMORY + 14,
    B_BAD_PORT_ID = B_NO_MEMORY + 15,
    B_BUSY = B_NO_MEMORY + 16,
    B_ENTRY_NOT_FOUND = B_NO_MEMORY + 17,
    B_BAD_HANDLER = B_NO_MEMORY + 18,
    B_ALREADY_RUNNING = B_NO_MEMORY + 19,
    B_LAUNCH_FAILED = B_NO_MEMORY + 20,
    B_BAD_THREAD_ID = B_NO_MEMORY + 21,
    B_PERMISSION_DENIED = B_NO_MEMORY + 22,
};

// Type codes of message fields, four-character codes.
enum : type_code {
    // How a four-character constant becomes a number is left to the compiler; GCC and Clang put
    // the first character in the highest byte, so 'BYTE' is 0x42595445.
    B_ANY_TYPE = 'ANYT',
    B_INT8_TYPE = 'BYTE',
    B_INT16_TYPE = 'SHRT',
    B_INT32_TYPE = 'LONG',
    B_INT64_TYPE = 'LLNG',
    B_BOOL_TYPE = 'BOOL',
    B_FLOAT_TYPE = 'FLOT',
    B_DOUBLE_TYPE = 'DBLE',
    B_STRING_TYPE = 'CSTR',
    B_POINTER_TYPE = 'PNTR',
    B_POINT_TYPE = 'BPNT',
    B_RECT_TYPE = 'RECT',
    B_MESSAGE_TYPE = 'MSGG',
    B_RAW_TYPE = 'RAWT',
    B_UINT8_TYPE = 'UBYT',
    B_UINT16_TYPE = 'USHT',
    B_UINT32_TYPE = 'ULNG',
    B_UINT64_TYPE = 'ULLG',
    B_CHAR_TYPE = 'CHAR',
    B_MIME_TYPE = 'MIME',
};

// The largest 64-bit value: adding a positive time to it overflows, so code that turns a timeout
// into a deadline has to test for it first.
constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;
