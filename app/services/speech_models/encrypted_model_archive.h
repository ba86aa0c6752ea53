#pragma once

#include "engine/binary_messenger.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The test every model archive passes before it is installed or used: the container's magic, the exact size and,
// when asked, the SHA-256 of the whole file. Only these are read; the archive's header and entries are the
// engines' business.
class EncryptedModelArchive {
public:
    static constexpr qint64 kHostDigestThreshold = 65536;

    // Files of kHostDigestThreshold bytes and more are hashed by the host ("verifyModelArchiveSha256" on the
    // synthesis channel) when one is given and answers true or false; otherwise, and for smaller files, here on
    // a worker thread. An error answer from the host propagates as PlatformException.
    static QCoro::Task<bool> matches(
        QString file, qint64 sizeBytes, std::optional<QString> expectedSha256, std::optional<BinaryMessenger> host);
};
