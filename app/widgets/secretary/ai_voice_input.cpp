/*
 * Draws and drives voice recording in the chat: a hold control, a row of level bars, a card over
 * the chat and a bar for picking notes to merge. Mouse, touch and space input all end in the same
 * few helpers of the hold control, which call begin(), armCancellation(), release() or cancel() on
 * the shared controller. The controller's changed signal then brings the hold control and the card
 * up to date from its phase, so neither keeps a phase of its own. What the hold control does
 * remember is who is holding it, and that must be dropped once the hold is over, or a late release
 * would act on the next recording. The selection bar stands apart and only reports clicks through
 * callbacks.
 */
#include "app/widgets/secretary/ai_voice_input.h"

#include "app/platform/desktop/haptic_feedback.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QColor kArmed(0xFFB84834);
const QColor kGreen(0xFF2F654B);
const QColor kArmedCard(0xFF962F35);
const QColor kRecordingCard(0xFF2B3D34);
const QColor kBarColour(0xFF9CE6AD);
// Stands for the mouse in m_pointer, where touches are stored by their point id.
constexpr int kMousePointer = -1;

QFont iconFont(int pixels)
{
    QFont font(u"MaterialIcons"_s);
    font.setPixelSize(pixels);
    return font;
}

// Preparing occurs for two kinds of work: it counts as busy only when it leads to a transcription,
// while preparing a recording must leave the hold control in place so that the finger can still be
// lifted.
bool isBusy(const AiVoiceInputController &controller)
{
    const AiVoicePhase phase = controller.phase();
    return phase == AiVoicePhase::Transcribing || phase == AiVoicePhase::Cancelling
        || (phase == AiVoicePhase::Preparing && controller.transcriptionWork());
}

// Starts a controller task without waiting for it. A QCoro task begins running when it is called
// and goes on after its handle is dropped, so no caller here learns its result or sees its
// exception.
void run(QCoro::Task<> task)
{
    Q_UNUSED(task);
}

} // namespace

// Rounding up keeps the full time on show until a whole second has passed: with 180 s allowed, 500
// ms recorded leaves 179.5 s and still gives "03:00", while 61200 ms leaves 118.8 s and gives
// "01:59". The clamp keeps a recording that overruns at "00:00".
QString recordingTimeLeft(AiVoicePhase phase, std::chrono::milliseconds elapsed)
{
    const qint64 recorded = phase == AiVoicePhase::Recording ? elapsed.count() : 0;
    const qint64 leftMs = AiVoiceInputController::kMaxRecording.count() - recorded;
    const qint64 left = std::clamp<qint64>(qint64(std::ceil(double(leftMs) / 1000)), 0, 180);
    return QString::number(left / 60).rightJustified(2, u'0') + u':'
        + QString::number(left % 60).rightJustified(2, u'0');
}

// ---- hold control ----

AiVoiceHoldButton::AiVoiceHoldButton(AiVoiceInputController *controller, HapticFeedback &haptics, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_haptics(haptics)
{
    setObjectName(u"ai-chat-hold-to-talk"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt delivers touches as synthesized mouse events, and event() would
    // get no point ids to tell fingers apart.
    setAttribute(Qt::WA_AcceptTouchEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stop = new QPushButton(this);
    m_stop->setObjectName(u"ai-chat-cancel-transcription"_s);
    m_stop->setIcon(QIcon());
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_controller)
            run(m_controller->cancel());
    });
    layout->addWidget(m_stop);
    m_saving = new ZazeText(u"Сақталуда…"_s, std::nullopt, this);
    layout->addWidget(m_saving);
    // The first rebuild() below is called directly, as the signal only reports later changes and
    // the child widgets need their visibility set now.
    if (m_controller)
        connect(m_controller, &AiVoiceInputController::changed, this, &AiVoiceHoldButton::rebuild);
    rebuild();
}

