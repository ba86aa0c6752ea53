#pragma once

#include "app/controllers/reader/book_page_turn_controller.h"
#include "app/controllers/reader/book_pagination.h"
#include "app/controllers/reader/book_search.h"
#include "app/controllers/reader/reader_bookmark_list.h"
#include "app/controllers/reader/reader_mode_switch.h"
#include "app/controllers/reader/reader_page_dock_model.h"
#include "app/controllers/reader/reader_panels.h"
#include "app/controllers/reader/reader_touch_tracker.h"
#include "app/controllers/reader/reading_place_controller.h"
#include "app/models/books/book_model.h"
#include "app/models/progress/bookmark_model.h"
#include "app/models/segments/segment_model.h"
#include "app/services/reader/reader_back_swipe.h"
#include "app/services/reader/reader_content_loader.h"
#include "app/services/reader/reader_image_preloader.h"
#include "app/services/reader/reader_segment_index.h"
#include "app/services/reader/reader_toc.h"
#include "app/services/reader/reader_underline_saves.h"
#include "app/services/reader/reading_session.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/subscription.h"
#include "app/utils/json/json.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class BookImageFiles;
class KvStore;
class ReaderEditingState;
class ReaderNarration;
class ReaderReadAloud;
class ReaderTtsController;
class ReaderZazeMemo;
class ReadingPlaceServices;

// The reader screen's state for one book, without widgets: start-up, content loading, bookmarks, the recorded
// narration and read-aloud it follows, the reading session, the program's lifecycle, page turns from keys,
// leaving (back arrow, back action, edge swipe), content taps and pointers, a revoked session, and disposal.
// The reading place is its ReadingPlaceController. The screen shows what it holds and forwards its events.
class WordViewerState {
public:
    struct Dependencies {
        Clock &clock;
        std::shared_ptr<KvStore> store;
        std::shared_ptr<ReadingPlaceServices> services;
        std::shared_ptr<ReaderEditingState> editing;
        ReaderContentLoader::Dependencies content;
        // The stored signed-in user's identifier (none for a guest).
        std::function<QCoro::Task<std::optional<QString>>()> loadOwnerId;
        std::function<std::optional<QString>()> currentOwnerId;
        std::function<std::pair<double, double>()> typography;
        // The book's recorded narration and its read-aloud engine, made at start; null makes none.
        std::function<std::unique_ptr<ReaderNarration>(QString bookId)> makeNarration {};
        std::function<std::unique_ptr<ReaderReadAloud>(QString bookId)> makeReadAloud {};
        // Subscribes to the process's session revocations; null listens to none.
        std::function<Subscription(std::function<void()>)> onSessionRevoked {};
        // The picture files of the book's folder (its downloader), made once per load and shared by the preloading
        // and the in-book pictures, so that a picture is fetched once and into one temporary file; null: nothing is
        // preloaded, and in-book pictures show from nowhere.
        std::function<std::shared_ptr<BookImageFiles>(QString bookId, QString bookDir)> makeImageFiles {};
    };

    // The keys that turn pages in page mode.
    enum class PageKey { Other, Left, Right, PageDown, PageUp, Space };

    // What the state asks of its screen.
    struct View {
        std::function<void()> changed;
        // The red bar for 5 s.
        std::function<void(QString)> showError;
        // The orange bar for 4 s.
        std::function<void(QString)> showNotice;
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<bool()> rightToLeft;
        std::function<double()> screenWidth;
        // Font size and line height of the settings now; none keeps the dependencies' answer.
        std::function<std::pair<double, double>()> typography {};
        // Scroll mode: eases a built segment into view (350 ms, its top at 0.15 of the viewport) and calls `done`
        // when there; false when the segment is not built or no list is laid out.
        std::function<bool(int position, std::function<void()> done)> revealSegment {};
        // Opens the bookmark dialog at a scroll position, not awaited; `saved` gets the book's new list.
        std::function<void(double position, std::function<void(QList<BookmarkModel>)> saved)> showBookmarkDialog {};
        // One segment's content changed where it stands (an underline): only that segment is shown again. Called
        // before `changed`.
        std::function<void(int position)> segmentChanged {};
    };

    using ModeSwitchReadAloud = ReaderModeSwitch::ReadAloud;

    WordViewerState(BookModel book, Dependencies dependencies);
    ~WordViewerState();
    WordViewerState(const WordViewerState &) = delete;
    WordViewerState &operator=(const WordViewerState &) = delete;

    void setView(View view) { m_view = std::move(view); }
    ReadingPlaceController &place() { return *m_place; }
    const ReadingPlaceController &place() const { return *m_place; }

