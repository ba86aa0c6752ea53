#pragma once

#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The rules of a segment's long-press sheet, its copy action and its edited mark, without widgets.
namespace ReaderSegmentActions {

enum class Action { Edit, ReplaceImage, Delete, BulkDelete, Copy, Underline, RemoveUnderline };

struct Item {
    Action action;
    QString label;
};

// Editors: edit (or replace the picture), delete, bulk delete, underline; others: copy, underline.
QList<Item> itemsFor(const Segment &segment, bool canEdit);
// An image's address (url, else its image path); a table's rows, cells by tabs, rows by line feeds; otherwise the
// plain text. Texts other than an image's go through `toZaze` when it is given.
QString copyText(const Segment &segment, const std::function<QString(const QString &)> &toZaze = {});
// The red mark of edited text: an administrator sees every edit, a signed-in user their own.
bool shouldHighlightEdited(const Segment &segment, const std::optional<QString> &userId, bool isAdmin);
// The key a TITLE or SUBHEADING is registered under in the contents: its index, or its position when negative.
std::optional<qint64> contentsKeyFor(const Segment &segment, int position);

// Flips the underline of the segment at `position` and, when that position has a JSON object, its "underline"
// member; a position outside the book changes nothing. True when the segment changed.
bool toggleUnderline(QList<Segment> &segments, std::vector<ordered_json> &segmentMaps, int position);

// The karaoke state the segment at `position` shows: the engine's when it is this segment's, else one made from
// the reader's state while it is active on this segment (its chunk, no progress yet), else none.
std::optional<ZelmoraTtsKaraokeState> karaokeFor(int position, const std::optional<ZelmoraTtsKaraokeState> &karaoke,
    const ZelmoraTtsReaderState &reader, const Segment &segment);

} // namespace ReaderSegmentActions