// A button destroyed in the middle of a hold will get no release event, so the recording is
// cancelled here instead of being left running.
AiVoiceHoldButton::~AiVoiceHoldButton()
{
    if ((m_pointer || m_keyHeld) && m_controller)
        run(m_controller->cancel());
}

// Depends on m_mode, which is why rebuild() calls updateGeometry() after choosing the mode.
QSize AiVoiceHoldButton::sizeHint() const
{
    // The stop button's label is longer than the time it replaces.
    if (m_mode == Mode::Stop)
        return QSize(132, 48).expandedTo(m_stop->sizeHint());
    return {132, 48};
}

void AiVoiceHoldButton::setInputEnabled(bool enabled)
{
    m_enabled = enabled;
    rebuild();
}

QString AiVoiceHoldButton::timeLeft() const
{
    if (!m_controller)
        return recordingTimeLeft(AiVoicePhase::Idle, {});
    return recordingTimeLeft(m_controller->phase(), m_controller->elapsed());
}

// Clears pointer, origin and key together; the release handlers compare against these, so a
// release that comes afterwards is ignored.
void AiVoiceHoldButton::forgetHold()
{
    m_pointer.reset();
    m_pressOrigin.reset();
    m_keyHeld = false;
}

// Derives the mode from the controller's phase and brings children, size, cursor and accessible
// name in line with it. Without a controller the last state stays as it is.
void AiVoiceHoldButton::rebuild()
{
    if (!m_controller)
        return;
    const AiVoiceInputController &c = *m_controller;
    const bool busy = isBusy(c);
    if (c.phase() == AiVoicePhase::Saving) {
        forgetHold();
        m_mode = Mode::Saving;
    } else {
        // Idle alone does not end the hold: right after a press the phase can still be Idle while
        // isHolding() is true. Only when both say that nothing is held, or other work has taken
        // over, is the pointer forgotten.
        if (busy || (c.phase() == AiVoicePhase::Idle && !c.isHolding()))
            forgetHold();
        m_mode = busy ? Mode::Stop : Mode::Hold;
    }
    m_saving->setVisible(m_mode == Mode::Saving);
    m_stop->setVisible(m_mode == Mode::Stop);
    if (m_mode == Mode::Stop) {
        const bool cancelling = c.phase() == AiVoicePhase::Cancelling;
        ScriptTexts::setText(m_stop, cancelling ? u"Тоқтатылуда…"_s : u"Тануды тоқтату"_s);
        // A cancellation already under way cannot be asked for twice.
        m_stop->setEnabled(!cancelling);
    }
    updateGeometry();
    setCursor(m_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const QString left = timeLeft();
    setAccessibleName(c.cancelArmed()
            ? u"Босатқанда жазба жойылады. Қалған уақыт "_s + left + u"."_s
            : u"Басып тұрып сөйлеу. Қалған уақыт "_s + left + u". Болдырмау үшін жоғары сырғытыңыз."_s);
    update();
}

// Begins a hold for one pointer and returns false when it is refused. The m_pointer check makes
// the first finger the owner, so a second one neither restarts nor ends the recording.
bool AiVoiceHoldButton::pressDown(int pointer, QPointF position)
{
    if (!m_enabled || m_mode != Mode::Hold || !m_controller || m_controller->phase() != AiVoicePhase::Idle || m_pointer)
        return false;
    // Stored before begin(), so that a change signalled during that call already finds the hold on
    // record.
    m_pointer = pointer;
    m_pressOrigin = position;
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    m_haptics.lightImpact();
    run(m_controller->begin());
    return true;
}

// Arms or disarms by the distance from where the press began, not from the last position, so
// sliding back down disarms again. With a press at y = 100 the limit is 36: y = 35 arms, y = 36
// does not.
void AiVoiceHoldButton::pointerMoved(int pointer, QPointF position)
{
    if (m_pointer != pointer || !m_pressOrigin || !m_controller)
        return;
    const bool armed = position.y() < m_pressOrigin->y() - kCancelDistance;
    // cancelArmed() still holds the previous state here, so the haptic click comes once on
    // crossing the limit and not on each move beyond it. Arming first would silence it.
    if (armed && !m_controller->cancelArmed())
        m_haptics.selectionClick();
    m_controller->armCancellation(armed);
}

// The common end of pointer and key holds. An ordinary lift calls release() even when the
// cancellation is armed, since the controller was already told through armCancellation(); cancel
// is true only for an interrupted hold.
void AiVoiceHoldButton::releaseHold(bool cancel)
{
    // Cleared before the controller is called, so that events or changes arriving during the call
    // see no hold to end a second time.
    forgetHold();
    if (!m_controller)
        return;
    run(cancel ? m_controller->cancel() : m_controller->release());
}

bool AiVoiceHoldButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // One event carries the state of several fingers, so each point is handled by its own id.
        // Points that are neither pressed nor released count as moves.
        for (const QEventPoint &point : touch->points()) {
            const int id = point.id();
            // The system has taken the touch away, so the user did not choose to finish: the
            // recording is dropped, not kept.
            if (event->type() == QEvent::TouchCancel) {
                if (m_pointer == id)
                    releaseHold(true);
            } else if (point.state() == QEventPoint::Pressed) {
                pressDown(id, point.position());
            } else if (point.state() == QEventPoint::Released) {
                if (m_pointer == id)
                    releaseHold(false);
            } else {
                pointerMoved(id, point.position());
            }
        }
        // A TouchBegin that is not accepted would cost the widget the updates and the end of that
        // touch, and with them the release.
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void AiVoiceHoldButton::mousePressEvent(QMouseEvent *event)
{
    // buttons() must hold the left button alone, so a left press while another button is down
    // begins nothing.
    if (event->buttons() == Qt::LeftButton && event->button() == Qt::LeftButton)
        pressDown(kMousePointer, event->position());
    event->accept();
}

void AiVoiceHoldButton::mouseMoveEvent(QMouseEvent *event)
{
    pointerMoved(kMousePointer, event->position());
}

void AiVoiceHoldButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pointer == kMousePointer && event->button() == Qt::LeftButton)
        releaseHold(false);
}

