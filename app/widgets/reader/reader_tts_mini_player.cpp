/*
 * Shows one of three bodies under a small handle: a download bar, an error with a button to act on
 * it, or the player. The reader state and the look drive it, and a change of either goes through
 * rebuild, which deletes the body and builds another instead of updating its widgets. contentFor
 * turns m_state into what to show, and the builders lay that out and connect m_actions. Clicks do
 * not alter m_state here; their effect has to come back through setReaderState.
 */
#include "app/widgets/reader/reader_tts_mini_player.h"

#include "app/controllers/reader/reader_tts_dock_model.h"
#include "app/controllers/reader/reader_tts_texts.h"
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_speaker_names.h"
#include "app/theme/material_icons.h"
#include "app/utils/read_aloud/karaoke_palette.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/reader/reader_tts_icon_button.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace ReaderTtsDockModel;

namespace {

constexpr QRgb kErrorOrange = 0xFFF57C00;

// One line of text that ends in an ellipsis when the dock is too narrow for it.
class TtsElidedLine : public QLabel {
public:
    TtsElidedLine(const QString &text, qreal scale, bool bold, QColor colour, QWidget *parent)
        : QLabel(parent)
        , m_full(text)
    {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * scale);
        f.setBold(bold);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, colour);
        setPalette(p);
        // Ignored lets the layout make the line narrower than its text; otherwise a long title
        // would set the minimum width of the dock.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Measured after setFont, so that the height fits the scaled font.
        setFixedHeight(fontMetrics().height());
        setToolTip(text);
        QLabel::setText(text);
    }
    QString fullText() const { return m_full; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        // Shortened anew at each paint for the current width, so words come back when the dock
        // widens. The stored text is not cut.
        painter.drawText(
            rect(), int(side | Qt::AlignVCenter), fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

} // namespace

// The handle goes in once and stays first; rebuild adds the body beneath it. That first body shows
// the default state, until setReaderState brings another.
ReaderTtsMiniPlayer::ReaderTtsMiniPlayer(Look look, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
    , m_actions(std::move(actions))
{
    setObjectName(u"tts-mini-player"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 10);
    layout->setSpacing(4);
    auto *handle = new QWidget(this);
    handle->setObjectName(u"tts-dock-handle"_s);
    handle->setFixedSize(36, 4);
    QColor grip = ink();
    grip.setAlphaF(0.25f);
    handle->setStyleSheet(u"background: %1; border-radius: 2px;"_s.arg(grip.name(QColor::HexArgb)));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    rebuild();
}

void ReaderTtsMiniPlayer::setReaderState(const ZelmoraTtsReaderState &state)
{
    // An equal state is dropped, since a rebuild would replace the buttons for nothing, even one
    // under the mouse.
    if (state == m_state && m_body)
        return;
    m_state = state;
    rebuild();
}

void ReaderTtsMiniPlayer::setLook(Look look)
{
    m_look = look;
    rebuild();
}

QString ReaderTtsMiniPlayer::shown(const QString &text) const
{
    return ZazeTextTransformer::transformText(text, m_look.useZaze);
}

// The colour for text and plain glyphs. Softer tones are made from it by lowering the alpha, as
// for the part line at 0.7.
QColor ReaderTtsMiniPlayer::ink() const
{
    return m_look.dark ? QColor(Qt::white) : QColor(0x1F, 0x29, 0x37);
}

void ReaderTtsMiniPlayer::rebuild()
{
    // Deleting a widget also takes it out of the layout, so the new body does not stand beside the
    // old one. Pointers to the old buttons and labels end here too.
    if (m_body)
        delete m_body;
    // The body's widgets inherit this direction, which reverses the order within the rows.
    setLayoutDirection(m_look.useZaze ? Qt::RightToLeft : Qt::LeftToRight);
    const Content content = contentFor(m_state, &ZelmoraTtsSpeakerNames::speakerDisplayName);
    // The old body is already gone at this point, so a further kind needs its own case to give the
    // layout a body.
    switch (content.kind) {
    case Kind::Download:
        m_body = buildDownload(this);
        break;
    case Kind::Error:
        m_body = buildError(this);
        break;
    case Kind::Player:
        m_body = buildPlayer(this);
        break;
    }
    layout()->addWidget(m_body);
    // The bodies can differ in height, and this makes the parent's layout ask for the size again.
    updateGeometry();
}

// Works the content out again from m_state, which has not changed since rebuild chose the kind, so
// both see the same. The other two builders do likewise.
QWidget *ReaderTtsMiniPlayer::buildDownload(QWidget *parent)
{
    const Content content = contentFor(m_state, &ZelmoraTtsSpeakerNames::speakerDisplayName);
    const QColor accent = KaraokePalette::forTheme(m_look.background, m_look.dark).accent;
    auto *body = new QWidget(parent);
    body->setObjectName(u"tts-dock-download"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(new MaterialIcon(MaterialIcons::cloudDownload, 22, accent, body));
    auto *title = new TtsElidedLine(shown(content.title), 1.0, true, ink(), body);
    title->setObjectName(u"tts-dock-title"_s);
    row->addWidget(title, 1);
    auto *close
        = new ReaderTtsIconButton(MaterialIcons::close, 20, ink(), shown(ReaderTtsTexts::stop), m_actions.stop, body);
    close->setObjectName(u"tts-dock-close"_s);
    row->addWidget(close);
    column->addLayout(row);
    auto *bar = new QProgressBar(body);
    bar->setObjectName(u"tts-dock-progress"_s);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    if (content.progress) {
        // Known progress is a fraction shown in thousandths: 0.4567 becomes 456, cut down and not
        // rounded.
        bar->setRange(0, 1000);
        bar->setValue(int(*content.progress * 1000));
    } else {
        bar->setRange(0, 0); // runs indeterminately
    }
    bar->setStyleSheet(
        u"QProgressBar { background: %1; border: none; border-radius: 2px; }"
        "QProgressBar::chunk { background: %2; border-radius: 2px; }"_s.arg(
            QColor(accent.red(), accent.green(), accent.blue(), 50).name(QColor::HexArgb), accent.name()));
    column->addWidget(bar);
    return body;
}

QWidget *ReaderTtsMiniPlayer::buildError(QWidget *parent)
{
    const Content content = contentFor(m_state, &ZelmoraTtsSpeakerNames::speakerDisplayName);
    const QColor accent = KaraokePalette::forTheme(m_look.background, m_look.dark).accent;
    auto *body = new QWidget(parent);
    body->setObjectName(u"tts-dock-error"_s);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new MaterialIcon(MaterialIcons::errorOutline, 22, QColor::fromRgba(kErrorOrange), body));
    auto *message = new QLabel(shown(content.title), body);
    message->setObjectName(u"tts-dock-title"_s);
    // Unlike the titles of the other bodies, this text wraps instead of ending in an ellipsis, so
    // a long message can be read whole and makes the dock taller.
    message->setWordWrap(true);
    message->setStyleSheet(u"color: %1;"_s.arg(ink().name()));
    row->addWidget(message, 1);
    // One flag picks both the label and the callback, so they match. An error action other than
    // SignIn falls back to retry.
    const bool signIn = content.errorAction == ErrorAction::SignIn;
    auto *action = new QPushButton(shown(signIn ? ReaderTtsTexts::signIn : ReaderTtsTexts::retry), body);
    action->setObjectName(u"tts-dock-error-action"_s);
    action->setCursor(Qt::PointingHandCursor);
    action->setStyleSheet(u"QPushButton { color: white; background: %1; border: none; border-radius: 14px; "
                          "padding: 5px 14px; font-weight: bold; }"_s.arg(accent.name()));
    // The click handler keeps its own copy of the callback, and an empty one makes the button do
    // nothing.
    const std::function<void()> onTap = signIn ? m_actions.signIn : m_actions.retry;
    connect(action, &QPushButton::clicked, action, [onTap] {
        if (onTap)
            onTap();
    });
    row->addWidget(action);
    auto *close
        = new ReaderTtsIconButton(MaterialIcons::close, 20, ink(), shown(ReaderTtsTexts::stop), m_actions.stop, body);
    close->setObjectName(u"tts-dock-close"_s);
    row->addWidget(close);
    return body;
}

QWidget *ReaderTtsMiniPlayer::buildPlayer(QWidget *parent)
{
    const Content content = contentFor(m_state, &ZelmoraTtsSpeakerNames::speakerDisplayName);
    const QColor accent = KaraokePalette::forTheme(m_look.background, m_look.dark).accent;
    auto *body = new QWidget(parent);
    body->setObjectName(u"tts-dock-player"_s);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Right to left, the previous part lies to the right: the skip arrows turn round with the row.
    const bool mirrored = m_look.useZaze;
    // Only the arrow is swapped; the tooltip and the action stay those of the previous part.
    auto *previous = new ReaderTtsIconButton(mirrored ? MaterialIcons::skipNext : MaterialIcons::skipPrevious, 22,
        ink(), shown(ReaderTtsTexts::previousPart), m_actions.previous, body);
    previous->setObjectName(u"tts-dock-previous"_s);
    row->addWidget(previous);
    if (content.busy) {
        auto *busy = new BusyRing(accent, 2.5, body);
        busy->setObjectName(u"tts-dock-busy"_s);
        busy->setFixedSize(26, 26);
        auto *holder = new QWidget(body);
        // The box is as large as the play button it stands in for: the ring's 26 plus 7 on both
        // sides is 40, and a glyph of 28 plus 12 is also 40. The widgets beside it therefore keep
        // their places when one replaces the other.
        holder->setFixedSize(40, 40);
        auto *centre = new QHBoxLayout(holder);
        centre->setContentsMargins(7, 7, 7, 7);
        centre->addWidget(busy);
        row->addWidget(holder);
    } else {
        auto *play = new ReaderTtsIconButton(content.playing ? MaterialIcons::pause : MaterialIcons::playArrow, 28,
            accent, shown(content.playing ? ReaderTtsTexts::pause : ReaderTtsTexts::play), m_actions.playPause, body);
        play->setObjectName(u"tts-dock-play"_s);
        row->addWidget(play);
    }
    auto *next = new ReaderTtsIconButton(mirrored ? MaterialIcons::skipPrevious : MaterialIcons::skipNext, 22, ink(),
        shown(ReaderTtsTexts::nextPart), m_actions.next, body);
    next->setObjectName(u"tts-dock-next"_s);
    row->addWidget(next);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new TtsElidedLine(shown(content.title), 1.0, true, ink(), body);
    title->setObjectName(u"tts-dock-title"_s);
    texts->addWidget(title);
    if (content.partLine) {
        QColor soft = ink();
        soft.setAlphaF(0.7f);
        auto *parts = new TtsElidedLine(shown(*content.partLine), 0.85, false, soft, body);
        parts->setObjectName(u"tts-dock-parts"_s);
        texts->addWidget(parts);
    }
    // Only the texts stretch, so they take the width the buttons leave and give way first in a
    // narrow dock.
    row->addLayout(texts, 1);
    // The voice button exists only when the content brings a tooltip for it; otherwise the row
    // closes up.
    if (content.voiceTooltip) {
        auto *voices = new ReaderTtsIconButton(
            MaterialIcons::recordVoiceOver, 22, accent, shown(*content.voiceTooltip), m_actions.voices, body);
        voices->setObjectName(u"tts-dock-voice"_s);
        row->addWidget(voices);
    }
    // The speed is shown as is, in either script.
    auto *speed = new QPushButton(content.speedChip, body);
    speed->setObjectName(u"tts-dock-speed"_s);
    speed->setCursor(Qt::PointingHandCursor);
    speed->setStyleSheet(u"QPushButton { color: %1; background: %2; border: none; border-radius: 12px; "
                         "padding: 3px 9px; font-weight: bold; }"_s.arg(accent.name(),
                             QColor(accent.red(), accent.green(), accent.blue(), 40).name(QColor::HexArgb)));
    const std::function<void()> onSpeed = m_actions.speed;
    connect(speed, &QPushButton::clicked, speed, [onSpeed] {
        if (onSpeed)
            onSpeed();
    });
    row->addWidget(speed);
    // The cross runs the same stop action in all three bodies and does not hide the dock by
    // itself.
    auto *close
        = new ReaderTtsIconButton(MaterialIcons::close, 20, ink(), shown(ReaderTtsTexts::stop), m_actions.stop, body);
    close->setObjectName(u"tts-dock-close"_s);
    row->addWidget(close);
    return body;
}
