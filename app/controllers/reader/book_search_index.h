#pragma once

#include "app/controllers/reader/book_search_result.h"
#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

// What a search reads of each segment, kept between keystrokes: which segments are searched, their plain text
// and its lower case, their heading flags, and their display text once a conversion has asked for it. Rebuilt
// when the segment list changes; the list is held, so a change made in place detaches it and is seen.
class BookSearchIndex {
public:
    using TextTransform = std::function<QString(const QString &)>;

    // The index of `segments`, made at once; pure, so a worker may make it.
    static BookSearchIndex of(QList<Segment> segments);

    // Follows `segments` when they are not the list indexed.
    void update(const QList<Segment> &segments);
    bool isFor(const QList<Segment> &segments) const
    {
        return m_built && segments.constData() == m_segments.constData() && segments.size() == m_segments.size();
    }
    // The plain text of each searched segment, untrimmed: what a display conversion is asked for.
    QStringList convertedTexts() const;
    // The results for `query` in segment order. `transform` gives the display text; it must answer the same for
    // the same text (the reader's Zaze memo does), as its answers are kept.
    QList<BookSearchResult> search(const QString &query, const TextTransform &transform);

private:
    struct Entry {
        int position = 0;
        QString untrimmed;
        QString plain;
        QString lowerPlain;
        bool isTitle = false;
        bool isSubheading = false;
        bool hasDisplay = false;
        QString display;
        QString lowerDisplay;
    };

    QList<Segment> m_segments;
    std::vector<Entry> m_entries;
    bool m_built = false;
};
