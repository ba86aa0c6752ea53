/*
 * Decides what a segment's menu offers, what copying yields, when an edit is marked and which
 * karaoke state is shown. The functions keep no state and work from their arguments;
 * toggleUnderline alone changes them, keeping the segment list and the JSON maps in step by
 * position. copyText and karaokeFor both fall back on ReaderSegmentText::plainText, so they agree
 * on a segment's words.
 */
#include "app/services/reader/reader_segment_actions.h"

#include "app/services/reader/reader_segment_text.h"
#include "app/services/reader/reader_texts.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ReaderSegmentActions {

QList<Item> itemsFor(const Segment &segment, bool canEdit)
{
    QList<Item> items;
    if (canEdit) {
        if (segment.isImage())
            items.append({Action::ReplaceImage, ReaderTexts::replaceImage});
        else
            items.append({Action::Edit, ReaderTexts::edit});
        items.append({Action::Delete, ReaderTexts::deleteSegment});
        items.append({Action::BulkDelete, ReaderTexts::bulkDelete});
    } else {
        items.append({Action::Copy, ReaderTexts::copy});
    }
    // Exactly one of the two entries is added, and last, so an editor gets four items and another
    // reader two.
    if (segment.isUnderlined())
        items.append({Action::RemoveUnderline, ReaderTexts::removeUnderline});
    else
        items.append({Action::Underline, ReaderTexts::underline});
    return items;
}

QString copyText(const Segment &segment, const std::function<QString(const QString &)> &toZaze)
{
    if (segment.isImage()) {
        // An empty url falls through to the image path here, whereas
        // ReaderImagePreloader::sourceOf yields nothing for it.
        if (segment.url() && !segment.url()->isEmpty())
            return *segment.url();
        return segment.imagePath().value_or(QString());
    }
    QString text;
    // A table without data is copied as plain text. With rows (a, b) and (c, d) the result is a,
    // tab, b, line feed, c, tab, d.
    if (segment.baseType() == u"table"_s && segment.data() && !segment.data()->isEmpty()) {
        QStringList rows;
        for (const QStringList &row : *segment.data())
            rows.append(row.join(u'\t'));
        text = rows.join(u'\n');
    } else {
        text = ReaderSegmentText::plainText(segment);
    }
    // An empty std::function is false, so the text is returned unconverted when no converter is
    // given; calling it would throw.
    return toZaze && !text.isEmpty() ? toZaze(text) : text;
}

bool shouldHighlightEdited(const Segment &segment, const std::optional<QString> &userId, bool isAdmin)
{
    // The missing user is tested before the administrator flag, so without a user id not even an
    // administrator sees the mark.
    if (!segment.hasEditedText() || !userId)
        return false;
    if (isAdmin)
        return true;
    // An empty id is refused before the comparison, so it cannot match an empty editor name.
    return !userId->isEmpty() && segment.editedBy() == *userId;
}

std::optional<qint64> contentsKeyFor(const Segment &segment, int position)
{
    if (!segment.hasTag(u"TITLE"_s) && !segment.hasTag(u"SUBHEADING"_s))
        return std::nullopt;
    // ReaderToc::entries derives its keys by the same rule, and the two must stay alike for a
    // contents entry to find its heading. A heading at position 7 with index -1 gets key 7.
    return segment.index() < 0 ? qint64(position) : segment.index();
}

bool toggleUnderline(QList<Segment> &segments, std::vector<ordered_json> &segmentMaps, int position)
{
    if (position < 0 || position >= segments.size())
        return false;
    // The new value is computed once and written to both places, so a map that disagreed with its
    // segment is brought into line rather than flipped.
    const bool underlined = !segments[position].isUnderlined();
    segments[position] = segments[position].copyWith(SegmentChanges {.isUnderlined = underlined});
    // The maps may be fewer than the segments or hold something other than an object; a string key
    // on an array, for one, would throw. The segment is still changed then.
    if (position < int(segmentMaps.size()) && segmentMaps[position].is_object())
        segmentMaps[position]["underline"] = underlined;
    return true;
}

std::optional<ZelmoraTtsKaraokeState> karaokeFor(int position, const std::optional<ZelmoraTtsKaraokeState> &karaoke,
    const ZelmoraTtsReaderState &reader, const Segment &segment)
{
    if (karaoke && karaoke->segmentPosition == position)
        return karaoke;
    if (!reader.isActive() || reader.activeSegmentPosition != position)
        return std::nullopt;
    ZelmoraTtsKaraokeState made;
    made.segmentPosition = position;
    made.chunkIndex = reader.activeChunkIndex;
    // Keeps the count at one or more, since this state always carries one chunk.
    made.chunkCount = std::max(reader.totalChunksInSegment, 1);
    made.chunkText = reader.activeChunkText.value_or(ReaderSegmentText::plainText(segment));
    // Just the current chunk's text is known here, so the list has one entry even when chunkCount
    // is larger.
    made.chunks = QStringList {made.chunkText};
    made.progress = 0;
    made.isSynthesizing = reader.phase == ZelmoraTtsPlaybackPhase::downloadingModel
        || reader.phase == ZelmoraTtsPlaybackPhase::preparingEngine
        || reader.phase == ZelmoraTtsPlaybackPhase::synthesizing;
    return made;
}

} // namespace ReaderSegmentActions
