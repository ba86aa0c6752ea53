#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// The text side of the offline snapshots: decoding a stored or bundled text, encoding a document, and the light
// home preview form. Pure functions that touch no service, so they run on worker threads as well.
namespace snapshotCodec {

// The decoded object; throws std::runtime_error when the text is not JSON or not an object.
ordered_json decodeDocument(const QString &text);

// decodeDocument for a worker: the failure comes back as a value, since nothing would catch it there.
struct Decoded {
    std::optional<ordered_json> document;
    QString error;
};
Decoded decodeOffThread(const QString &text);

// The home document without book descriptions and picture lists and without article bodies and content tags;
// elements of those lists that are not objects are dropped, a field that is not a list is left as it is.
ordered_json homePreviewForm(ordered_json document);

struct EncodedHome {
    QString full;
    QString preview;
};
EncodedHome encodeHome(const ordered_json &document);

} // namespace snapshotCodec
