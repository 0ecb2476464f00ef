// The bytes of the program's binary files, put together in tests: a text
// (its byte count, then its GBK bytes) and a count (int32, little-endian).
#pragma once

#include "platform/BinaryText.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string BinaryTextBytes(const std::string& utf8)
{
    std::ostringstream out;
    platform::WriteBinaryText(out, utf8);
    return out.str();
}

inline std::string BinaryCountBytes(std::int32_t value)
{
    std::ostringstream out;
    platform::WriteInt32(out, value);
    return out.str();
}

}  // namespace testsupport
