#pragma once

#include "app/models/books/book_card_data.h"
#include "app/models/segments/segment_style.h"
#include "app/models/segments/sentence.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The values of one content block, in their order. Build a Segment from them; it never changes afterwards.
struct SegmentFields {
    QString type = QStringLiteral("unknown"); // base type, then " [!NAME]" per tag
    qint64 index = -1; // position number in the document; -1 when the source had none
    std::optional<QString> text {};
    std::optional<QString> html {};
    std::optional<QString> url {}; // normalised media path
    std::optional<QString> source {}; // video or media source
    std::optional<SegmentStyle> style {};
    std::optional<double> width {};
    std::optional<double> height {};
    std::optional<double> displayWidth {};
    std::optional<double> displayHeight {};
    std::optional<QList<QStringList>> data {}; // table rows of cell texts
    std::optional<ordered_json> parts {}; // a list, exactly as the source gave it
    std::optional<qint64> level {};
    std::optional<QList<Sentence>> sentences {};
    std::optional<QString> editedText {};
    std::optional<QString> editedBy {};
    std::optional<QString> editedAt {}; // ISO 8601 local date-time
    bool isUnderlined = false;
    std::optional<BookCardData> book {};

    bool operator==(const SegmentFields &) const = default;
};

// What copyWith may replace; a member left empty keeps the segment's value.
struct SegmentChanges {
    std::optional<QString> text {};
    std::optional<QString> html {};
    std::optional<QString> url {};
    std::optional<QString> editedText {};
    std::optional<QString> editedBy {};
    std::optional<QString> editedAt {};
    std::optional<bool> isUnderlined {};
};

// One block of the rich content of books and articles: a paragraph, heading, sentence, image, video, table,
// divider or book card, possibly carrying tags that give it a role (a callout, a list style, a title).
// fromJson accepts the many key names and value shapes that generations of content and editors produce; the
// getters answer what every consumer asks and are computed on each call.
class Segment {
public:
    Segment() = default;
    explicit Segment(SegmentFields fields);

    // Throws SegmentFormatError when a member holds a value of the wrong kind (see the reader).
    static Segment fromJson(const ordered_json &object);

    // The 14 base-type names, canonical.
    static const QStringList &baseTypeNames();
    // The first candidate (texts, lists, objects) that holds a media path.
    static std::optional<QString> firstNonEmptyMedia(const std::vector<ordered_json> &candidates);

    Segment copyWith(const SegmentChanges &changes) const;

    const SegmentFields &fields() const { return m_fields; }
    const QString &type() const { return m_fields.type; }
    qint64 index() const { return m_fields.index; }
    const std::optional<QString> &text() const { return m_fields.text; }
    const std::optional<QString> &html() const { return m_fields.html; }
    const std::optional<QString> &url() const { return m_fields.url; }
    const std::optional<QString> &source() const { return m_fields.source; }
    const std::optional<SegmentStyle> &style() const { return m_fields.style; }
    std::optional<double> width() const { return m_fields.width; }
    std::optional<double> height() const { return m_fields.height; }
    std::optional<double> displayWidth() const { return m_fields.displayWidth; }
    std::optional<double> displayHeight() const { return m_fields.displayHeight; }
    const std::optional<QList<QStringList>> &data() const { return m_fields.data; }
    const std::optional<ordered_json> &parts() const { return m_fields.parts; }
    std::optional<qint64> level() const { return m_fields.level; }
    const std::optional<QList<Sentence>> &sentences() const { return m_fields.sentences; }
    const std::optional<QString> &editedText() const { return m_fields.editedText; }
    const std::optional<QString> &editedBy() const { return m_fields.editedBy; }
    const std::optional<QString> &editedAt() const { return m_fields.editedAt; }
    bool isUnderlined() const { return m_fields.isUnderlined; }
    const std::optional<BookCardData> &book() const { return m_fields.book; }

    QString baseType() const;
    bool isParagraph() const;
    bool isImage() const;
    bool isVideo() const;
    bool isTable() const;
    bool isDivider() const;
    bool isBookCard() const;
    bool hasEditedText() const;
    QString fullText() const;
    std::optional<QString> imagePath() const;
    QStringList specialTags() const;
    bool hasTag(const QString &name) const;

    bool operator==(const Segment &) const = default;

private:
    SegmentFields m_fields;
};
