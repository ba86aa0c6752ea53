#pragma once

#include "app/controllers/articles/article_reader_state.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/segment_settings.h"
#include "app/widgets/segments/shared_segment_options.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ArticleFloatingBar;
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

    // Pushes the reader on the navigator that holds `context`, over the process's services; completes when it
    // closes.
    static QCoro::Task<> open(
        QWidget *context, Clock &clock, ArticleReaderState::Opening opening, AuthorOpener authorOpener = {});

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
    // Asked before a back action leaves the page; none: always allowed.
    void setBackGuard(std::function<bool()> guard) { m_backGuard = std::move(guard); }
    bool allowsBack() const { return !m_backGuard || m_backGuard(); }

    QScrollArea *contentScroll() const { return m_scroll; }
    ArticleFloatingBar *floatingBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *buildHeader();
    void followSettings();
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

    Clock &m_clock;
    ArticleReaderState *m_state;
    AuthorOpener m_openAuthor;
    SharedSegmentOptions::BookTap m_bookTap;
    SegmentMediaServices m_media;
    std::optional<SegmentSettings> m_readingSettings;
    std::function<bool()> m_backGuard;
    QPointer<QObject> m_followedSettings;
    QMetaObject::Connection m_settingsConnection;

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
};
