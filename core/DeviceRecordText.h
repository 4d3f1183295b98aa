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

// The longest prefix of an 8-bit text that fits in maxBytes without cutting
// a UTF-8 character in two.
QByteArray CutUtf8(const QByteArray& text, int maxBytes);

// Dotted-decimal IPv4: four octets of 0-255 without leading zeros, which
// devices would read differently.
bool IsDottedIpv4(const QString& text);
// A dotted netmask whose one-bits are contiguous from the top.
bool IsNetmask(const QString& text);

QString FormatMac(const uint8_t* mac);   // "00-01-AB-CD-EF-10"
QString DeviceTypeText(int deviceType);  // "SERVER" for a server, "DECODER" otherwise

}  // namespace vistrek
