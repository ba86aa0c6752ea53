/*
 * Builds multipart/form-data bodies, either as one byte array or as a device that reads files
 * while they are sent. Parts are only recorded when added; encode(), size() and openStream() each
 * walk the list later and build the part headers through head(). The three must agree on the
 * layout byte for byte, because size() is announced separately from the stream. A part with a
 * non-empty path takes its content from disk, any other from memory.
 */
#include "app/platform/http/multipart_body.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Names and file names go inside a quoted header parameter: quotes and line breaks are percent-escaped as
// browsers do, so a file name from outside cannot end the header or add one.
QByteArray quotedParameter(const QString &text)
{
    QByteArray escaped;
    // For example, the name a"b.txt comes out as "a%22b.txt", with the outer quotes added at the
    // end.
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

// Without its line breaks, a content type stays on one header line and cannot start another.
QByteArray contentTypeValue(const QByteArray &type)
{
    QByteArray clean = type;
    clean.replace('\r', "").replace('\n', "");
    return clean;
}

// The encoded body as a sequential device: byte runs in memory and files read a block at a time.
class MultipartStream final : public QIODevice {
public:
    // A run of the body: in memory when path is empty, otherwise a file. size is the number of
    // bytes it must deliver.
    struct Segment {
        QByteArray bytes;
        QString path;
        qint64 size = 0;
    };

    explicit MultipartStream(std::vector<Segment> segments)
        : m_segments(std::move(segments))
    {
        for (const Segment &segment : m_segments)
            m_total += segment.size;
    }

    bool isSequential() const override { return true; }
    // The base class counts what QIODevice has already buffered; the rest is what readData() has
    // yet to deliver.
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (m_total - m_done); }
    bool atEnd() const override { return QIODevice::bytesAvailable() == 0 && m_done >= m_total; }

protected:
    // Fills the buffer across segment borders. With maxSize 100 and 30 bytes left in the current
    // segment, it copies 30, moves to the next segment and asks that one for up to 70.
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 written = 0;
        while (written < maxSize && m_index < m_segments.size()) {
            Segment &segment = m_segments[m_index];
            // Capped at the recorded size, so bytes appended to a file in the meantime are not
            // sent and the total still holds.
            const qint64 wanted = std::min(maxSize - written, segment.size - m_offset);
            qint64 got = 0;
            if (segment.path.isEmpty()) {
                std::memcpy(data + written, segment.bytes.constData() + m_offset, size_t(wanted));
                got = wanted;
            } else {
                // Files are opened only when their turn comes, so at most one is open at a time.
                if (!m_file.isOpen()) {
                    m_file.setFileName(segment.path);
                    if (!m_file.open(QIODevice::ReadOnly))
                        return fail(u"cannot read "_s + QFileInfo(segment.path).fileName());
                }
                got = m_file.read(data + written, wanted);
                // A file that has shrunk since its size was recorded ends the stream with an error
                // instead of a short body.
                if (got <= 0)
                    return fail(u"file shorter than announced: "_s + QFileInfo(segment.path).fileName());
            }
            written += got;
            m_offset += got;
            m_done += got;
            if (m_offset == segment.size) {
                m_file.close();
                ++m_index;
                m_offset = 0;
            }
        }
        // The end is reported only when this call copied nothing; a last partial block is returned
        // first as a normal count.
        if (written == 0 && m_index >= m_segments.size())
            return -1;
        return written;
    }

    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 fail(const QString &reason)
    {
        setErrorString(reason);
        // Moves past the last segment, so further reads deliver nothing more.
        m_index = m_segments.size();
        return -1;
    }

    std::vector<Segment> m_segments;
    size_t m_index = 0;
    // Position inside the current segment, whereas m_done counts over all segments.
    qint64 m_offset = 0;
    qint64 m_done = 0;
    qint64 m_total = 0;
    QFile m_file;
};

} // namespace