// A key hold sets no pointer and no origin, so pointerMoved() cannot arm its cancellation; losing
// the focus cancels it instead.
void AiVoiceHoldButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space)
        return QWidget::keyPressEvent(event);
    event->accept();
    // A held key sends repeated presses. They are accepted but ignored, so they neither restart
    // the recording nor reach the parent.
    if (event->isAutoRepeat() || !m_enabled || m_keyHeld || !m_controller || m_controller->phase() != AiVoicePhase::Idle
        || m_mode != Mode::Hold)
        return;
    m_keyHeld = true;
    run(m_controller->begin());
}

void AiVoiceHoldButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space)
        return QWidget::keyReleaseEvent(event);
    event->accept();
    // Auto-repeat also sends releases while the key is still down; only the real one ends the
    // hold.
    if (!event->isAutoRepeat() && m_keyHeld)
        releaseHold(false);
}

// Once the focus is gone the release of the space key goes to another widget, so a key hold is
// cancelled here. Pointer holds do not depend on the focus and go on.
void AiVoiceHoldButton::focusOutEvent(QFocusEvent *event)
{
    if (m_keyHeld)
        releaseHold(true);
    QWidget::focusOutEvent(event);
}

// Paints only in Hold mode; in the other modes the stop button or the saving text fills the space
// as a child widget.
void AiVoiceHoldButton::paintEvent(QPaintEvent *)
{
    if (m_mode != Mode::Hold || !m_controller)
        return;
    const AiVoiceInputController &c = *m_controller;
    const bool active = c.phase() == AiVoicePhase::Recording || c.phase() == AiVoicePhase::Preparing;
    const bool armed = c.cancelArmed();
    const QColor accent = armed ? kArmed : kGreen;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(active ? Qt::NoPen : QPen(accent.lighter(160), 1));
    painter.setBrush(active ? accent : QColor(0xFFEFF6F1));
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    const QColor ink = active ? QColor(Qt::white) : accent;
    const QRectF lead(area.left() + 12, area.center().y() - 12, 24, 24);
    if (c.phase() == AiVoicePhase::Preparing) {
        painter.setPen(QPen(ink, 2.5));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: from twelve o'clock, 270 degrees clockwise, which
        // leaves the upper left quarter of the ring open.
        painter.drawArc(lead.adjusted(3, 3, -3, -3), 90 * 16, -270 * 16);
    } else {
        const char16_t icon = armed                ? MaterialIcons::deleteIcon
            : c.phase() == AiVoicePhase::Recording ? MaterialIcons::mic
                                                   : MaterialIcons::micNone;
        painter.setPen(ink);
        painter.setFont(iconFont(24));
        painter.drawText(lead, Qt::AlignCenter, QString(QChar(icon)));
    }
    QFont digits = font();
    digits.setBold(true);
    // The digits grow with the control: at 48 px high the area is 46 px and 46 * 0.38 gives 17 px,
    // and they never fall below 10 px.
    digits.setPixelSize(std::max(10, int(area.height() * 0.38)));
    painter.setFont(digits);
    painter.setPen(ink);
    const QRectF text(lead.right() + 6, area.top(), area.right() - lead.right() - 18, area.height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, timeLeft());
    // A translucent white layer over the finished drawing fades the icon, the digits and the fill
    // alike.
    if (!m_enabled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 110));
        painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    }
}

