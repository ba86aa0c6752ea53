#pragma once

#include "app/controllers/articles/article_reader_bar_actions.h"
#include "app/controllers/articles/article_reader_state.h"
#include "app/controllers/articles/article_reading_progress.h"

#include <QObject>
#include <QPointer>
#include <memory>

class ArticleContentExport;
class ArticleReaderScreen;
class ArticleScrollAreaSurface;
class Clipboard;
class Clock;
class FileOpener;
class GalleryExportService;
class KvStore;
class QScrollArea;
class WindowLifecycleWatcher;

// The reader's reading progress, scroll position, like, save, share and export, attached to one reader screen:
// it follows the screen's state and content scroll area, feeds the live percent and the marks back to the state,
// and is the state's bar actions.
class ArticleReaderProgressFeature : public QObject, public ArticleReaderActions {
    Q_OBJECT
public:
    struct Platform {
        Clipboard *clipboard = nullptr;
        FileOpener *opener = nullptr;
        GalleryExportService *gallery = nullptr;
        // Null: the process's store.
        std::shared_ptr<KvStore> positions;
        // Empty: the primary base's origin.
        QString siteOrigin;
        // Where the progress and the actions go.
        ArticleReaderSinks sinks;
    };

    ArticleReaderProgressFeature(Clock &clock, ArticleReaderScreen &screen, Platform platform);
    ~ArticleReaderProgressFeature() override;

    ArticleReadingProgress &progress() { return *m_progress; }
    ArticleReaderBarActions &barActions() { return *m_bar; }
    ArticleContentExport &exporter() { return *m_export; }

    bool canLike() const override;
    bool canSave() const override;
    bool canShare() const override;
    bool isExporting() const override;
    void toggleLike() override;
    void toggleSave() override;
    void share() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void bindScroll(QScrollArea *area);
    void showSnack(const QString &text, bool isError);
    QCoro::Task<> runExport(bool pdf);

    Clock &m_clock;
    QPointer<ArticleReaderScreen> m_screen;
    std::unique_ptr<Clipboard> m_ownClipboard;
    std::unique_ptr<FileOpener> m_ownOpener;
    std::unique_ptr<ArticleReadingProgress> m_progress;
    std::unique_ptr<ArticleReaderBarActions> m_bar;
    std::unique_ptr<ArticleContentExport> m_export;
    std::unique_ptr<ArticleScrollAreaSurface> m_surface;
    QPointer<QScrollArea> m_boundArea;
    QPointer<WindowLifecycleWatcher> m_lifecycle;
    QString m_loadedArticleId;
    QString m_restoredArticleId;
    bool m_marksTaken = false;
};