MultipartBody::MultipartBody()
{
    // 128 random bits become 32 hex digits, which with the 8-character prefix make a 40-character
    // boundary. Its randomness makes a clash with the content practically impossible.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_boundary = "zelmora-" + QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

// A boundary given by the caller makes the output repeatable; it must not occur in any part's
// content.
MultipartBody::MultipartBody(QByteArray boundary)
    : m_boundary(std::move(boundary))
{
}

void MultipartBody::addField(const QString &name, const QByteArray &value)
{
    m_parts.append(Part {name, {}, false, {}, value, {}});
}

void MultipartBody::addFile(
    const QString &name, const QString &fileName, const QByteArray &content, const QByteArray &contentType)
{
    m_parts.append(Part {name, fileName, true, contentType, content, {}});
}

void MultipartBody::addFileFromPath(
    const QString &name, const QString &fileName, const QString &path, const QByteArray &contentType)
{
    m_parts.append(Part {name, fileName, true, contentType, {}, path});
}

bool MultipartBody::readsFiles() const
{
    for (const Part &part : m_parts) {
        if (!part.path.isEmpty())
            return true;
    }
    return false;
}

QByteArray MultipartBody::contentType() const
{
    return "multipart/form-data; boundary=" + m_boundary;
}

// Gives the boundary line, the part's headers and the blank line that ends them. Only file parts
// carry a file name and a Content-Type.
QByteArray MultipartBody::head(const Part &part) const
{
    QByteArray head = "--" + m_boundary + "\r\n";
    head += "Content-Disposition: form-data; name=" + quotedParameter(part.name);
    if (part.isFile)
        head += "; filename=" + quotedParameter(part.fileName);
    head += "\r\n";
    if (part.isFile)
        head += "Content-Type: " + contentTypeValue(part.contentType) + "\r\n";
    return head + "\r\n";
}

QByteArray MultipartBody::encode() const
{
    QByteArray body;
    for (const Part &part : m_parts) {
        body += head(part);
        if (part.path.isEmpty()) {
            body += part.content;
        } else {
            QFile file(part.path);
            if (file.open(QIODevice::ReadOnly))
                body += file.readAll();
        }
        body += "\r\n";
    }
    body += "--" + m_boundary + "--\r\n";
    return body;
}

// Computes the length without reading any file, or returns -1 when one is missing or unreadable.
// With boundary "b" and one field "n" holding "v", the head takes 49 bytes, the value 1 and its
// line break 2; the closing line adds 7, giving 59.
qint64 MultipartBody::size() const
{
    qint64 total = 0;
    for (const Part &part : m_parts) {
        // The 2 is the line break that follows each part's content.
        total += head(part).size() + 2;
        if (part.path.isEmpty()) {
            total += part.content.size();
        } else {
            const QFileInfo info(part.path);
            if (!info.isFile() || !info.isReadable())
                return -1;
            total += info.size();
        }
    }
    // The closing line is the boundary plus 6 bytes: two dashes before it, two after it and a line
    // break.
    return total + m_boundary.size() + 6;
}

// Lays the body out as segments: a field becomes one run of bytes, a file part becomes head, file
// and line break. File contents are not read here, but a missing or unreadable file throws before
// any stream exists.
std::unique_ptr<QIODevice> MultipartBody::openStream() const
{
    std::vector<MultipartStream::Segment> segments;
    const auto addBytes = [&segments](QByteArray bytes) {
        // Taken before the move, which may leave bytes empty.
        const qint64 length = bytes.size();
        segments.push_back({std::move(bytes), {}, length});
    };
    for (const Part &part : m_parts) {
        QByteArray text = head(part);
        if (part.path.isEmpty()) {
            addBytes(text + part.content + "\r\n");
            continue;
        }
        const QFileInfo info(part.path);
        if (!info.isFile() || !info.isReadable())
            throw std::runtime_error("cannot read " + info.fileName().toStdString());
        addBytes(std::move(text));
        segments.push_back({{}, part.path, info.size()});
        addBytes("\r\n");
    }
    addBytes("--" + m_boundary + "--\r\n");
    auto stream = std::make_unique<MultipartStream>(std::move(segments));
    stream->open(QIODevice::ReadOnly);
    return stream;
}
