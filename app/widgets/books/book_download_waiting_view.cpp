/*
 * Builds a download page from plain inputs and keeps it moving with two independent timers.
 * setInputs is the one entry for new data: it fills the texts, shows or hides the parts, starts a
 * glide to the new progress, then refreshes colours and card size. The motion timer turns m_cycle
 * for the hero, the bar and the backdrop glows, while the glide timer moves m_shown towards
 * m_glideTo. Both pass through refreshLook, which hands the current values to the child widgets.
 */
#include "app/widgets/books/book_download_waiting_view.h"

#include "app/controllers/books/book_download_texts.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/books/download_detail_chip.h"
#include "app/widgets/books/download_hero.h"
#include "app/widgets/books/download_progress_bar.h"
#include "app/widgets/books/waiting_backdrop_painter.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QLabel *centredLabel(const QString &name, int pixelSize, bool bold, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // Wrapping makes the label's height depend on its width, which is why fitCard has to measure
    // the content at the card's real width.
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QPushButton *actionButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    ScriptTexts::setText(button, text);
    return button;
}

} // namespace

BookDownloadWaitingView::BookDownloadWaitingView(Clock &clock, QWidget *parent)
    : DiscoveryBackdrop(nullptr, parent)
    , m_clock(clock)
{
    setObjectName(u"bookDownloadWaitingView"_s);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"bookDownloadScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAutoFillBackground(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(20, 24, 20, 24);
    // This stretch and the one after the card share the spare height, which centres the card
    // vertically.
    pageLayout->addStretch();

    auto *content = new QWidget;
    content->setMaximumWidth(440);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    m_hero = new DownloadHero(content);
    column->addWidget(m_hero, 0, Qt::AlignHCenter);
    m_title = centredLabel(u"bookDownloadTitle"_s, 22, true, content);
    m_status = centredLabel(u"bookDownloadStatus"_s, 14, false, content);
    column->addWidget(m_title);
    column->addWidget(m_status);
    m_bar = new DownloadProgressBar(content);
    column->addWidget(m_bar);
    m_percent = centredLabel(u"bookDownloadPercent"_s, 15, true, content);
    column->addWidget(m_percent);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch();
    m_speed = new DownloadDetailChip(MaterialIcons::speed, BookDownloadTexts::speed, content);
    m_speed->setObjectName(u"bookDownloadSpeed"_s);
    m_bytes = new DownloadDetailChip(MaterialIcons::fileDownload, BookDownloadTexts::received, content);
    m_bytes->setObjectName(u"bookDownloadBytes"_s);
    chips->addWidget(m_speed);
    chips->addWidget(m_bytes);
    chips->addStretch();
    column->addLayout(chips);

    m_errorBox = new QWidget(content);
    m_errorBox->setObjectName(u"bookDownloadErrorBox"_s);
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(0, 6, 0, 0);
    m_error = centredLabel(u"bookDownloadError"_s, 14, false, m_errorBox);
    // Announced as it appears.
    m_error->setAccessibleDescription(u"live"_s);
    errorColumn->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = actionButton(u"bookDownloadBack"_s, BookDownloadTexts::back, m_errorBox);
    m_login = actionButton(u"bookDownloadLogin"_s, BookDownloadTexts::signInAgain, m_errorBox);
    m_retry = actionButton(u"bookDownloadRetry"_s, BookDownloadTexts::retry, m_errorBox);
    for (QPushButton *button : {m_back, m_login, m_retry})
        buttons->addWidget(button);
    buttons->addStretch();
    errorColumn->addLayout(buttons);
    column->addWidget(m_errorBox);
    // The three handlers look up the callback at the moment of the click, so setInputs can replace
    // callbacks without reconnecting anything. An empty callback makes the click do nothing.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_inputs.onClose)
            m_inputs.onClose();
    });
    connect(m_login, &QPushButton::clicked, this, [this] {
        if (m_inputs.onLogin)
            m_inputs.onLogin();
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_inputs.onRetry)
            m_inputs.onRetry();
    });

    auto *card = new DiscoveryGlass(content, {.radius = 36, .blur = true});
    card->setObjectName(u"bookDownloadCard"_s);
    card->setMaximumWidth(440);
    pageLayout->addWidget(card, 0, Qt::AlignHCenter);
    pageLayout->addStretch();
    scroll->setWidget(page);
    // The scroll area fills what it holds; the glows must show through.
    page->setAutoFillBackground(false);
    // Both pointers must be set before setInputs below, because it ends in fitCard, which uses
    // them.
    m_card = card;
    m_content = content;
    setChild(scroll);
    // Empty inputs bring all parts into a consistent first state: no error box, no bytes chip and
    // no sign-in button.
    setInputs({});
}

