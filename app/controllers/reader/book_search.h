#pragma once

#include "app/controllers/reader/book_search_index.h"
#include "app/controllers/reader/book_search_result.h"
#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CompletionGate;
struct ReaderPanels;
class ReaderZazeMemo;

// The reader's search inside its book: the query as typed, the segments that hold it in Cyrillic or in the
// script shown, and the result last opened. A search opens the search panel (unless asked to keep the panels
// as they are); the panel and its results outlive each other's closing as the reader expects.
class BookSearch {
public:
    using TextTransform = BookSearchIndex::TextTransform;

    struct Sources {
        std::function<const QList<Segment> &()> segments;
        // The conversion of the script shown; empty while the text is shown as written.
        std::function<TextTransform()> activeTextTransform;
        // One rebuild of what shows the search.
        std::function<void()> changed;
        // Moves the reading place to a segment (page mode: its page; scroll mode: its estimated offset).
        std::function<void(int position)> moveTo;
        // The memo the display conversion reads, which a preparation fills; none prepares no conversions.
        std::shared_ptr<ReaderZazeMemo> memo {};
    };

    BookSearch(ReaderPanels &panels, Sources sources);
    ~BookSearch();
    BookSearch(const BookSearch &) = delete;
    BookSearch &operator=(const BookSearch &) = delete;

    // Indexes the book on a worker (and converts its texts while Zaze is shown), so that the first keystroke
    // finds the work done; a keystroke before it ends indexes at once. The results are the same either way.
    QCoro::Task<> prepare();

    // Searches the whole book for `query` (kept as the query text) on a worker; the results replace the shown ones
    // when it ends, unless a newer search or a clear came meanwhile. A blank query empties the results at once
    // and leaves the panels alone.
    QCoro::Task<> perform(QString query, bool preservePanelState = false);
    // Runs the kept query again, panels left as they are, so the results follow the script and the content.
    QCoro::Task<> refreshIfNeeded();
    // Ends when the latest search has ended.
    QCoro::Task<> settled();
    // Empties the query and the results; the panel stays open and nothing is searched.
    void clear();
    // The panel was closed: the results stay for its next opening, the selection goes.
    void closePanel();
    // The session was revoked: the panel closes and the results go (in the caller's one rebuild).
    void dismissForRevokedSession();
    // Selects a result and moves to its segment; the panel stays open to step on to the next.
    void goTo(const BookSearchResult &result);

    const QString &query() const { return m_query; }
    const QList<BookSearchResult> &results() const { return m_results; }
    std::optional<int> selected() const { return m_selected; }
    void setSelected(std::optional<int> position) { m_selected = position; }

private:
    static std::shared_ptr<CompletionGate> openGate();
    void changed();

    ReaderPanels &m_panels;
    Sources m_sources;
    QString m_query;
    QList<BookSearchResult> m_results;
    BookSearchIndex m_index;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    quint64 m_generation = 0;
    // The newest search when the panel was last closed: a search already under way then leaves it closed.
    quint64 m_closedAtGeneration = 0;
    std::shared_ptr<CompletionGate> m_running = openGate();
    std::optional<int> m_selected;
};
