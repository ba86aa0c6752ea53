/*
 * Builds one child widget for the model's mode and swaps it for a new one when the mode or the
 * parts fixed at build time change. setModel stores the model and picks between the cheap path,
 * showValues, and rebuild, which makes the new content, records what it was built from in the
 * m_built fields and then calls showValues itself. The slider, time label, audio ring and speed
 * buttons are pointers into the current content, so they are null or empty in modes without them.
 * Taps leave as signals and do not change the model.
 */
#include "app/widgets/courses/lesson_player_card.h"

#include "app/controllers/courses/lesson_player_controller.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/courses/lesson_video_view.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kLessonGreen = 0xFF2F654B;
constexpr char16_t kReplay10 = 0xe059;
constexpr char16_t kForward10 = 0xe056;
constexpr char16_t kMusicNote = 0xe405;

// The audio lesson's panel: a green diagonal gradient under a large faint note.
class LessonAudioPanel : public QWidget {
public:
    // The ring is created after the note, so as the later sibling it is stacked on top of it.
    explicit LessonAudioPanel(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_note(new MaterialIcon(kMusicNote, 56, QColor(255, 255, 255, 77), this))
        , m_ring(new BusyRing(Qt::white, 3, this))
    {
        setFixedHeight(100);
        m_ring->resize(60, 60);
    }
    // Lets showValues show the ring while playing and hide it otherwise; the panel stays its
    // owner.
    QWidget *ring() const { return m_ring; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_note->resize(m_note->sizeHint());
        m_note->move(rect().center() - m_note->rect().center());
        // The panel's centre minus the child's own centre gives the top left corner: in a panel
        // 400 wide and 100 high, (199, 49) minus (29, 29) puts the ring at (170, 20).
        m_ring->move(rect().center() - m_ring->rect().center());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Made anew at each paint, because the end point follows the panel's current width.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(0x43, 0xA0, 0x47));
        gradient.setColorAt(1, QColor::fromRgba(kLessonGreen));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(rect(), 12, 12);
    }

private:
    MaterialIcon *m_note;
    BusyRing *m_ring;
};

// The outline colour of the controls: the lesson green, lightened on a dark page.
QColor outlineColor(const QWidget *widget)
{
    // Light window text is taken as the sign of a dark page. Callers read the colour while
    // building, so it stays fixed in a control until the next rebuild.
    return widget->palette().color(QPalette::WindowText).lightness() > 128 ? QColor(0x8F, 0xD1, 0xA8)
                                                                           : QColor::fromRgba(kLessonGreen);
}

QString speedLabel(double speed)
{
    // Whole speeds go through int, so 2.0 gives "2x"; a fraction would be cut off there, which is
    // why 1.5 has its own case. The label also ends the button's object name.
    return speed == 1.5 ? u"1.5x"_s : QString::number(int(speed)) + u"x"_s;
}

} // namespace

LessonPlayerCard::LessonPlayerCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"lesson-player-card"_s);
    // Child widgets inherit this, so the slider and the button row keep their direction in a
    // right-to-left application too.
    setLayoutDirection(Qt::LeftToRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The default model is in Loading mode, so there is content before the first setModel. The
    // layout must exist by now, since rebuild adds to it.
    rebuild();
}

void LessonPlayerCard::setModel(const LessonPlayerCardModel &model)
{
    m_model = model;
    // Lists what the build functions fix in place: the mode, the video player, the audio panel and
    // the play or pause icon. Players are compared by address only. Error and AccessDenied never
    // count as the same, because their texts and the state of the details button are set only
    // while building.
    const bool same = m_built && m_builtMode == model.mode
        && m_builtVideo == (model.showVideo ? model.video.get() : nullptr) && m_builtAudio == model.hasAudio
        && m_builtPlaying == model.isPlaying && model.mode != LessonPlayerCardModel::Mode::Error
        && model.mode != LessonPlayerCardModel::Mode::AccessDenied;
    if (same)
        showValues();
    else
        rebuild();
}

