#include "app/services/support/support_request_id.h"

#include <QRandomGenerator>

QString newSupportRequestId()
{
    std::array<quint32, 4> words {};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<quint8, 16> bytes {};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = quint8(words[i / 4] >> (8 * (i % 4)));
    return supportRequestIdFromBytes(bytes);
}

QString supportRequestIdFromBytes(std::array<quint8, 16> bytes)
{
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    static constexpr char kDigits[] = "0123456789abcdef";
    QString id;
    id.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += u'-';
        id += QLatin1Char(kDigits[bytes[i] >> 4]);
        id += QLatin1Char(kDigits[bytes[i] & 0x0F]);
    }
    return id;
}
