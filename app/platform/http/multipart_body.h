#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class QIODevice;

// A multipart/form-data body: text fields and file parts, encoded in the order they were added.
class MultipartBody {
public:
    MultipartBody();
    // A fixed boundary, for callers and tests that compare bytes.
    explicit MultipartBody(QByteArray boundary);

    void addField(const QString &name, const QByteArray &value);
    void addFile(const QString &name, const QString &fileName, const QByteArray &content,
        const QByteArray &contentType = "application/octet-stream");

    // A file part whose content is read from the file at `path` while the body is sent, never held whole.
    void addFileFromPath(const QString &name, const QString &fileName, const QString &path,
        const QByteArray &contentType = "application/octet-stream");
    bool readsFiles() const;

    const QByteArray &boundary() const { return m_boundary; }
    QByteArray contentType() const;
    // The whole body in memory (file parts read now; an unreadable file gives empty content).
    QByteArray encode() const;
    // The body's length in bytes as the files are now; -1 when one cannot be read.
    qint64 size() const;
    // A device, open for reading, that yields the body and reads file parts as it goes; a file that is gone or
    // shorter than it was when the body was measured ends the device with an error. Throws std::runtime_error
    // when a file cannot be read.
    std::unique_ptr<QIODevice> openStream() const;

private:
    struct Part {
        QString name;
        QString fileName;
        bool isFile = false;
        QByteArray contentType;
        QByteArray content;
        QString path; // read from disk when not empty
    };

    QByteArray head(const Part &part) const;

    QByteArray m_boundary;
    QList<Part> m_parts;
};
