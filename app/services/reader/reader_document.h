#pragma once

#include "app/models/segments/segment_model.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

// A content document that cannot be read: too large, not UTF-8, not JSON, without a segment list or with a
// segment that does not decode. The reader replaces such a file once and shows the message after that.
class BrokenReaderDocument : public UserError {
public:
    using UserError::UserError;
};

// A book's content document as the reader holds it: the decoded root in its stored shape (a list, or an object
// with the list under "segments", sorted in place), the segment objects in reading order and their segments.
struct ReaderDocument {
    // The largest document read whole into memory (45 MiB).
    static constexpr qint64 kMaxBytes = 47'185'920;

    ordered_json root;
    std::vector<ordered_json> segmentMaps;
    QList<Segment> segments;

    // Decodes the bytes; throws BrokenReaderDocument. Entries sort by an integer "index" (others count as 0),
    // equal keys keeping document order; entries that are not objects are dropped.
    static ReaderDocument parse(const QByteArray &bytes);
    // Reads and decodes the file, refusing one over kMaxBytes before reading it; throws BrokenReaderDocument.
    // Runs on a worker: the file may be tens of megabytes.
    static ReaderDocument readFile(const QString &path);
};
