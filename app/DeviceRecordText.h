// Texts of a device row, and copying library texts into fixed-size fields.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

#include "device_records.h"

namespace vistrek {

// Copies at most size - 1 bytes of text and always terminates: a longer text
// is cut to fit instead of running into the next field.
void CopyText(char* field, std::size_t size, const char* text);

template <std::size_t N>
void CopyText(char (&field)[N], const char* text)
{
    CopyText(field, N, text);
}

QString FormatMac(const uint8_t* mac);    // "00-01-AB-CD-EF-10"
QString DeviceTypeText(int deviceType);  // "SERVER" for 1, "DECODER" otherwise

}  // namespace vistrek
