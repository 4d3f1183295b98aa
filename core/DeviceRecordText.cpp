/*
 * Checks and formats the texts of a device row: bounded copies into fixed char fields, strict
 * dotted-IPv4 and netmask checks sharing one parser, UTF-8-safe truncation, and MAC and type
 * display strings, none keeping state.
 */
#include "DeviceRecordText.h"

#include <QStringList>
#include <cstring>

#include "DeviceDefaults.h"

namespace vistrek {

void CopyText(char* field, std::size_t size, const char* text)
{
    if (size == 0)
        return;
    // strnlen stops at size - 1, so an overlong or unterminated source is never read past what
    // fits; a null text copies nothing.
    std::size_t length = text ? strnlen(text, size - 1) : 0;
    std::memcpy(field, text ? text : "", length);
    std::memset(field + length, 0, size - length);
}

namespace {

bool ParseIpv4(const QString& text, quint32* value)
{
    const QStringList parts = text.split('.');
    if (parts.size() != 4)
        return false;
    quint32 result = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        for (QChar c : part)
            if (c < '0' || c > '9')
                return false;
        const int octet = part.toInt();
        if (octet > 255)
            return false;
        result = (result << 8) | quint32(octet);
    }
    if (value)
        *value = result;
    return true;
}

}  // namespace

bool IsDottedIpv4(const QString& text)
{
    return ParseIpv4(text, nullptr);
}

bool IsNetmask(const QString& text)
{
    quint32 mask = 0;
    if (!ParseIpv4(text, &mask) || mask == 0)
        return false;
    const quint32 inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;  // ones then zeros
}

QByteArray CutUtf8(const QByteArray& bytes, int maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    int cut = maxBytes;
    // A byte of the form 10xxxxxx continues a character; "é" is C3 A9, so a cut at 1 backs up to 0
    // and returns nothing.
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)  // inside a character
        --cut;
    return bytes.left(cut);
}

QString FormatMac(const uint8_t* mac)
{
    return QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3],
                             mac[4], mac[5]);
}

QString DeviceTypeText(int deviceType)
{
    return IsServer(deviceType) ? QStringLiteral("SERVER") : QStringLiteral("DECODER");
}

}  // namespace vistrek
