/*
 * Escapes text byte by byte over its UTF-8 form and reads escapes back through QUrl. Both encoders
 * share one loop and differ only in whether a dot is escaped too.
 */
#include "app/utils/network/url_encoding.h"

#include <QUrl>

namespace {

bool isUnreserved(char c)
{
    // Bytes of a multi-byte UTF-8 character lie outside these ranges, so they always get escaped.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
}

QString percentEncode(QStringView text, bool encodeDots)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString encoded;
    encoded.reserve(utf8.size());
    for (const char byte : utf8) {
        if (isUnreserved(byte) && !(encodeDots && byte == '.')) {
            encoded += QLatin1Char(byte);
        } else {
            encoded += QLatin1Char('%');
            // The cast matters where char is signed: a negative byte would index outside the
            // table. "é" (C3 A9) gives "%C3%A9".
            encoded += QLatin1Char(kHex[quint8(byte) >> 4]);
            encoded += QLatin1Char(kHex[quint8(byte) & 0xF]);
        }
    }
    return encoded;
}

} // namespace

QString encodeUriComponent(QStringView text)
{
    return percentEncode(text, false);
}

QString decodeUriComponent(QStringView text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encodePathSegment(QStringView segment)
{
    // Only a whole segment of one or two dots counts; "a.b" keeps its dot.
    const bool dotSegment = segment == u"." || segment == u"..";
    return percentEncode(segment, dotSegment);
}