BookDownloadWaitingView::~BookDownloadWaitingView() = default;

// Rounds to the nearest percent, unlike BookDownloadAnimation::percentText, which drops the
// fraction: 0.999 reads "100%" here and "99%" there.
QString BookDownloadWaitingView::percentText(double progress, bool indeterminate)
{
    if (indeterminate)
        return BookDownloadTexts::starting;
    // Halves away from zero, as std::round does.
    return QString::number(qint64(std::round(std::clamp(progress, 0.0, 1.0) * 100))) + u'%';
}

QColor BookDownloadWaitingView::accent() const
{
    // The error colours replace the accent everywhere refreshLook uses it: the ring, the bar, the
    // percentage and the error text.
    const DiscoveryColors colors = DiscoveryColors::of(this);
    if (m_inputs.errorText)
        return colors.dark() ? QColor(0xF2, 0xB8, 0xB5) : QColor(0xB3, 0x26, 0x1E);
    return colors.accent();
}

void BookDownloadWaitingView::setInputs(BookDownloadWaitingInputs inputs)
{
    // The glide and the accessible value use this clamped copy; m_inputs keeps the progress as it
    // was given.
    const double target = std::clamp(inputs.progress, 0.0, 1.0);
    m_inputs = std::move(inputs);
    ScriptTexts::setText(m_title, m_inputs.title);
    ScriptTexts::setText(m_status, m_inputs.status);
    ScriptTexts::setText(m_percent, percentText(m_inputs.progress, m_inputs.isIndeterminate));
    // The accessible value and the percentage text take the new progress at once, while the bar
    // and the hero glide towards it. An indeterminate download reports no value.
    m_bar->setAccessibleValue(
        m_inputs.isIndeterminate ? std::nullopt : std::optional<int>(int(std::round(target * 100))));
    // A failed download has no speed to tell.
    m_speed->setVisible(!m_inputs.errorText);
    m_speed->setValue(m_inputs.speedText);
    m_bytes->setVisible(m_inputs.bytesText.has_value());
    if (m_inputs.bytesText)
        m_bytes->setValue(*m_inputs.bytesText);
    m_errorBox->setVisible(m_inputs.errorText.has_value());
    if (m_inputs.errorText)
        ScriptTexts::setText(m_error, *m_inputs.errorText);
    // The button follows its callback, not the error text, but it sits inside the error box and so
    // appears only together with an error.
    m_login->setVisible(bool(m_inputs.onLogin));

    // The bar and the hero glide to a new progress; under reduced motion they jump.
    if (target != m_glideTo || (!m_glide.isActive() && target != m_shown)) {
        // Inputs that repeat the current target do not get here while a glide runs, so frequent
        // updates of speed or bytes do not restart it. The second half of the condition covers a
        // shown value that is off the target with no glide running.
        m_glideTo = target;
        if (ReduceMotion::isEnabled()) {
            m_glide = {};
            m_shown = target;
        } else {
            // Starting from the shown value avoids a jump when a glide is interrupted: at 0.3 on
            // the way to 0.5, a new target of 0.8 glides from 0.3 to 0.8 over a full 450 ms.
            m_glideFrom = m_shown;
            m_glideStartMicros = m_clock.steadyMicros();
            m_glide = m_clock.periodic(kFrame, [this] { tickGlide(); });
        }
    }
    // The order matters: updateMotion may set m_cycle back to 0, which refreshLook then passes on,
    // and fitCard measures the texts and visibility set above.
    updateMotion();
    refreshLook();
    fitCard();
}

