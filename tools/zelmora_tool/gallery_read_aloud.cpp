/*
 * Builds sample read-aloud widgets for the gallery from fixed fixture data, with no speech engine
 * behind them. The builders that take a page put a drawn stretch of reading page inside it and lay
 * the orb, dock or reader layer over that, so the page must already have its final width when the
 * area's width is taken from it. The voice picker and the rhythm dialog are made without a parent,
 * and the caller has to place them. One clock and one idle engine are shared and live until the
 * program ends. The layer and dock builders run the event loop before they return, so pending
 * events of other widgets may be handled during the call.
 */
#include "gallery_read_aloud.h"

#include "app/controllers/settings_controller.h"
#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/platform/desktop/haptic_feedback.h"
#include "app/platform/system/system_clock.h"
#include "app/services/reader/reader_read_aloud.h"
#include "app/utils/read_aloud/karaoke_palette.h"
#include "app/widgets/read_aloud/draggable_tts_dock.h"
#include "app/widgets/read_aloud/glass_read_aloud_orb.h"
#include "app/widgets/read_aloud/read_aloud_floating_texts.h"
#include "app/widgets/reader/reader_read_aloud_layer.h"
#include "app/widgets/reader/reader_tts_intonation_dialog.h"
#include "app/widgets/reader/reader_tts_voice_picker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The clock is made on the first call and lives until exit, because widgets receive it by
// reference and outlast the builder that made them.
SystemClock &galleryClock()
{
    static SystemClock clock;
    return clock;
}

QColor readingBackground(bool dark)
{
    return QColor::fromRgba(dark ? SettingsController::kDarkSurface : SettingsController::kWhite);
}

// A stretch of reading page: its background and grey lines where its text would be.
class ReadingPageStandIn : public QWidget {
public:
    ReadingPageStandIn(QSize size, bool dark)
        : m_dark(dark)
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(readingBackground(m_dark));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        QColor line = m_dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x47, 0x55, 0x69);
        line.setAlphaF(0.35f);
        painter.setBrush(line);
        // Bars are 8 high and 22 apart, and one is drawn only if it ends above the bottom edge: at
        // height 220 the rows start at 18, 40 and so on to 194, nine in all. Each fourth row is
        // cut to 0.55 of the width like the end of a paragraph, while the others vary between
        // 0.92, 0.88 and 0.84.
        for (int y = 18, row = 0; y + 8 < height(); y += 22, ++row) {
            const double share = row % 4 == 3 ? 0.55 : 0.92 - 0.04 * (row % 3);
            painter.drawRoundedRect(QRectF(16, y, (width() - 32) * share, 8), 4, 4);
        }
    }

private:
    bool m_dark;
};

// The reader's mini player as a stand-in: its play button in the palette's accent, a title, a line and a thin
// progress bar.
class MiniPlayerStandIn : public QWidget {
public:
    // The title and line become children of this widget once their column joins the row, so the
    // player owns them from then on. The accent is worked out once here and does not follow a
    // later change of theme.
    MiniPlayerStandIn(bool dark, QWidget *title, QWidget *line)
        : m_accent(KaraokePalette::forTheme(readingBackground(dark), dark).accent)
    {
        auto *row = new QHBoxLayout(this);
        // The row has to be stored before placeTexts runs, since that method sets the margins
        // through it.
        m_row = row;
        placeTexts();
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(title);
        texts->addWidget(line);
        row->addLayout(texts, 1);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The direction can change after construction, for example when the player is put into a
        // right-to-left parent, so the margins are set again here. Painting reads the direction
        // afresh each time.
        if (event->type() == QEvent::LayoutDirectionChange)
            placeTexts();
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_accent);
        // Right to left, the button and the bar's start move to the right.
        const bool mirrored = layoutDirection() == Qt::RightToLeft;
        // Turns a distance from the reading side's start into a left edge. At width 300 the
        // button's centre at 36 moves to 264 when mirrored, and the bar at 68 with span 216 moves
        // to 16, ending at 232 where the texts' margin begins.
        const auto x = [this, mirrored](double at, double span) { return mirrored ? width() - at - span : at; };
        const QPointF centre(x(36, 0), height() / 2.0 - 2);
        painter.drawEllipse(centre, 20, 20);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(centre.x() - 7, centre.y() - 8, 5, 16), 2, 2);
        painter.drawRoundedRect(QRectF(centre.x() + 2, centre.y() - 8, 5, 16), 2, 2);
        QColor track = m_accent;
        track.setAlphaF(0.2f);
        const QRectF bar(x(68, width() - 84), height() - 10, width() - 84, 3);
        painter.setBrush(track);
        painter.drawRoundedRect(bar, 1.5, 1.5);
        // The played part is a fixed 42 percent and grows from the bar's reading start: 90.72 of a
        // 216 wide bar, measured back from its right end when mirrored.
        const double played = bar.width() * 0.42;
        painter.setBrush(m_accent);
        painter.drawRoundedRect(
            QRectF(mirrored ? bar.right() - played : bar.left(), bar.top(), played, bar.height()), 1.5, 1.5);
    }