void LessonPlayerCard::rebuild()
{
    if (m_content) {
        // Deleted later: a tap inside it may be what asked for the new one.
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    // These point into the old content, which is about to be deleted. Cleared here, they are set
    // again only by a build that has such controls, and showValues skips the null ones.
    m_slider = nullptr;
    m_time = nullptr;
    m_audioRing = nullptr;
    m_speedButtons.clear();
    switch (m_model.mode) {
    case LessonPlayerCardModel::Mode::Loading:
        m_content = buildLoading();
        break;
    case LessonPlayerCardModel::Mode::Full:
        m_content = buildFull();
        break;
    case LessonPlayerCardModel::Mode::Minimized:
        m_content = buildMinimized();
        break;
    case LessonPlayerCardModel::Mode::Error:
        m_content = buildError();
        break;
    case LessonPlayerCardModel::Mode::AccessDenied:
        m_content = buildAccessDenied();
        break;
    }
    layout()->addWidget(m_content);
    // Shown now, not on the layout's later turn: the page sizes its panel from this card right after the change.
    m_content->show();
    ScriptTexts::refresh(m_content);
    m_built = true;
    // A snapshot for the next setModel to compare with. Anything new that a build function takes
    // from the model and showValues does not refresh belongs here and in that comparison.
    m_builtMode = m_model.mode;
    m_builtVideo = m_model.showVideo ? m_model.video.get() : nullptr;
    m_builtAudio = m_model.hasAudio;
    m_builtPlaying = m_model.isPlaying;
    // The build functions leave the slider's range, the time text, the checked speed and the
    // ring's visibility unset; this fills them in.
    showValues();
}

void LessonPlayerCard::showValues()
{
    const qint64 durationSeconds = std::chrono::duration_cast<std::chrono::seconds>(m_model.duration).count();
    const qint64 positionSeconds = std::chrono::duration_cast<std::chrono::seconds>(m_model.position).count();
    // While the user holds the handle, the range and value are left alone, so playback updates do
    // not pull it away from the finger.
    if (m_slider && !m_slider->isSliderDown()) {
        // At least 1, so an unknown duration of zero still gives a valid range, 0 to 1. Durations
        // are cut to whole seconds: 75,400 ms becomes 75.
        const int maximum = int(std::max<qint64>(durationSeconds, 1));
        // setMaximum can lower the old value by itself; with signals blocked, neither that nor
        // setValue reaches the valueChanged handler.
        QSignalBlocker quiet(m_slider);
        m_slider->setMaximum(maximum);
        // A position before the start or past the end is held at the nearest end of the slider.
        m_slider->setValue(int(std::clamp<qint64>(positionSeconds, 0, maximum)));
    }
    if (m_time) {
        m_time->setText(LessonPlayerController::formatDuration(m_model.position) + u" / "_s
            + LessonPlayerController::formatDuration(m_model.duration));
    }
    for (int i = 0; i < m_speedButtons.size(); ++i) {
        // Exact comparison works because 1.0, 1.5 and 2.0 have exact binary forms. The buttons
        // were added in the order of kSpeeds, so the index fits both; a speed outside the list
        // leaves them all unchecked.
        const bool chosen = m_model.speed == kSpeeds[i];
        m_speedButtons[i]->setChecked(chosen);
    }
    if (m_audioRing)
        m_audioRing->setVisible(m_model.isPlaying);
}

QWidget *LessonPlayerCard::iconButton(
    char16_t icon, const QString &name, int size, bool filled, std::function<void()> onTap)
{
    auto *button = new Pressable(std::move(onTap));
    button->setObjectName(name);
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    if (filled) {
        button->setAttribute(Qt::WA_StyledBackground);
        // The selector uses the object name, so the fill does not spread to the glyph inside. Half
        // the size as radius makes a circle: 48 gives 24px.
        button->setStyleSheet(u"#%1 { background: #2F654B; border-radius: %2px; }"_s.arg(name).arg(size / 2));
    }
    auto *glyph = new MaterialIcon(icon, size * 0.6, filled ? QColor(Qt::white) : outlineColor(this));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(glyph, 0, Qt::AlignCenter);
    return button;
}

QWidget *LessonPlayerCard::buildLoading()
{
    auto *box = new QWidget;
    box->setObjectName(u"lesson-player-loading"_s);
    box->setMinimumHeight(200);
    auto *layout = new QVBoxLayout(box);
    auto *ring = new BusyRing(QColor::fromRgba(kLessonGreen), 3);
    ring->setFixedSize(40, 40);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    return box;
}

QWidget *LessonPlayerCard::buildFull()
{
    auto *box = new QWidget;
    box->setObjectName(u"lesson-player-full"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel;
    title->setObjectName(u"lesson-player-title"_s);
    title->setTextFormat(Qt::PlainText); // the server's title, never markup
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    title->setFont(bold);
    ScriptTexts::setText(title, m_model.title);
    // With the width hint ignored, a long title is cut to the space left beside the close button
    // instead of widening the card.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(
        iconButton(MaterialIcons::close, u"lesson-player-minimize"_s, 28, false, [this] { emit minimizeRequested(); }));
    layout->addLayout(titleRow);

    if (m_model.showVideo) {
        // The view takes its player and ratio only here, in the constructor, so another player
        // needs a rebuild. With neither video nor audio, the slider and the controls follow the
        // title directly.
        layout->addWidget(new LessonVideoView(m_model.video, m_model.aspectRatio));
    } else if (m_model.hasAudio) {
        auto *panel = new LessonAudioPanel;
        panel->setObjectName(u"lesson-audio-panel"_s);
        m_audioRing = panel->ring();
        layout->addWidget(panel);
    }

    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(u"lesson-player-slider"_s);
    m_slider->setMinimum(0);
    // Only moves made while the handle is held count as seeks. The value is in seconds and the
    // signal carries milliseconds, so 75 arrives as 75,000.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_slider && m_slider->isSliderDown())
            emit seekRequested(std::chrono::seconds(value));
    });
    layout->addWidget(m_slider);

    auto *controls = new QWidget;
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_time = new QLabel;
    m_time->setObjectName(u"lesson-player-time"_s);
    row->addWidget(m_time);
    row->addWidget(iconButton(kReplay10, u"lesson-player-back15"_s, 36, false, [this] { emit backRequested(); }));
    // The icon is chosen once, at build time; that is why a change of isPlaying makes setModel
    // rebuild.
    row->addWidget(iconButton(m_model.isPlaying ? MaterialIcons::pause : MaterialIcons::playArrow,
        u"lesson-player-toggle"_s, 48, true, [this] { emit playToggled(); }));
    row->addWidget(
        iconButton(kForward10, u"lesson-player-forward15"_s, 36, false, [this] { emit forwardRequested(); }));
    for (double speed : kSpeeds) {
        auto *button = new QPushButton(speedLabel(speed));
        button->setObjectName(u"lesson-speed-"_s + speedLabel(speed));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        const QString outline = outlineColor(this).name();
        button->setStyleSheet(
            u"QPushButton { border: 1px solid %1; border-radius: 12px; padding: 3px 10px; "
            u"color: %1; background: transparent; }"
            u"QPushButton:checked { background: #2F654B; color: white; border-color: #2F654B; }"_s.arg(outline));
        // A click flips the button's own check at once; the next showValues sets all of them again
        // from the model's speed.
        connect(button, &QPushButton::clicked, this, [this, speed] { emit speedChosen(speed); });
        m_speedButtons << button;
        row->addWidget(button);
    }
    row->addStretch();
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setWidgetResizable(true);
    // The row sits in a scroll area so that a narrow page scrolls it sideways instead of being
    // forced wider. It is handed over with its layout filled, as the area sizes the widget by that
    // layout.
    scroller->setWidget(controls);
    scroller->setFixedHeight(controls->sizeHint().height() + 4);
    scroller->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    layout->addWidget(scroller);
    return box;
}

