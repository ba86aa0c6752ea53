#pragma once

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/platform/players/audio_player.h"
#include "app/widgets/kit/display_settings_follower.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiHubComposer;
class DraggableBottomSheet;
class AiVoiceAudioExporter;
class AiHubTimeline;
class PictureSourceLoader;
class Clock;
class UrlOpener;
class ZazeText;
class QProgressBar;
class QVBoxLayout;

// The AI tab: the hub's frame over its widget-free controller. A column at most 900 wide holds the header, the
// loading bar, the chat timeline on the chat backdrop under the recording overlay, the composer and a strip kept
// free below for the root navigation bar. Leaving the tab, or a page pushed over the hub, stops a recording.
class AiHubScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 900;
    static constexpr int kCompactHeight = 560;

    struct Parts {
        // The voice controller and the attachment chooser are filled here when absent.
        AiHubController::Dependencies hub;
        // The dubbing tile and the other pieces of the tab; taken over.
        QWidget *pieces = nullptr;
        // The voice notes; taken over. When it is the voice notes panel, its controller, exporter and player are
        // the hub's (unless given below) and the timeline draws its notes.
        QWidget *voiceNotes = nullptr;
        std::shared_ptr<AiVoiceAudioExporter> voiceExporter;
        AudioPlayerFactory makeVoicePlayer;
        // The order in which selected notes are merged; none when cancelled. Null: the order dialog.
        std::function<QCoro::Task<std::optional<QList<AiVoiceNote>>>(QList<AiVoiceNote>)> chooseExportOrder;
        // The tools sheet's secretary card and dubbing tile, made for each showing of the sheet; null: none.
        std::function<QWidget *(QWidget *)> makeTools;
        // The administrators' model page opens there: https addresses only. Null: the page cannot open.
        UrlOpener *urlOpener = nullptr;
        QString siteOrigin;
        // The support chat; absent: the window's destinations open it.
        std::function<QCoro::Task<>(QWidget *)> openSupportChat;
        // Finished pictures of the timeline; null: not drawn.
        PictureSourceLoader *pictures = nullptr;
    };

    static constexpr std::chrono::milliseconds kAdminFailureShown {4000};
    static inline const QString kAdminModelsPath = QStringLiteral("/admin/ai-assistant-settings#secretary-models");

    AiHubScreen(Parts parts, bool isActive, int bottomInset, QWidget *parent = nullptr);
    ~AiHubScreen() override;

    AiHubController &controller() const { return *m_controller; }
    // Starts the controller: the voice counters, the notes and the first refresh.
    void start();

    bool isActive() const { return m_active; }
    void setActive(bool active);
    // The space kept free below: the bottom inset (no on-screen keyboard on the desktop).
    int reservedBottom() const { return m_bottomInset; }
    // The composer's compact form: less than 560 left above the kept space.
    bool isCompact() const { return height() - reservedBottom() < kCompactHeight; }

    // The attachment sheet; the chosen row, none when closed without a choice.
    QCoro::Task<std::optional<QString>> chooseAttachment();
    // A titled sheet over the hub, rebuilt on every change of the hub; the voice stops first. Completes on close.
    QCoro::Task<> openChatSheet(QString title, std::function<QWidget *()> body);
    AiHubComposer *composer() const { return m_composer; }
    AiHubTimeline *timeline() const { return m_timeline; }
    // The tools sheet's body as it stands now.
    QWidget *buildTools();
    // Closes the tools sheet, refreshes the book workflow with its messages and opens the book translation sheet.
    QCoro::Task<> openBookTranslation();
    // Opens the administrators' speech model page in the browser; false, with a notice, when nothing opened.
    bool openAdminModels();
    QCoro::Task<> openSupportChat();
    // The choice of when recordings are transcribed.
    QCoro::Task<> openVoiceBehaviorPicker();
    // The recognition context editor.
    QCoro::Task<> openVoiceContext();
    QWidget *openSheet() const { return m_openSheet; }
    // The selected notes, in the order the user arranges, shared as one file.
    QCoro::Task<> mergeSelectedVoiceNotes(QRect anchor);
    // The notes exported in the given order and handed to the system's share sheet at the anchor.
    QCoro::Task<> shareVoiceNotes(QStringList ids, QRect anchor);

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    void applyScript();
    void showNotice(const QString &text, bool isError);
    // Kept so that the hub's end closes it: a sheet is the window's child, not the hub's.
    void keepSheet(DraggableBottomSheet *sheet);

    DisplaySettingsFollower m_display {this, [this] { applyScript(); }};
    AiHubController *m_controller;
    bool m_active;
    int m_bottomInset;
    QProgressBar *m_progress;
    QPointer<QWidget> m_banner;
    std::optional<AiHubBanner> m_shownBanner;
    AiHubComposer *m_composer;
    AiHubTimeline *m_timeline;
    ZazeText *m_subtitle;
    Clock *m_clock;
    std::function<QWidget *(QWidget *)> m_makeTools;
    PictureSourceLoader *m_pictures;
    UrlOpener *m_urlOpener;
    QString m_siteOrigin;
    std::function<QCoro::Task<>(QWidget *)> m_openSupportChat;
    QPointer<QWidget> m_openSheet;
    QList<QPointer<DraggableBottomSheet>> m_sheets;
    // Voice exports under way from the hub; its end cancels them.
    int m_runningExports = 0;
    std::shared_ptr<AiVoiceAudioExporter> m_voiceExporter;
    std::function<QCoro::Task<std::optional<QList<AiVoiceNote>>>(QList<AiVoiceNote>)> m_chooseExportOrder;
};