private:
    // The texts keep clear of the button, which sits on the reading side's start.
    void placeTexts()
    {
        if (layoutDirection() == Qt::RightToLeft)
            m_row->setContentsMargins(16, 12, 68, 16);
        else
            m_row->setContentsMargins(68, 12, 16, 16);
    }

    QColor m_accent;
    QHBoxLayout *m_row = nullptr;
};

// An engine that stays idle, for the rhythm dialog's picture.
class IdleReadAloud : public ReaderReadAloud {
public:
    // The callback is dropped and an empty subscription returned, as this state never changes.
    Subscription onChanged(std::function<void()>) override { return {}; }
    const ZelmoraTtsReaderState &state() const override { return m_state; }
    QCoro::Task<> stop() override { co_return; }
    void dispose() override { }

private:
    ZelmoraTtsReaderState m_state;
};

// The order matters: the voice picker is given index 1 of the whole list, and readerState takes
// its speakers from entries 1 to 3.
const QStringList kGalleryVoices {u"BOOK_ABAI"_s, u"BOOK_ALCHEMIST"_s, u"BOOK_AQBILEK"_s, u"BOOK_DERMENE"_s,
    u"BOOK_QALYN_MAL"_s, u"BOOK_SEN_AZAMAT"_s, u"BOOK_ULPAN"_s, u"BOOK_USHQAN_UYA"_s, u"BOOK_VAVILON"_s,
    u"TARVIN_LECTURE"_s, u"DRV_KORE"_s, u"podcast_erlan"_s};

} // namespace