QWidget *LessonPlayerCard::buildMinimized()
{
    auto *box = new QWidget;
    box->setObjectName(u"lesson-player-minimized"_s);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(8, 6, 8, 6);
    // The only control here; with no slider, time or speeds built, showValues has nothing to
    // update in this mode.
    layout->addWidget(iconButton(m_model.isPlaying ? MaterialIcons::pause : MaterialIcons::playArrow,
                          u"lesson-player-mini-toggle"_s, 44, true, [this] { emit playToggled(); }),
        0, Qt::AlignCenter);
    return box;
}

QWidget *LessonPlayerCard::buildError()
{
    auto *box = new QWidget;
    box->setObjectName(u"lesson-error-card"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#lesson-error-card { border: 1px solid rgba(128, 128, 128, 90); border-radius: 14px; }"_s);
    box->setMinimumHeight(220);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addStretch();
    layout->addWidget(new MaterialIcon(MaterialIcons::errorOutline, 44, QColor(0xE5, 0x73, 0x73)), 0, Qt::AlignHCenter);
    // An empty message falls back to the stock text, so the card is not left blank.
    QLabel *message = ScriptTexts::label(
        nullptr, m_model.errorMessage.isEmpty() ? LessonPlayerTexts::emptyErrorCard : m_model.errorMessage);
    message->setObjectName(u"lesson-error-message"_s);
    message->setAlignment(Qt::AlignCenter);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(message);
    // A long message scrolls within this height, which keeps the buttons below it from being
    // pushed far down.
    scroll->setMaximumHeight(160);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    layout->addWidget(scroll);
    auto *buttons = new QHBoxLayout;
    auto *retry = new QPushButton;
    retry->setObjectName(u"lesson-error-retry"_s);
    ScriptTexts::setText(retry, LessonPlayerTexts::retry);
    retry->setStyleSheet(u"QPushButton { background: #2F8F4E; color: white; border-radius: 10px; padding: 8px; }"_s);
    connect(retry, &QPushButton::clicked, this, &LessonPlayerCard::retryRequested);
    auto *details = new QPushButton;
    details->setObjectName(u"lesson-error-details"_s);
    ScriptTexts::setText(details, LessonPlayerTexts::details);
    details->setEnabled(m_model.detailsEnabled);
    // Both %1 marks take the same colour, as arg replaces each occurrence of the lowest-numbered
    // mark.
    details->setStyleSheet(
        u"QPushButton { border: 1px solid %1; border-radius: 10px; padding: 8px; background: transparent; color: %1; }"
        u"QPushButton:disabled { border-color: rgba(128, 128, 128, 120); color: rgba(128, 128, 128, 160); }"_s.arg(
            outlineColor(this).name()));
    connect(details, &QPushButton::clicked, this, &LessonPlayerCard::detailsRequested);
    buttons->addWidget(retry, 1);
    buttons->addWidget(details, 1);
    layout->addLayout(buttons);
    layout->addStretch();
    return box;
}

QWidget *LessonPlayerCard::buildAccessDenied()
{
    auto *box = new QWidget;
    box->setObjectName(u"lesson-access-denied"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->addWidget(new MaterialIcon(MaterialIcons::school, 44, QColor::fromRgba(kLessonGreen)), 0, Qt::AlignHCenter);
    // Fixed at build time, like the error text; this mode offers no buttons and so sends no
    // signals.
    QLabel *message = ScriptTexts::label(nullptr, m_model.accessDeniedMessage);
    message->setObjectName(u"lesson-access-message"_s);
    message->setAlignment(Qt::AlignCenter);
    layout->addWidget(message);
    return box;
}
