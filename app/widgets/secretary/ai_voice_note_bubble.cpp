/*
 * Shows one voice note as a bubble with a waveform, length and time, plays it and offers its
 * actions. The setters and playback steps change plain members and then call refresh(), which
 * writes them all to the widgets. Playback runs in coroutines that may outlive the bubble, so
 * after each wait they check a QPointer before touching a member. The bubbles share s_active,
 * through which starting one first stops another. Selecting, sharing and deleting are only
 * reported through callbacks, and the owner answers by calling the setters.
 */
#include "app/widgets/secretary/ai_voice_note_bubble.h"

#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

// The bubble that last took over playback, or null. It stays set after a note has played to its
// end, and is cleared by stop() or by the destruction of that bubble.
QPointer<AiVoiceNoteBubble> AiVoiceNoteBubble::s_active;

namespace {

const QColor kAccent(0xFF2F654B);

// Draws the given levels as evenly spaced bars across whatever width the layout grants.
class VoiceWave : public QWidget {
public:
    explicit VoiceWave(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(28);
        setMinimumWidth(60);
    }
    void setLevels(QList<double> levels)
    {
        m_levels = std::move(levels);
        updateGeometry();
        update();
    }
    // Room for each bar and its gap.
    QSize sizeHint() const override { return {std::max(60, int(m_levels.size()) * 5), 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_levels.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kAccent);
        // With 24 levels in 240 px each slot is 10 px and the bar has its full 3 px; with 100
        // levels in 200 px the slot is 2 px and the bar shrinks to 1.2 px.
        const qreal step = qreal(width()) / m_levels.size();
        const qreal thickness = std::min<qreal>(3, step * 0.6); // bars never touch on a narrow bubble
        for (int i = 0; i < m_levels.size(); ++i) {
            // Ranges from 4 px at level 0 to 28 px at level 1, which is exactly the fixed height
            // of the widget.
            const qreal bar = std::clamp(m_levels[i], 0.0, 1.0) * 24 + 4;
            const qreal x = i * step + (step - thickness) / 2;
            painter.drawRoundedRect(QRectF(x, (height() - bar) / 2, thickness, bar), thickness / 2, thickness / 2);
        }
    }

private:
    QList<double> m_levels;
};

} // namespace

