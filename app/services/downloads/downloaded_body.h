#pragma once

#include "app/services/downloads/book_file_kind.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Turns a downloaded body, kept in a file of its own, into a book file: a ZIP archive is unpacked (the entry
// named like the target, or the kind's own file type), content is checked to be JSON and unwrapped from a
// {"segments": ...} object, narration and timeline are taken as they are. The target only ever changes by a
// rename. Blocking: runs on a worker.
class DownloadedBody {
public:
    enum class Outcome {
        Stored, // the target holds the file
        Unusable, // the server answered with something that is no file of this kind
        Failed, // the file could not be written
    };
    struct Result {
        Outcome outcome = Outcome::Unusable;
        QString error {};
    };

    // `bodyPath` lies in the target's folder and is consumed (renamed or deleted). `charset` is the one the answer
    // declared (empty: UTF-8). No file larger than maxBytes is unpacked.
    static Result store(BookFileKind kind, const QString &bodyPath, const QString &targetPath,
        const QByteArray &charset, qint64 maxBytes);

    // At least 4 bytes beginning "PK\x03\x04".
    static bool isZipData(QByteArrayView bytes);
    // The name of the archive kept in the target's folder while it is unpacked.
    static inline const QString kArchiveName = QStringLiteral("temp.zip");
};
