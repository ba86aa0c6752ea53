#pragma once

#include "app/controllers/articles/article_reader_exit.h"
#include "app/controllers/articles/article_reader_media.h"
#include "app/controllers/articles/article_reader_state.h"
#include "app/controllers/articles/segment_inline_editing.h"
#include "app/widgets/kit/display_settings_follower.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/segment_settings.h"
#include "app/widgets/segments/shared_segment_options.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ArticleFloatingBar;
class ArticleReaderLinks;
class Clock;
class QScrollArea;
class QVBoxLayout;
class ZazeText;
struct ArticleReaderTypography;

// The article reader: a glass page whose header holds the title, the script toggle and the settings, over a
// gradient body that shows the load's spinner, its failure with "Қайта жүктеу", or the article (author chip,
// summary and fallback panels, the segments, the related-articles slot) with the floating action bar. Laid out
// right to left under the Zaze script. It draws what its state holds.
class ArticleReaderScreen : public QWidget {
    Q_OBJECT

public:
    // Opens the author's page; completes when it closes.
    using AuthorOpener = std::function<QCoro::Task<>(QWidget *context, QString authorName)>;

    ArticleReaderScreen(Clock &clock, ArticleReaderState::Sources sources, ArticleReaderState::Opening opening,
        QWidget *parent = nullptr);
    ~ArticleReaderScreen() override;

    ArticleReaderState &state() const { return *m_state; }
    // Starts the state's loads; call once the screen has its place under the settings.
    void start();

    void setAuthorOpener(AuthorOpener opener) { m_openAuthor = std::move(opener); }
    void setBookTap(SharedSegmentOptions::BookTap onBookTap);
    void setMediaServices(SegmentMediaServices services);
    // The reading settings used when no settings controller is above the screen (the gallery's pages).
    void setReadingSettings(std::optional<SegmentSettings> settings);
    // The related-articles section, shown under the segments; the screen keeps it across rebuilds.
    void setRelatedSection(QWidget *section);
    // The book links and related articles of this reader: the link step of the display list, the card tap, the
    // related section and its search for every article installed.
    void setLinks(std::unique_ptr<ArticleReaderLinks> links);
    // Asked before a back action leaves the page; none: the reader's own exit rules.
    void setBackGuard(std::function<bool()> guard) { m_backGuard = std::move(guard); }
    // The pop guard: true lets the page go; false holds it back and asks the editor about the edits.
    bool allowsBack();
    // Before the window closes: the edits or the open field that leaving asks about, and that question.
    bool holdsUnsavedWork() const;
    QCoro::Task<bool> askBeforeLeaving();
    // Records the reading-progress snapshot of a departure; none: nothing recorded.
    void setSnapshotRecorder(std::function<QCoro::Task<>(QString reason)> recorder)
    {
        m_recordSnapshot = std::move(recorder);
    }
    // The server's content replacement used by the save of edits; none: the application's article service.
    void setContentUpdater(std::function<QCoro::Task<std::optional<ArticleModel>>(ArticleContentUpdate)> updater)
    {
        m_updateContent = std::move(updater);
    }
    // The exit dialog; none: the standard one.
    void setExitAsker(std::function<QCoro::Task<PendingExitAction>()> asker) { m_askExit = std::move(asker); }
    ArticleReaderExit &exit() const { return *m_exit; }
    ArticleReaderMedia &media() const { return *m_mediaInsert; }
    // The media insert dialog an editor's triple tap opens; none: no dialog.
    void setMediaDialog(std::function<QCoro::Task<std::optional<MediaInsertResult>>()> dialog)
    {
        m_mediaDialog = std::move(dialog);
    }
    // Sends the edited content (the save buttons).
    void saveChanges();

    // Inline editing of the document's segments (editors only).
    const SegmentInlineEditing &inlineEditing() const { return m_inline; }
    void startEditingSegment(qsizetype position);
    void saveEditingSegment();
    void cancelEditingSegment();
    void showSegmentActions(const Segment &segment, qsizetype position);
    void toggleUnderlineSegment(qsizetype position);
    // Asks first; the open field follows its segment.
    QCoro::Task<> deleteSegment(qsizetype position);
    // The Zaze display form of a segment text, memoised for the screen's life.
    QString zazeDisplay(const QString &text) { return m_zaze.convert(text); }

    QScrollArea *contentScroll() const { return m_scroll; }
    ArticleFloatingBar *floatingBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *buildHeader();
    void applySettings();
    void refresh();
    void refreshHeader();
    void rebuildBody();
    void refreshBar();
    void placeBar();
    QWidget *buildMessage(const QString &text, bool withReload);
    QWidget *buildContent(const ArticleModel &article);
    QWidget *buildSegmentsBlock(const ArticleReaderTypography &typography);
    QWidget *buildPlainPanel(
        const QString &objectName, const QString &text, double size, const ArticleReaderTypography &typography);
    std::optional<SegmentSettings> readingSettings() const;
    bool isDarkMode() const;
    bool useZaze() const;
    QCoro::Task<> openAuthor(QString name);
    QWidget *buildEditableSegments();
    void watchPointers();
    bool canSaveChanges() const;
    bool swipeLeaves(QPointF delta, QPointF start, std::chrono::milliseconds duration) const;
    void redrawBody();

    DisplaySettingsFollower m_display {this, [this] { applySettings(); }};
    Clock &m_clock;
    ArticleReaderState *m_state;
    AuthorOpener m_openAuthor;
    SharedSegmentOptions::BookTap m_bookTap;
    std::unique_ptr<ArticleReaderLinks> m_links;
    SegmentMediaServices m_media {.clock = &m_clock}; // the page's clock unless the given services bring one
    std::optional<SegmentSettings> m_readingSettings;
    std::function<bool()> m_backGuard;

    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_bodyContent = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_relatedSlot;
    QVBoxLayout *m_relatedLayout;
    ZazeText *m_title = nullptr;
    QWidget *m_saveChanges = nullptr;
    ArticleFloatingBar *m_bar = nullptr;
    quint64 m_shownRevision = ~quint64(0);
    QString m_scrolledArticleId;
    bool m_started = false;
    SegmentInlineEditing m_inline;
    ZazeDisplayCache m_zaze;
    QPointer<QWidget> m_sheet;
    std::function<QCoro::Task<>(QString)> m_recordSnapshot;
    std::function<QCoro::Task<std::optional<ArticleModel>>(ArticleContentUpdate)> m_updateContent;
    std::function<QCoro::Task<PendingExitAction>()> m_askExit;
    ArticleReaderExit *m_exit = nullptr;
    ArticleReaderMedia *m_mediaInsert = nullptr;
    std::function<QCoro::Task<std::optional<MediaInsertResult>>()> m_mediaDialog;
    ArticleReaderPointers m_pointers;
    QPointer<QObject> m_watchedWindow;
};
