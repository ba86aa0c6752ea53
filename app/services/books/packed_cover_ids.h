#pragma once

#include <QSet>
#include <QString>

// The identifiers of the books whose covers are packed with the application, as the bundled bookshelf snapshot
// lists them.
namespace packedCoverIds {

struct Read {
    QSet<QString> ids;
    // Why the snapshot could not be read; empty when it was.
    QString failure;
};

// Reads the snapshot under key in the asset bundle at assetRoot; a failure leaves the set empty. Any thread.
Read read(const QString &assetRoot, const QString &key);

} // namespace packedCoverIds