    // In start-up order: the open is reported, the owner of the reading history loads, revocations are heard,
    // the narration and read-aloud are made, then the content, the bookmarks and the narration's listeners.
    void start();
    QCoro::Task<> loadBookContent();
    QCoro::Task<> loadBookmarks() { return m_bookmarks->load(); }
    // Reads the signed-in user again (after a sign-in for read-aloud); the reading history's owner keeps its rules.
    QCoro::Task<> loadUserStatus();
    // The settings changed: the screen shows them.
    void onSettingsChanged();
    // The program came to the front (true) or left it.
    void setInFront(bool inFront);

    bool shouldBlockBackPop() const;
    // The pop guard's report: a pop that happened saves once, a refused one asks what to do.
    void onPopAttempt(bool didPop);
    QCoro::Task<> handleExitRequest();
    // The same; true once the reader is leaving (its edits saved, sent or dropped as answered), false when it stays.
    QCoro::Task<bool> leaveAfterAsking();
    QCoro::Task<> popWordViewer();

    void handleContentTap();
    // True when the key turned a page (page mode, a fresh press, nothing being edited, no text field focused).
    bool handleHardwareKey(PageKey key, bool press, bool autoRepeat, bool textFieldFocused);
    BookPageTurnController &pageTurnController() { return m_pageTurnController; }
    void handlePointerDown(int pointer, QPointF position);
    void handlePointerUp(int pointer, QPointF position);
    void handlePointerCancel(int pointer) { m_touch.cancel(pointer); }

    // The narration's highlight moved (none: nothing highlighted); the view follows it while it plays.
    void onNarrationHighlight(std::optional<qint64> index);
    void setNarrationPlaying(bool playing);
    void setTtsActiveSegmentPosition(std::optional<int> position) { m_ttsActiveSegmentPosition = position; }
    void onSessionRevoked();

    void dispose();

    // Page mode (word_viewer_pages.cpp). Called by every layout of page mode with its height and width.
    void ensurePagination(double height, double width);
    // The page-turn view committed a turn to `index`.
    void onBookPageChanged(int index);
    std::optional<QString> chapterTitleForPage(const QList<int> &page) const;
    bool isPageBookmarked(int pageIndex, int pageCount) const
    {
        return m_bookmarks->isPageBookmarked(pageIndex, pageCount);
    }
    BookPagination &pagination() { return m_pagination; }
    static QString totalPagesKey(const QString &bookId) { return QStringLiteral("total_pages_") + bookId; }

    // Segments: the underline mark, saved into the book's document.
    QCoro::Task<> toggleUnderlineSegment(int position);
    // The editing tools change the segments and their objects in place, then report it: the position index and
    // an open search follow, and the screen shows the book again.
    QList<Segment> &editableSegments() { return m_segments; }
    std::vector<ordered_json> &editableSegmentMaps() { return m_segmentMaps; }
    void onSegmentsEdited();
    // Something the screen shows changed outside the state (the editing tools' modes): one rebuild.
    void notifyChanged();
    // Writes the document to the book's local file after the writes before it; a failure is shown, never thrown.
    QCoro::Task<> saveSegmentsToFile();
    // The contents, search and bookmarks panels; the screen shows the open one.
    ReaderPanels &panels() { return m_panels; }
    const ReaderPanels &panels() const { return m_panels; }
    // The in-book search; its selected result is the segment the content frames.
    BookSearch &search() { return *m_search; }
    const BookSearch &search() const { return *m_search; }
    std::optional<int> searchHitPosition() const { return m_search->selected(); }
    void setSearchHitPosition(std::optional<int> position) { m_search->setSelected(position); }

    // Book text in the script shown: one memo of Zaze conversions for the content, the search and copies.
    QString convertToZazeCached(const QString &text) const;
    // The memo's conversion, which holds the memo rather than the state; activeTextTransform gives it while the
    // Zaze script is on, else none.
    BookSearch::TextTransform zazeTransform() const;
    BookSearch::TextTransform activeTextTransform() const;
    QString segmentDisplayText(const Segment &segment) const;
    const ReaderZazeMemo &zazeMemo() const { return *m_zazeMemo; }
    // The top bar's toggles: each opens its panel closing the other two, or closes it. Closing the search panel
    // forgets the highlighted result.
    void toggleContentsPanel();
    void toggleBookmarksPanel();
    void toggleSearchPanel();
    void closeContentsPanel();
    void closeBookmarksPanel();
    void closeSearchPanel();
    QList<ReaderTocEntry> tocEntries() const { return ReaderToc::entries(m_segments); }
    // Moves to a heading and closes the contents panel (in scroll mode once the list has eased there).
    void scrollToTocEntry(const ReaderTocEntry &entry);
    // The bookmarks: opening one, adding one through the dialog, where a new one points, the dialog's new list.
    bool openBookmark(const BookmarkModel &bookmark) { return m_bookmarks->open(bookmark); }
    void saveBookmark() { m_bookmarks->add(); }
    double bookmarkPosition() const { return m_bookmarks->position(); }
    void onBookmarksSaved(QList<BookmarkModel> bookmarks) { m_bookmarks->onSaved(std::move(bookmarks)); }