AiVoiceNoteBubble::AiVoiceNoteBubble(AiVoiceNote note, Clock &clock, AudioPlayerFactory makePlayer, QWidget *parent)
    : QWidget(parent)
    , m_note(std::move(note))
    , m_clock(clock)
    , m_makePlayer(std::move(makePlayer))
{
    setObjectName(u"ai-audio-"_s + m_note.id);
    // Keeps the play button on the left and the menu on the right in right-to-left languages too.
    setLayoutDirection(Qt::LeftToRight);
    setMaximumWidth(kMaxWidth);
    setAttribute(Qt::WA_StyledBackground, false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_check = new QCheckBox(this);
    m_check->setObjectName(u"ai-audio-select-"_s + m_note.id);
    connect(m_check, &QCheckBox::clicked, this, [this] {
        // The click has already flipped the box, so it is put back to the known state. Only
        // setSelected() changes it, which keeps the box true to the selection when the owner turns
        // the change down.
        m_check->setChecked(m_selected);
        if (onToggleSelection)
            onToggleSelection();
    });
    row->addWidget(m_check);

    m_play = new QToolButton(this);
    m_play->setObjectName(u"ai-audio-play-"_s + m_note.id);
    m_play->setAutoRaise(true);
    QFont iconFont(u"MaterialIcons"_s);
    iconFont.setPixelSize(24);
    m_play->setFont(iconFont);
    // The handle is dropped at once; the coroutine goes on by itself and reports failures within
    // the bubble.
    connect(m_play, &QToolButton::clicked, this, [this] {
        QCoro::Task<> toggling = toggle();
        Q_UNUSED(toggling);
    });
    row->addWidget(m_play);

    m_wave = new VoiceWave(this);
    row->addWidget(m_wave, 1);

    m_length = new QLabel(this);
    m_length->setObjectName(u"ai-audio-length"_s);
    row->addWidget(m_length);
    m_equaliser = new MaterialIcon(MaterialIcons::equalizer, 18, kAccent, this);
    row->addWidget(m_equaliser);

    m_menu = new QToolButton(this);
    m_menu->setAutoRaise(true);
    m_menu->setFont(iconFont);
    m_menu->setText(QString(QChar(MaterialIcons::moreVert)));
    m_menu->setToolTip(u"Аудио әрекеттері"_s);
    m_menu->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_menu);
    menu->addAction(u"Аудионы бөлісу"_s, this, [this] { choose(u"share"_s); });
    menu->addAction(u"Жазбаларды таңдау"_s, this, [this] { choose(u"select"_s); });
    menu->addAction(u"Жазбаны өшіру"_s, this, [this] { choose(u"delete"_s); });
    m_menu->setMenu(menu);
    row->addWidget(m_menu);
    column->addLayout(row);

    auto *second = new QHBoxLayout;
    second->setSpacing(6);
    m_name = new ZazeText(this);
    second->addWidget(m_name, 1);
    m_time = new QLabel(this);
    m_time->setLayoutDirection(Qt::LeftToRight);
    second->addWidget(m_time);
    m_transcribed = new MaterialIcon(MaterialIcons::doneAll, 14, kAccent, this);
    second->addWidget(m_transcribed);
    column->addLayout(second);

    m_failure = new ZazeText(u"Дыбысты ойнату сәтсіз."_s, std::nullopt, this);
    m_failure->hide();
    column->addWidget(m_failure);

    refresh();
}

// Order matters here: the bubble leaves s_active, then the player's callback, which uses this, is
// cut off, and only then is the player disposed of.
AiVoiceNoteBubble::~AiVoiceNoteBubble()
{
    if (s_active == this)
        s_active = nullptr;
    m_playerSubscription.cancel();
    if (std::shared_ptr<AudioPlayer> player = std::move(m_player)) {
        // The player lives until its own disposal ends.
        [](std::shared_ptr<AudioPlayer> kept) -> QCoro::Task<> {
            try {
                co_await kept->dispose();
            } catch (...) {
            }
        }(player);
    }
}

AiVoiceNoteBubble *AiVoiceNoteBubble::active()
{
    return s_active.data();
}

// Rounds up, so 0.2 s gives "0:01" and 61.2 s gives "1:02". Zero and negative lengths mean unknown
// and give none.
std::optional<QString> AiVoiceNoteBubble::lengthText(double seconds)
{
    const qint64 whole = qint64(std::ceil(std::max(0.0, seconds)));
    if (whole < 1)
        return std::nullopt;
    return QString::number(whole / 60) + u':' + QString::number(whole % 60).rightJustified(2, u'0');
}

// A note without levels gets 24 made-up ones from a fixed formula, so it looks the same at each
// refresh. They start at 0.2, then 0.6375, and stay within 0.2 to 0.825.
QList<double> AiVoiceNoteBubble::waveLevels(const QList<double> &levels)
{
    if (!levels.isEmpty())
        return levels;
    QList<double> placeholder;
    for (int i = 0; i < 24; ++i)
        placeholder << double((7 * i) % 11) / 16 + 0.2;
    return placeholder;
}

// The duration read from the opened file takes precedence over the length stored with the note.
std::optional<QString> AiVoiceNoteBubble::shownLength() const
{
    return lengthText(m_durationSeconds.value_or(m_note.seconds));
}

bool AiVoiceNoteBubble::showsFailure() const
{
    // Asks for the label's own hidden flag, not isVisible(), which would also be false while a
    // parent is not shown.
    return !m_failure->isHidden();
}