// ---- level bars ----

AiVoiceLevelPainter::AiVoiceLevelPainter(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ai-voice-levels"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AiVoiceLevelPainter::setLevels(QList<double> levels)
{
    m_levels = std::move(levels);
    update();
}

// Lines the newest levels up with the right edge. With 3 levels the index runs from -17 to 2, so
// bars 0 to 16 are flat and bars 17 to 19 show data; with 25 levels the 5 oldest are left out.
QList<double> AiVoiceLevelPainter::barLevels(const QList<double> &levels)
{
    QList<double> bars;
    const qsizetype n = levels.size();
    for (int i = 0; i < kBars; ++i) {
        const qsizetype index = n - kBars + i;
        bars << (index < 0 ? 0.0 : std::clamp(levels[index], 0.0, 1.0));
    }
    return bars;
}

// Each bar takes 65% of its slot and is centred vertically. In an area of 160 by 48 a slot is 8 px
// and a bar 5.2 px wide, from 3 px high at level 0 to 48 px at level 1, so silence still shows a
// mark.
QRectF AiVoiceLevelPainter::barRect(int index, double level, QSizeF area)
{
    const qreal w = area.width();
    const qreal h = area.height();
    const qreal height = std::clamp(level, 0.0, 1.0) * (h - 3) + 3;
    return QRectF(index * w / kBars, (h - height) / 2, 0.65 * w / kBars, height);
}

void AiVoiceLevelPainter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBarColour);
    const QList<double> bars = barLevels(m_levels);
    for (int i = 0; i < kBars; ++i)
        painter.drawRoundedRect(barRect(i, bars[i], size()), 3, 3);
}

// ---- overlay ----

AiVoiceRecordingOverlay::AiVoiceRecordingOverlay(AiVoiceInputController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    // The card lies over the chat, so mouse events must pass through it to what is below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (m_controller)
        connect(m_controller, &AiVoiceInputController::changed, this, qOverload<>(&QWidget::update));
}