    // The mode switch: carries the place from scroll offsets to pages and back.
    void setBookPageTurnMode(bool pageMode) { m_modeSwitch->setBookPageTurnMode(pageMode); }
    void setModeSwitchReadAloud(ModeSwitchReadAloud hooks) { m_modeSwitch->setReadAloud(std::move(hooks)); }
    // The page dock: shown with the controls in page mode, with 2 pages or more, outside bulk delete and
    // pending edits.
    bool showsPageDock() const;
    std::optional<ReaderPageDockModel> pageDock() const;
    std::optional<int> sliderBookPage() const { return m_sliderBookPage; }
    void onDockSliderMoved(double value);
    void onDockSliderReleased(double value);
    ReaderEditingState &editing() const { return *m_deps.editing; }
    // The reader's key-value store, where the bookmark dialog keeps the book's bookmarks.
    std::shared_ptr<KvStore> store() const { return m_deps.store; }
    BookImageFiles *imageFiles() const { return m_imageFiles.get(); }

    const BookModel &book() const { return m_place->book(); }
    bool isLoading() const { return m_loading; }
    bool isContentLoaded() const { return m_contentLoaded; }
    bool isDisposed() const { return m_disposed; }
    bool showControls() const { return m_showControls; }
    const QList<Segment> &segments() const { return m_segments; }
    const std::vector<ordered_json> &segmentMaps() const { return m_segmentMaps; }
    const ordered_json &documentRoot() const { return m_documentRoot; }
    const QString &bookDirectoryPath() const { return m_bookDirectoryPath; }
    const ReaderSegmentIndex &segmentIndex() const { return m_segmentIndex; }
    const ReadingSession &session() const { return *m_session; }
    std::optional<QString> currentUser() const { return m_currentUser; }
    const QList<BookmarkModel> &bookmarks() const { return m_bookmarks->bookmarks(); }
    bool narrationPlaying() const { return m_narrationPlaying; }
    std::optional<qint64> narrationHighlightIndex() const { return m_narrationHighlightIndex; }
    std::optional<int> ttsActiveSegmentPosition() const { return m_ttsActiveSegmentPosition; }
    ReaderReadAloud *readAloud() const { return m_readAloud.get(); }
    // Read-aloud's reader side: start rules, the orb's and the dock's actions, following the spoken segment.
    ReaderTtsController &tts() { return *m_tts; }
    ReaderNarration *narration() const { return m_narration.get(); }

private:
    QCoro::Task<> loadReadingHistoryOwner();
    void setupAudioListeners();
    void onReadAloudChanged();
    void startSave();
    std::pair<double, double> typography() const;
    void changed();

    Dependencies m_deps;
    View m_view;
    std::shared_ptr<bool> m_alive;
    std::unique_ptr<ReadingSession> m_session;
    std::unique_ptr<ReadingPlaceController> m_place;
    std::shared_ptr<ReaderContentLoader> m_loader;
    std::unique_ptr<ReaderBookmarkList> m_bookmarks;
    std::unique_ptr<ReaderModeSwitch> m_modeSwitch;
    std::unique_ptr<ReaderNarration> m_narration;
    std::unique_ptr<ReaderReadAloud> m_readAloud;
    Subscription m_revocations;
    Subscription m_readAloudChanges;
    Subscription m_narrationPlayingState;
    Subscription m_narrationHighlights;
    BookPageTurnController m_pageTurnController;
    std::unique_ptr<ReaderTtsController> m_tts;

    bool m_loading = true;
    bool m_contentLoaded = false;
    bool m_disposed = false;
    bool m_exitPopped = false;
    bool m_showControls = true;
    QList<Segment> m_segments;
    std::vector<ordered_json> m_segmentMaps;
    ordered_json m_documentRoot;
    ReaderUnderlineSaves m_underlineSaves;
    QString m_bookDirectoryPath;
    std::optional<QString> m_currentUser;
    bool m_started = false;
    ReaderSegmentIndex m_segmentIndex;
    bool m_narrationPlaying = false;
    std::optional<qint64> m_narrationHighlightIndex;
    std::optional<int> m_ttsActiveSegmentPosition;

    ReaderTouchTracker m_touch;
    BookPagination m_pagination;
    ClockTimer m_pageDockRefresh;
    ReaderPanels m_panels;
    std::optional<int> m_sliderBookPage;
    std::shared_ptr<ReaderZazeMemo> m_zazeMemo;
    std::unique_ptr<BookSearch> m_search;
    std::shared_ptr<BookImageFiles> m_imageFiles;
};
