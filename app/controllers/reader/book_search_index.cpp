/*
 * Keeps one entry per searchable segment, with its text trimmed and lowercased in advance, and
 * answers queries by looking for the normalized query in each. update() must have seen the current
 * segments before search() runs, because a search reads only the entries. Converted texts are made
 * during the first search that needs them and stay in the entries until the list changes.
 */
#include "app/controllers/reader/book_search_index.h"

#include "app/models/reader/reader_display_text.h"
#include "app/services/reader/reader_segment_text.h"
#include "app/utils/text/content_text.h"

using namespace Qt::StringLiterals;

namespace {

// Pictures, tables, videos, book cards and dividers are never search results, whatever text they carry.
bool isSearchable(const Segment &segment)
{
    const QString base = segment.baseType();
    return !segment.isImage() && base != u"table"_s && base != u"video"_s && !segment.isBookCard()
        && !segment.isDivider();
}

} // namespace

BookSearchIndex BookSearchIndex::of(QList<Segment> segments)
{
    BookSearchIndex index;
    index.update(segments);
    return index;
}

QStringList BookSearchIndex::convertedTexts() const
{
    QStringList texts;
    texts.reserve(qsizetype(m_entries.size()));
    // The untrimmed text is exactly what search() hands to the transform, so conversions prepared
    // from this list can be found again under the same strings.
    for (const Entry &entry : m_entries)
        texts.append(entry.untrimmed);
    return texts;
}

void BookSearchIndex::update(const QList<Segment> &segments)
{
    // Returning early also keeps the converted texts already made; a rebuild drops them with the
    // entries.
    if (isFor(segments))
        return;
    m_segments = segments;
    m_built = true;
    m_entries.clear();
    for (qsizetype position = 0; position < m_segments.size(); ++position) {
        const Segment &segment = m_segments.at(position); // at(): a detach would copy the book
        if (!isSearchable(segment))
            continue;
        Entry entry;
        entry.untrimmed = ReaderSegmentText::plainText(segment);
        entry.plain = contentText::trimmed(entry.untrimmed);
        // Blank segments get no entry, yet positions still count them: with a picture at 0 and
        // text at 1, the sole entry has position 1.
        if (entry.plain.isEmpty())
            continue;
        entry.position = int(position);
        entry.lowerPlain = entry.plain.toLower();
        entry.isTitle = segment.hasTag(u"TITLE"_s);
        entry.isSubheading = segment.hasTag(u"SUBHEADING"_s);
        m_entries.push_back(std::move(entry));
    }
}

QList<BookSearchResult> BookSearchIndex::search(const QString &query, const TextTransform &transform)
{
    const QString normalized = ReaderDisplayText::normalizeSearchInput(query);
    QList<BookSearchResult> results;
    if (normalized.isEmpty())
        return results;
    // By reference, since the converted text is written back into the entry.
    for (Entry &entry : m_entries) {
        // Runs for each entry not yet converted, matching or not. The flag, not the text, marks it
        // as done, so a conversion that gives an empty text is not repeated. The first transform's
        // result is kept for later searches.
        if (transform && !entry.hasDisplay) {
            entry.display = contentText::trimmed(transform(entry.untrimmed));
            entry.lowerDisplay = entry.display.toLower();
            entry.hasDisplay = true;
        }
        // Without a conversion the display text is the plain text.
        const QString &display = transform ? entry.display : entry.plain;
        const bool inDisplay = (transform ? entry.lowerDisplay : entry.lowerPlain).contains(normalized);
        // With a conversion, a match in either script counts, so a query in the original script
        // still finds its segment.
        const bool inPlain = transform ? entry.lowerPlain.contains(normalized) : inDisplay;
        if (!inPlain && !inDisplay)
            continue;
        // The snippet comes from a text that holds the match, the displayed one if both do.
        // Results follow segment order and carry the query as typed.
        results.append({entry.position, query, entry.plain,
            ReaderDisplayText::buildSearchSnippet(inDisplay ? display : entry.plain, normalized), inDisplay,
            entry.isTitle, entry.isSubheading});
    }
    return results;
}
