#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class SerialChain;

// Writes the reader's underline changes to the book's segments file one after another, on a worker. The document
// is copied once per load; each change then costs the UI thread one flag, which the next write applies to that copy.
// Changes queued behind a running write are written together by the last of them, so the file ends as the last
// change left it.
class ReaderUnderlineSaves {
public:
    ReaderUnderlineSaves();
    ~ReaderUnderlineSaves();

    // A new document was loaded: the next change copies it afresh.
    void reset();

    // Records the flag of the segment at `position` and writes the file when this change's turn comes. The error's
    // text on failure; none on success, without a book folder, or when a later change writes it.
    QCoro::Task<std::optional<QString>> save(QString bookDirectoryPath, const ordered_json &root,
        const std::vector<ordered_json> &segmentMaps, int position, bool underlined);

    // Writes the whole document as it is now (an editing tool changed it), after the writes queued before; the
    // underline changes that follow patch this copy.
    QCoro::Task<std::optional<QString>> saveDocument(
        QString bookDirectoryPath, const ordered_json &root, const std::vector<ordered_json> &segmentMaps);

    struct Document;
    struct Pending;

private:
    std::shared_ptr<Pending> m_pending;
    std::shared_ptr<SerialChain> m_chain;
};