namespace galleryReadAloud {

// The common fields are filled first and the name then sets the phase and what belongs to it. A
// name without a branch keeps the default phase.
ZelmoraTtsReaderState readerState(const QString &name)
{
    ZelmoraTtsReaderState state;
    state.speakers = kGalleryVoices.mid(1, 3);
    state.selectedVoiceIndex = 1;
    state.totalEntries = 24;
    state.currentEntryIndex = 6;
    // The prefix alone selects the download phase. Only the exact name "download-0005" gives
    // 0.005; "download-40" and any other name with the prefix give 0.4.
    if (name.startsWith(u"download"_s)) {
        state.phase = ZelmoraTtsPlaybackPhase::downloadingModel;
        state.downloadProgress = name == u"download-0005"_s ? 0.005 : 0.4;
    } else if (name == u"error-signin"_s) {
        state.phase = ZelmoraTtsPlaybackPhase::error;
        state.authRequired = true;
        state.errorMessage = u"Дауыс моделін жүктеу үшін аккаунтқа кіріңіз."_s;
    } else if (name == u"error-retry"_s) {
        state.phase = ZelmoraTtsPlaybackPhase::error;
    } else if (name == u"busy"_s) {
        state.phase = ZelmoraTtsPlaybackPhase::synthesizing;
        state.statusMessage = u"Дыбыс дайындалуда…"_s;
    } else if (name == u"playing"_s) {
        state.phase = ZelmoraTtsPlaybackPhase::playing;
        state.speed = 1.15;
    }
    return state;
}

// The area is 48 narrower than the page, so a page 400 wide gives 352. The returned area belongs
// to the page.
QWidget *readerLayer(QWidget *page, const ZelmoraTtsReaderState &state, bool dark, bool zaze)
{
    const int width = page->width() - 48;
    auto *area = new ReadingPageStandIn(QSize(width, 220), dark);
    area->setParent(page);
    auto *layer = new ReaderReadAloudLayer(area, galleryClock(), HapticFeedback::platform(), {});
    ReaderReadAloudLayer::Inputs inputs;
    inputs.state = state;
    inputs.look = {readingBackground(dark), dark, zaze};
    layer->update(inputs);
    // The player is measured on the next turn of the event loop; the picture waits for it.
    QCoreApplication::processEvents();
    // The second turn lets work queued during the first one run before the area is handed back.
    QCoreApplication::processEvents();
    return area;
}

QWidget *voicePicker(bool dark, bool zaze, const QString &query)
{
    const QColor text = dark ? QColor(Qt::white) : QColor(0x1F, 0x29, 0x37);
    auto *picker = new ReaderTtsVoicePicker(kGalleryVoices, 1, true, {dark, readingBackground(dark), text, zaze});
    picker->setQuery(query);
    // The sheet's panel, as the reader opens it at the bottom of the window.
    auto *panel = new QWidget;
    // The style sheet selects by this object name, so the background and rounded corners apply to
    // the panel alone and not to the picker inside it. Both strings must change together.
    panel->setObjectName(u"tts-voice-sheet-panel"_s);
    panel->setStyleSheet(u"#tts-voice-sheet-panel { background: %1; border-top-left-radius: 24px; "
                         "border-top-right-radius: 24px; }"_s.arg(picker->sheetColour().name()));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 10, 16, 0);
    layout->addWidget(picker);
    panel->setMinimumHeight(560);
    return panel;
}

QWidget *rhythmDialog(bool zaze)
{
    // The dialog takes the engine by reference, so the engine is static and shared by all dialogs
    // made here.
    static IdleReadAloud idle;
    auto *dialog = new ReaderTtsIntonationDialog(idle, zaze);
    dialog->setWindowFlags(Qt::Widget); // drawn inside the picture instead of as a window
    return dialog;
}

QWidget *orb(QWidget *page, ZelmoraTtsPlaybackPhase phase, double downloadProgress, bool dark)
{
    auto *area = new ReadingPageStandIn(QSize(176, 128), dark);
    area->setParent(page);
    auto *orb = new GlassReadAloudOrb(galleryClock(), HapticFeedback::platform(), area);
    ZelmoraTtsReaderState state;
    state.phase = phase;
    state.downloadProgress = downloadProgress;
    orb->setReaderState(state);
    orb->setDark(dark);
    orb->setSemanticLabel(ReadAloudFloatingTexts::listen);
    orb->setNormalizedPosition(GlassReadAloudOrb::kStartPosition);
    return area;
}

// The player is built around the caller's title and line and passed straight to the dock. The page
// keeps the returned area as its child.
QWidget *dock(QWidget *page, bool dark, QWidget *title, QWidget *line)
{
    const int width = page->width() - 48;
    auto *area = new ReadingPageStandIn(QSize(width, 190), dark);
    area->setParent(page);
    auto *dock = new DraggableTtsDock(
        new MiniPlayerStandIn(dark, title, line), galleryClock(), HapticFeedback::platform(), area);
    dock->setNormalizedPosition(DraggableTtsDock::kStartPosition);
    // The player is measured on the next turn of the event loop; the picture waits for it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return area;
}

} // namespace galleryReadAloud