void AiVoiceNoteBubble::setNote(AiVoiceNote note)
{
    m_note = std::move(note);
    refresh();
}

void AiVoiceNoteBubble::setSelectionMode(bool on)
{
    m_selectionMode = on;
    refresh();
}

void AiVoiceNoteBubble::setSelected(bool selected)
{
    m_selected = selected;
    refresh();
}

void AiVoiceNoteBubble::setActionsEnabled(bool enabled)
{
    const bool was = m_enabled;
    m_enabled = enabled;
    // Only the change from enabled to disabled stops playback; repeating the call with false does
    // not start another stop.
    if (was && !enabled) {
        QCoro::Task<> stopping = stop();
        Q_UNUSED(stopping);
    }
    refresh();
}

// The one place where state reaches the widgets, so whoever changes a member must call it
// afterwards. It may run at any time: setChecked() does not emit clicked, so no selection callback
// is set off.
void AiVoiceNoteBubble::refresh()
{
    m_check->setVisible(m_selectionMode);
    m_check->setChecked(m_selected);
    m_check->setEnabled(m_enabled);
    m_play->setEnabled(m_enabled);
    m_play->setText(QString(QChar(m_playing ? MaterialIcons::pause : MaterialIcons::playArrow)));
    m_play->setToolTip(m_playing ? u"Кідірту"_s : u"Аудионы тыңдау"_s);
    m_play->setProperty("loading", m_loading);
    // The cast holds because the constructor puts a VoiceWave into m_wave and nothing here
    // replaces it.
    static_cast<VoiceWave *>(m_wave)->setLevels(waveLevels(m_note.levels));
    const std::optional<QString> length = shownLength();
    m_length->setVisible(length.has_value());
    m_length->setText(length.value_or(QString()));
    m_equaliser->setVisible(!length);
    m_menu->setEnabled(m_enabled);
    m_name->setText(m_note.fromVideo ? u"Видеодан дыбыс · "_s + m_note.name : m_note.name);
    m_time->setText(m_note.createdAt.toLocalTime().toString(u"HH:mm"_s));
    m_transcribed->setVisible(m_note.transcribed);
    update();
}

void AiVoiceNoteBubble::showFailure()
{
    m_failure->show();
    m_failureTimer = m_clock.singleShot(std::chrono::seconds(4), [this] { m_failure->hide(); });
}

QCoro::Task<> AiVoiceNoteBubble::stopPlayback()
{
    if (QPointer<AiVoiceNoteBubble> playing = s_active)
        co_await playing->stop();
}

// Pauses and marks the bubble as not playing even when the pause fails, so the button cannot stay
// stuck on "pause". The player is kept for the next toggle().
QCoro::Task<> AiVoiceNoteBubble::stop()
{
    QPointer<AiVoiceNoteBubble> self = this;
    if (m_player) {
        try {
            co_await m_player->pause();
        } catch (...) {
        }
    }
    // The bubble may have been destroyed during the pause; self is a local of the coroutine and
    // can still be asked.
    if (!self)
        co_return;
    m_playing = false;
    // Another bubble may have taken over during the wait, and its claim must not be wiped out.
    if (s_active == this)
        s_active = nullptr;
    refresh();
}

