#include "app/controllers/reader/book_search.h"

#include "app/controllers/reader/reader_panels.h"
#include "app/services/reader/reader_segment_text.h"
#include "app/utils/reader/reader_display_text.h"
#include "app/utils/text/content_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isSearchable(const Segment &segment)
{
    const QString base = segment.baseType();
    return !segment.isImage() && base != u"table"_s && base != u"video"_s && !segment.isBookCard()
        && !segment.isDivider();
}

} // namespace

BookSearch::BookSearch(ReaderPanels &panels, Sources sources)
    : m_panels(panels)
    , m_sources(std::move(sources))
{
}

QList<BookSearchResult> BookSearch::search(
    const QList<Segment> &segments, const QString &query, const TextTransform &transform)
{
    const QString normalized = ReaderDisplayText::normalizeSearchInput(query);
    QList<BookSearchResult> results;
    if (normalized.isEmpty())
        return results;
    for (qsizetype position = 0; position < segments.size(); ++position) {
        const Segment &segment = segments[position];
        if (!isSearchable(segment))
            continue;
        const QString untrimmed = ReaderSegmentText::plainText(segment);
        const QString plain = contentText::trimmed(untrimmed);
        if (plain.isEmpty())
            continue;
        const QString display = transform ? contentText::trimmed(transform(untrimmed)) : plain;
        const bool inDisplay = display.toLower().contains(normalized);
        // Without a conversion the display text is the plain text: one comparison answers both.
        const bool inPlain = transform ? plain.toLower().contains(normalized) : inDisplay;
        if (!inPlain && !inDisplay)
            continue;
        results.append({int(position), query, plain,
            ReaderDisplayText::buildSearchSnippet(inDisplay ? display : plain, normalized), inDisplay,
            segment.hasTag(u"TITLE"_s), segment.hasTag(u"SUBHEADING"_s)});
    }
    return results;
}

void BookSearch::perform(const QString &query, bool preservePanelState)
{
    m_query = query;
    if (ReaderDisplayText::normalizeSearchInput(query).isEmpty()) {
        m_results.clear();
        m_selected.reset();
        changed();
        return;
    }
    const TextTransform transform = m_sources.activeTextTransform ? m_sources.activeTextTransform() : TextTransform();
    static const QList<Segment> none;
    m_results = search(m_sources.segments ? m_sources.segments() : none, query, transform);
    if (m_selected && std::none_of(m_results.cbegin(), m_results.cend(), [this](const BookSearchResult &result) {
            return result.segmentPosition == *m_selected;
        }))
        m_selected.reset();
    if (!preservePanelState)
        m_panels.open(ReaderPanels::Kind::Search);
    changed();
}

void BookSearch::refreshIfNeeded()
{
    if (!contentText::trimmed(m_query).isEmpty())
        perform(m_query, true);
}

void BookSearch::clear()
{
    m_query.clear();
    m_results.clear();
    m_selected.reset();
    changed();
}

void BookSearch::closePanel()
{
    m_panels.search = false;
    m_selected.reset();
    changed();
}

void BookSearch::dismissForRevokedSession()
{
    m_panels.search = false;
    m_results.clear();
    m_selected.reset();
}

void BookSearch::goTo(const BookSearchResult &result)
{
    m_selected = result.segmentPosition;
    changed();
    if (m_sources.moveTo)
        m_sources.moveTo(result.segmentPosition);
}

void BookSearch::changed()
{
    if (m_sources.changed)
        m_sources.changed();
}