// Cancelling, Saving and Idle give None, so the card vanishes as soon as a cancellation starts,
// while the hold control still shows its disabled stop button.
AiVoiceRecordingOverlay::Mode AiVoiceRecordingOverlay::mode() const
{
    if (!m_controller)
        return Mode::None;
    const AiVoicePhase phase = m_controller->phase();
    if (phase == AiVoicePhase::Transcribing || (phase == AiVoicePhase::Preparing && m_controller->transcriptionWork()))
        return Mode::Transcribing;
    if (phase == AiVoicePhase::Recording || phase == AiVoicePhase::Preparing)
        return Mode::Recording;
    return Mode::None;
}

QString AiVoiceRecordingOverlay::timeText() const
{
    if (!m_controller)
        return {};
    // Nothing is recorded yet while the microphone is prepared, so a fixed text stands in until
    // the countdown starts.
    if (m_controller->phase() == AiVoicePhase::Preparing)
        return u"00:00 / 03:00"_s;
    return recordingTimeLeft(m_controller->phase(), m_controller->elapsed());
}

QString AiVoiceRecordingOverlay::statusLine() const
{
    if (!m_controller)
        return {};
    if (mode() == Mode::Transcribing)
        return m_controller->statusText();
    if (m_controller->cancelArmed())
        return u"Жазба жойылады"_s;
    if (m_controller->phase() == AiVoicePhase::Preparing)
        return u"Микрофон дайындалуда…"_s;
    return u"Дыбыс жазылуда…"_s;
}

