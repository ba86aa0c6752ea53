#include "app/controllers/reader/book_search.h"

#include "app/controllers/reader/reader_panels.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "app/utils/reader/reader_display_text.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What a worker prepares: the index, and the Zaze of each searched text when Zaze is shown.
struct PreparedSearch {
    BookSearchIndex index;
    QList<std::pair<QString, QString>> conversions;
};

} // namespace

BookSearch::BookSearch(ReaderPanels &panels, Sources sources)
    : m_panels(panels)
    , m_sources(std::move(sources))
{
}

BookSearch::~BookSearch()
{
    *m_alive = false;
}

QCoro::Task<> BookSearch::prepare()
{
    if (!m_sources.segments)
        co_return;
    const QList<Segment> segments = m_sources.segments(); // a snapshot: the list is shared, not copied
    if (m_index.isFor(segments))
        co_return;
    const bool zaze = m_sources.memo && m_sources.activeTextTransform && m_sources.activeTextTransform();
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<PreparedSearch> working = threadHandOff::run([segments, zaze] {
        PreparedSearch prepared {BookSearchIndex::of(segments), {}};
        if (zaze) {
            for (const QString &text : prepared.index.convertedTexts())
                prepared.conversions.append({text, ReaderZazeMemo::convertUncached(text)});
        }
        return prepared;
    });
    PreparedSearch prepared = co_await working;
    if (!*alive)
        co_return; // the reader closed meanwhile
    for (const auto &[text, converted] : prepared.conversions)
        m_sources.memo->remember(text, converted);
    // A keystroke meanwhile indexed the same list already; a list changed meanwhile is indexed on the next one.
    if (!m_index.isFor(m_sources.segments()))
        m_index = std::move(prepared.index);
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
    m_index.update(m_sources.segments ? m_sources.segments() : none);
    m_results = m_index.search(query, transform);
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