// Pauses when playing, otherwise loads if needed and plays. m_loading is set before the first
// wait, so a second click in the meantime returns at once and cannot create a second player.
QCoro::Task<> AiVoiceNoteBubble::toggle()
{
    if (m_loading || !m_enabled)
        co_return;
    if (m_playing) {
        co_await stop();
        co_return;
    }
    QPointer<AiVoiceNoteBubble> self = this;
    m_loading = true;
    refresh();
    bool failed = false;
    try {
        // The other bubble is stopped before s_active is set, so two notes do not play over each
        // other and its stop() still finds itself registered.
        if (QPointer<AiVoiceNoteBubble> other = s_active; other && other != this)
            co_await other->stop();
        if (!self)
            co_return;
        s_active = this;
        // The player is created at the first play and then reused, so the file is opened and its
        // duration read just once.
        if (!m_player) {
            m_player = m_makePlayer();
            m_playerSubscription = m_player->onProcessingState([this](AudioPlayer::ProcessingState state) {
                // Reaching the end only turns the button back to "play"; rewinding waits until the
                // next toggle().
                if (state == AudioPlayer::ProcessingState::Completed && m_playing) {
                    m_playing = false;
                    refresh();
                }
            });
            const std::optional<std::chrono::milliseconds> duration = co_await m_player->setFilePath(m_note.path);
            if (!self)
                co_return;
            if (duration)
                m_durationSeconds = double(duration->count()) / 1000;
        }
        // A finished player stands at its end, so it is taken back to the start; a paused one goes
        // on from where it stopped.
        if (m_player->processingState() == AudioPlayer::ProcessingState::Completed)
            co_await m_player->seek(std::chrono::milliseconds(0));
        if (!self)
            co_return;
        startPlaying();
    } catch (...) {
        // Only a local is set here, since the bubble may be gone by the time the exception
        // arrives; members wait for the check below.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        showFailure();
    m_loading = false;
    refresh();
}

// Shows the playing state at once and runs play() in a coroutine of its own, so toggle() can clear
// the loading state without waiting for it. If play() fails, the button turns back to "play".
void AiVoiceNoteBubble::startPlaying()
{
    m_playing = true;
    QPointer<AiVoiceNoteBubble> self = this;
    [](QPointer<AiVoiceNoteBubble> bubble, AudioPlayer *player) -> QCoro::Task<> {
        try {
            co_await player->play();
        } catch (...) {
            if (bubble) {
                bubble->m_playing = false;
                bubble->refresh();
            }
        }
    }(self, m_player.get());
}

// Each action stops this note's playback first but does not wait for the pause to finish. Any
// value other than "share" and "select" is taken as a deletion.
void AiVoiceNoteBubble::choose(const QString &value)
{
    QCoro::Task<> stopping = stop();
    Q_UNUSED(stopping);
    if (value == u"share"_s) {
        if (onShare)
            onShare(QRect(mapToGlobal(QPoint(0, 0)), size()));
    } else if (value == u"select"_s) {
        if (onToggleSelection)
            onToggleSelection();
    } else if (onDelete) {
        onDelete();
    }
}

// Holding the left button for 500 ms toggles the selection, in selection mode or out of it, which
// lets a long press start a selection.
void AiVoiceNoteBubble::mousePressEvent(QMouseEvent *event)
{
    if (!m_enabled || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_longPressed = false;
    m_longPress = m_clock.singleShot(std::chrono::milliseconds(500), [this] {
        m_longPressed = true;
        if (onToggleSelection)
            onToggleSelection();
    });
}

void AiVoiceNoteBubble::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress.cancel();
    // A short click toggles only in selection mode. After a long press the release is skipped, as
    // it would undo the toggle the timer has just made.
    if (m_enabled && event->button() == Qt::LeftButton && !m_longPressed && m_selectionMode && onToggleSelection)
        onToggleSelection();
    m_longPressed = false;
}

void AiVoiceNoteBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Base);
    if (m_selected) {
        // A tint of the accent over the page's own base, so the texts keep their contrast in dark mode too.
        constexpr qreal kTint = 0.2;
        // Moves each channel a fifth of the way to the accent: on a white base red goes from 255
        // to about 213.
        fill = QColor::fromRgbF(fill.redF() + (kAccent.redF() - fill.redF()) * kTint,
            fill.greenF() + (kAccent.greenF() - fill.greenF()) * kTint,
            fill.blueF() + (kAccent.blueF() - fill.blueF()) * kTint);
    }
    painter.setPen(QPen(QColor(0x332F654B), 1));
    painter.setBrush(fill);
    // The inset of half a pixel centres the 1 px outline on whole pixels and keeps it from being
    // cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