void AiVoiceRecordingOverlay::paintEvent(QPaintEvent *)
{
    const Mode shown = mode();
    if (shown == Mode::None)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 12 px on either side and stops growing at 320 px; a panel 300 px wide gets a card of
    // 276 px. A panel of 24 px or less gets none.
    const qreal cardWidth = std::min<qreal>(width() - 24, 320);
    const qreal cardHeight = std::min<qreal>(height() - 24, shown == Mode::Recording ? 190 : 96);
    if (cardWidth <= 0 || cardHeight <= 0)
        return;
    const QRectF card((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
    // m_controller needs no check from here on, since mode() returns None without one.
    const bool armed = m_controller->cancelArmed();
    painter.setPen(Qt::NoPen);
    if (shown == Mode::Transcribing) {
        painter.setBrush(QColor(0xFFF7FAF8));
        painter.drawRoundedRect(card, 20, 20);
        const QRectF track(card.left() + 20, card.top() + 24, card.width() - 40, 6);
        painter.setBrush(QColor(0xFFDCE7E0));
        painter.drawRoundedRect(track, 3, 3);
        // With no known progress, a piece 35% of the track wide is drawn 30% of the way in, so it
        // does not read as a share of work done.
        const std::optional<double> progress = m_controller->progress();
        QRectF done = track;
        if (progress)
            done.setWidth(track.width() * std::clamp(*progress, 0.0, 1.0));
        else
            done = QRectF(track.left() + track.width() * 0.3, track.top(), track.width() * 0.35, track.height());
        painter.setBrush(kGreen);
        painter.drawRoundedRect(done, 3, 3);
        painter.setPen(QColor(0xFF1F2A24));
        painter.drawText(card.adjusted(16, 40, -16, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
            ZazeTextTransformer::transform(this, statusLine()));
        return;
    }
    painter.setBrush(armed ? kArmedCard : kRecordingCard);
    painter.drawRoundedRect(card, 24, 24);
    painter.setPen(Qt::white);
    painter.setFont(iconFont(40));
    const QRectF icon(card.left() + 20, card.top() + 20, 48, 48);
    painter.drawText(icon, Qt::AlignCenter, QString(QChar(armed ? MaterialIcons::deleteIcon : MaterialIcons::mic)));
    const QList<double> bars = AiVoiceLevelPainter::barLevels(m_controller->levels());
    // Ends 20 px from the card's right edge, matching the icon's inset on the left: on a card 320
    // px wide the bars get 220 px.
    const QRectF levels(icon.right() + 12, icon.top(), card.right() - icon.right() - 32, icon.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBarColour);
    for (int i = 0; i < AiVoiceLevelPainter::kBars; ++i)
        painter.drawRoundedRect(
            AiVoiceLevelPainter::barRect(i, bars[i], levels.size()).translated(levels.topLeft()), 3, 3);
    QFont time = font();
    time.setBold(true);
    time.setPixelSize(26);
    painter.setFont(time);
    painter.setPen(Qt::white);
    // The rows hang from the icon, whose bottom is 68 px into the card: time at 76 to 110, status
    // at 112 to 134 and hint at 136 to 154, all within the full height of 190 px.
    painter.drawText(QRectF(card.left(), icon.bottom() + 8, card.width(), 34), Qt::AlignCenter, timeText());
    QFont small = font();
    small.setPixelSize(14);
    painter.setFont(small);
    painter.drawText(QRectF(card.left(), icon.bottom() + 44, card.width(), 22), Qt::AlignCenter,
        ZazeTextTransformer::transform(this, statusLine()));
    small.setPixelSize(11);
    painter.setFont(small);
    painter.setPen(QColor(255, 255, 255, 170));
    painter.drawText(QRectF(card.left(), icon.bottom() + 68, card.width(), 18), Qt::AlignCenter,
        ZazeTextTransformer::transform(this, u"Болдырмау үшін жоғары сырғытыңыз"_s));
}

// ---- selection bar ----

AiVoiceSelectionBar::AiVoiceSelectionBar(QWidget *parent)
    : QWidget(parent)
{
    // The count beside the close button, the actions below, wrapping, so a narrow panel clips nothing.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(4);
    auto *layout = new QHBoxLayout;
    layout->setSpacing(8);
    column->addLayout(layout);
    auto *actions = new FlowLayout(8);
    column->addLayout(actions);
    m_close = new QPushButton(QString(QChar(MaterialIcons::close)), this);
    m_close->setObjectName(u"ai-audio-selection-close"_s);
    m_close->setFont(iconFont(20));
    m_close->setToolTip(u"Таңдауды аяқтау"_s);
    m_close->setFlat(true);
    // The callbacks are looked up at each click, so the owner may set or replace them after
    // construction; an unset one makes the click do nothing.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    layout->addWidget(m_close);
    m_count = new ZazeText(this);
    layout->addWidget(m_count, 1, Qt::AlignVCenter);
    m_toggleAll = new QPushButton(this);
    m_toggleAll->setObjectName(u"ai-audio-select-all"_s);
    connect(m_toggleAll, &QPushButton::clicked, this, [this] {
        if (onToggleAll)
            onToggleAll();
    });
    actions->addWidget(m_toggleAll);
    m_merge = new QPushButton(this);
    ScriptTexts::setText(m_merge, u"Біріктіріп шығару"_s);
    m_merge->setObjectName(u"ai-audio-merge"_s);
    connect(m_merge, &QPushButton::clicked, this, [this] {
        // The rectangle is taken at the click and in global coordinates, because the bar's own
        // position may have changed since it was built.
        if (onMerge)
            onMerge(QRect(m_merge->mapToGlobal(QPoint(0, 0)), m_merge->size()));
    });
    actions->addWidget(m_merge);
    // Fills in the texts and the enabled states, which the constructor has not set for the count,
    // toggle and merge widgets.
    setState(0, 0, false);
}

// The bar keeps no counts of its own, so the owner must call this after each change of selection.
// When everything is selected the toggle offers to clear the selection; merging needs at least two
// notes, and busy disables all three buttons.
void AiVoiceSelectionBar::setState(int selectedCount, int totalCount, bool busy)
{
    m_count->setText(u"Таңдалды: "_s + QString::number(selectedCount));
    m_close->setEnabled(!busy);
    ScriptTexts::setText(m_toggleAll, selectedCount == totalCount ? u"Таңдауды алып тастау"_s : u"Бәрін таңдау"_s);
    m_toggleAll->setEnabled(!busy);
    m_merge->setEnabled(!busy && selectedCount >= 2);
}