void BookDownloadWaitingView::updateMotion()
{
    const bool allowed = !ReduceMotion::isEnabled() && !m_inputs.errorText;
    if (allowed) {
        // A running motion is left alone, so new inputs do not throw the cycle back to its
        // beginning.
        if (!m_motion.isActive()) {
            m_motionStartMicros = m_clock.steadyMicros();
            m_motion = m_clock.periodic(kFrame, [this] { tickMotion(); });
        }
        return;
    }
    m_motion = {};
    m_cycle = 0;
}

void BookDownloadWaitingView::tickMotion()
{
    const qint64 cycle = std::chrono::duration_cast<std::chrono::microseconds>(kMotionCycle).count();
    // The cycle runs from 0 up to just below 1 and starts over: 7.5 s after the start it is 1.5 /
    // 6 = 0.25.
    m_cycle = double((m_clock.steadyMicros() - m_motionStartMicros) % cycle) / double(cycle);
    refreshLook();
    // refreshLook reaches only the child widgets; the glows are painted by this widget itself and
    // need their own repaint.
    update();
}

void BookDownloadWaitingView::tickGlide()
{
    const qint64 total = std::chrono::duration_cast<std::chrono::microseconds>(kProgressGlide).count();
    const double t = std::min(1.0, double(m_clock.steadyMicros() - m_glideStartMicros) / double(total));
    // The curve is fast first and slow at the end. Halfway in time it has covered 1 - 0.5³ = 0.875
    // of the way, so a glide from 0.2 to 0.6 shows 0.55 after 225 ms.
    m_shown = m_glideFrom + (m_glideTo - m_glideFrom) * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    if (t >= 1) {
        // Set exactly, because setInputs compares m_shown with the target and a rounding remainder
        // would start another glide.
        m_shown = m_glideTo;
        // Stopped on the next turn, not inside its own tick.
        QMetaObject::invokeMethod(
            this, [this] { m_glide = {}; }, Qt::QueuedConnection);
    }
    refreshLook();
}

void BookDownloadWaitingView::refreshLook()
{
    const QColor colour = accent();
    const bool error = m_inputs.errorText.has_value();
    m_hero->setRing({.cycle = m_cycle,
        .progress = m_shown,
        .color = colour,
        .indeterminate = m_inputs.isIndeterminate,
        .error = error});
    // Under reduced motion an indeterminate bar is drawn as an ordinary one at the shown progress.
    m_bar->setState(m_shown, m_inputs.isIndeterminate && !ReduceMotion::isEnabled(), m_cycle, colour);
    const DiscoveryColors colors = DiscoveryColors::of(this);
    // One palette serves all four labels: its text colour is rewritten before each setPalette, so
    // each pair of lines must stay together.
    QPalette palette = m_percent->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_percent->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.text());
    m_title->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText());
    m_status->setPalette(palette);
    palette.setColor(QPalette::WindowText, colour);
    m_error->setPalette(palette);
}

void BookDownloadWaitingView::resizeEvent(QResizeEvent *event)
{
    DiscoveryBackdrop::resizeEvent(event);
    fitCard();
}

void BookDownloadWaitingView::fitCard()
{
    // As wide as the window allows, at most 440, and exactly as high as its content at that width: wrapped texts
    // would otherwise ask for the height they take at their narrowest and scroll a card that fits.
    const int cardWidth = std::min(440, std::max(0, width() - 40));
    // The 40 taken off are the page's side margins of 20 each: a view 400 wide gives a card of
    // 360, one 600 wide gives 440, and one under 40 gives 0.
    m_card->setFixedWidth(cardWidth);
    QLayout *layout = m_content->layout();
    // Brings the layout up to date with changed texts and hidden parts before its height is asked
    // for.
    layout->activate();
    m_card->setFixedHeight(
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth) : layout->totalSizeHint().height());
}

void BookDownloadWaitingView::paintEvent(QPaintEvent *event)
{
    // The base paints first, the glows go over it, and the child widgets with the card are painted
    // after both.
    DiscoveryBackdrop::paintEvent(event);
    QPainter painter(this);
    WaitingBackdropPainter {m_cycle, DiscoveryColors::isDark(this)}.paint(painter, size());
}
