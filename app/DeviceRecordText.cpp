/*
 * Formats a device's MAC and type for display and copies library texts into fixed-size fields.
 */
#include "DeviceRecordText.h"

#include <cstring>

namespace vistrek {

void CopyText(char* field, std::size_t size, const char* text)
{
    if (size == 0)
        return;
    // strnlen never reads past size - 1 bytes, so an unterminated text is not over-read, and a
    // null text gives an empty field.
    std::size_t length = text ? strnlen(text, size - 1) : 0;
    std::memcpy(field, text ? text : "", length);
    // Zero-fills the rest of the field: size 4 with "abcdef" stores "abc" and then one zero byte.
    std::memset(field + length, 0, size - length);
}

QString FormatMac(const uint8_t* mac)
{
    return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
                             mac[4], mac[5]);
}

QString DeviceTypeText(int deviceType)
{
    return deviceType == 1 ? QStringLiteral("SERVER") : QStringLiteral("DECODER");
}

}  // namespace vistrek
