#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A multipart/form-data body: text fields and file parts, encoded in the order they were added.
class MultipartBody {
public:
    MultipartBody();
    // A fixed boundary, for callers and tests that compare bytes.
    explicit MultipartBody(QByteArray boundary);

    void addField(const QString &name, const QByteArray &value);
    void addFile(const QString &name, const QString &fileName, const QByteArray &content,
        const QByteArray &contentType = "application/octet-stream");

    const QByteArray &boundary() const { return m_boundary; }
    QByteArray contentType() const;
    QByteArray encode() const;

private:
    struct Part {
        QString name;
        QString fileName;
        bool isFile = false;
        QByteArray contentType;
        QByteArray content;
    };

    QByteArray m_boundary;
    QList<Part> m_parts;
};
