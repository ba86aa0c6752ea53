/*
 * Collects fields and files as parts and writes them out as one multipart/form-data byte array.
 * contentType() and encode() use the same boundary, so the header and the body must come from the
 * same object.
 */
#include "app/platform/multipart_body.h"

#include <QRandomGenerator>

namespace {

// Names and file names go inside a quoted header parameter: quotes and line breaks are percent-escaped as
// browsers do, so a file name from outside cannot end the header or add one.
QByteArray quotedParameter(const QString &text)
{
    QByteArray escaped;
    // Going byte by byte is sound in UTF-8, where no byte of a multi-byte character equals a quote
    // or line break. The name a"b becomes "a%22b".
    for (const char c : text.toUtf8()) {
        if (c == '"')
            escaped += "%22";
        else if (c == '\r')
            escaped += "%0D";
        else if (c == '\n')
            escaped += "%0A";
        else
            escaped += c;
    }
    return '"' + escaped + '"';
}

QByteArray contentTypeValue(const QByteArray &type)
{
    QByteArray clean = type;
    clean.replace('\r', "").replace('\n', "");
    return clean;
}

} // namespace

MultipartBody::MultipartBody()
{
    // Sixteen random bytes give 32 hex digits, so the boundary is 40 characters long, within the
    // format's limit of 70.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_boundary = "zelmora-" + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

MultipartBody::MultipartBody(QByteArray boundary)
    : m_boundary(std::move(boundary))
{
}

void MultipartBody::addField(const QString &name, const QByteArray &value)
{
    m_parts.append(Part {name, {}, false, {}, value});
}

void MultipartBody::addFile(
    const QString &name, const QString &fileName, const QByteArray &content, const QByteArray &contentType)
{
    m_parts.append(Part {name, fileName, true, contentType, content});
}

QByteArray MultipartBody::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

QByteArray MultipartBody::encode() const
{
    QByteArray body;
    for (const Part &part : m_parts) {
        body += "--" + m_boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quotedParameter(part.name);
        if (part.isFile)
            body += "; filename=" + quotedParameter(part.fileName);
        body += "\r\n";
        if (part.isFile)
            body += "Content-Type: " + contentTypeValue(part.contentType) + "\r\n";
        // The empty line ends the part's headers. The line break after the content belongs to the
        // next delimiter, not to the content.
        body += "\r\n" + part.content + "\r\n";
    }
    // The two extra hyphens mark the end; without parts, this line is the whole body.
    body += "--" + m_boundary + "--\r\n";
    return body;
}
