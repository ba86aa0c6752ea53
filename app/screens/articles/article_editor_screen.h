#pragma once

#include "app/controllers/articles/article_editor_state.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/segment_settings.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ArticleEditorLeaving;
class Clock;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ResilientNetworkImage;
class ZazeText;

// The page on which editors write a new article: title, thumbnail (typed, or picked from disk, cropped and
// uploaded), the content given through a dialog or pasted, book cards, and a live editable preview of the
// segments in the lower half, above the paste and send bar. It draws what its state holds.
class ArticleEditorScreen : public QWidget {
    Q_OBJECT

public:
    // `overrides`: hooks that replace the screen's own dialogs and pages (tests, the tool's pictures).
    ArticleEditorScreen(Clock &clock, ArticleEditorState::Services services, ArticleEditorState::Ui overrides = {},
        QWidget *parent = nullptr);
    ~ArticleEditorScreen() override;

    ArticleEditorState &state() const { return *m_state; }
    // The back keys and the back arrow: they ask before a form holding text is dropped.
    ArticleEditorLeaving &leaving() const { return *m_leaving; }
    // The silent token check; once.
    void start();
    // Before the window closes: a form not sent yet, and the question over it; true once the person lets it go.
    bool holdsUnsavedWork() const { return m_state->holdsForm(); }
    QCoro::Task<bool> askBeforeLeaving();
    // What the preview's pictures load through; the process's when not given.
    void setMediaServices(SegmentMediaServices services);
    // The reading look of the preview where no settings controller is above the screen (the tool's pictures).
    void setReadingSettings(std::optional<SegmentSettings> settings) { m_readingSettings = std::move(settings); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ArticleEditorState::Ui screenUi(ArticleEditorState::Ui overrides);
    QWidget *buildHeader();
    QWidget *buildForm();
    QWidget *buildBottomActions();
    ResilientNetworkImage *buildThumbnail(QWidget *form);
    void refresh();
    void refreshFields();
    void rebuildPreview();
    QWidget *buildPreviewMessage(const QString &text, bool error, bool withButton, bool fixButton);
    QWidget *buildEditablePreviewList();
    void showSegmentActions(const Segment &segment, qsizetype position);
    QCoro::Task<> confirmDeleteSegment(qsizetype position);
    void placeHalves();
    bool useZaze() const;

    Clock &m_clock;
    ArticleEditorState *m_state;
    ArticleEditorLeaving *m_leaving;
    SegmentMediaServices m_media {.clock = &m_clock}; // the page's clock unless the given services bring one
    std::optional<SegmentSettings> m_readingSettings;
    bool m_started = false;
    QString m_previewKey;
    QPointer<QWidget> m_sheet;

    QWidget *m_halves = nullptr;
    QScrollArea *m_formScroll = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_previewHost = nullptr;
    QVBoxLayout *m_previewLayout = nullptr;
    QWidget *m_preview = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_thumbnailUrl = nullptr;
    QPushButton *m_pick = nullptr;
    ResilientNetworkImage *m_thumbnail = nullptr;
    QPushButton *m_contentButton = nullptr;
    QPushButton *m_bookCardButton = nullptr;
    QPushButton *m_pasteButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    QWidget *m_pickBusy = nullptr;
    QWidget *m_sendBusy = nullptr;
};
