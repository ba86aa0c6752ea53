#include "app/controllers/reader/book_search.h"

#include "app/controllers/reader/reader_panels.h"
#include "app/models/reader/reader_display_text.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "app/utils/async/completion_gate.h"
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

// What a worker's search gives back: the index with the display texts it made, the results, and the
// conversions it made for the memo.
struct WorkerSearch {
    BookSearchIndex index;
    QList<BookSearchResult> results;
    QList<std::pair<QString, QString>> conversions;
};

} // namespace

BookSearch::BookSearch(ReaderPanels &panels, Sources sources)
    : m_panels(panels)
    , m_sources(std::move(sources))
{
}

std::shared_ptr<CompletionGate> BookSearch::openGate()
{
    auto gate = std::make_shared<CompletionGate>();
    gate->open();
    return gate;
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

QCoro::Task<> BookSearch::perform(QString query, bool preservePanelState)
{
    m_query = query;
    const quint64 generation = ++m_generation;
    // Opened however this search ends, so that settled() never waits for a search that was dropped.
    const std::shared_ptr<CompletionGate> gate = std::make_shared<CompletionGate>();
    m_running = gate;
    struct Opener {
        std::shared_ptr<CompletionGate> gate;
        ~Opener() { gate->open(); }
    } opener {gate};
    if (ReaderDisplayText::normalizeSearchInput(query).isEmpty()) {
        m_results.clear();
        m_selected.reset();
        changed();
        co_return;
    }
    const TextTransform shown = m_sources.activeTextTransform ? m_sources.activeTextTransform() : TextTransform();
    // The reader's memo serves the UI thread only: the worker converts as the memo would and hands its
    // conversions back to it.
    const bool throughMemo = shown && m_sources.memo;
    static const QList<Segment> none;
    const QList<Segment> segments = m_sources.segments ? m_sources.segments() : none; // shared, not copied
    std::shared_ptr<bool> alive = m_alive;
    // The index is copied (its texts are shared), brought up to date and searched on a worker; its new display
    // texts come back with the results.
    QCoro::Task<WorkerSearch> searching
        = threadHandOff::run([index = m_index, segments, query, shown, throughMemo]() mutable {
              WorkerSearch done;
              TextTransform transform = shown;
              if (throughMemo) {
                  transform = [&done](const QString &text) {
                      const QString converted = ReaderZazeMemo::convertUncached(text);
                      done.conversions.append({text, converted});
                      return converted;
                  };
              }
              index.update(segments);
              done.results = index.search(query, transform);
              done.index = std::move(index);
              return done;
          });
    WorkerSearch searched = co_await std::move(searching);
    if (!*alive)
        co_return; // the reader closed meanwhile
    for (const auto &[text, converted] : std::as_const(searched.conversions))
        m_sources.memo->remember(text, converted);
    if (generation != m_generation)
        co_return; // a newer keystroke owns the results
    if (searched.index.isFor(m_sources.segments ? m_sources.segments() : none))
        m_index = std::move(searched.index);
    m_results = std::move(searched.results);
    if (m_selected && std::none_of(m_results.cbegin(), m_results.cend(), [this](const BookSearchResult &result) {
            return result.segmentPosition == *m_selected;
        }))
        m_selected.reset();
    if (!preservePanelState && generation > m_closedAtGeneration)
        m_panels.open(ReaderPanels::Kind::Search);
    changed();
}

QCoro::Task<> BookSearch::refreshIfNeeded()
{
    if (contentText::trimmed(m_query).isEmpty())
        return settled();
    return perform(m_query, true);
}

QCoro::Task<> BookSearch::settled()
{
    const std::shared_ptr<CompletionGate> gate = m_running;
    co_await CompletionGate::Wait {gate.get()};
}

void BookSearch::clear()
{
    ++m_generation; // a search under way ends unseen
    m_query.clear();
    m_results.clear();
    m_selected.reset();
    changed();
}

void BookSearch::closePanel()
{
    m_closedAtGeneration = m_generation;
    m_panels.search = false;
    m_selected.reset();
    changed();
}

void BookSearch::dismissForRevokedSession()
{
    ++m_generation;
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
