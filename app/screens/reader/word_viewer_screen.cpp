#include "app/screens/reader/word_viewer_screen.h"

#include "app/controllers/settings_controller.h"
#include "app/platform/clock.h"
#include "app/platform/qt_audio_player.h"
#include "app/screens/reader/word_viewer_read_aloud.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_scroll_port.h"
#include "app/services/reader/reader_texts.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/reader/reader_reading_area.h"
#include "app/widgets/reader/reader_scroll_list.h"
#include "app/widgets/shell/navigator.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTouchEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

WordViewerState::PageKey pageKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return WordViewerState::PageKey::Left;
    case Qt::Key_Right:
        return WordViewerState::PageKey::Right;
    case Qt::Key_PageDown:
        return WordViewerState::PageKey::PageDown;
    case Qt::Key_PageUp:
        return WordViewerState::PageKey::PageUp;
    case Qt::Key_Space:
        return WordViewerState::PageKey::Space;
    default:
        return WordViewerState::PageKey::Other;
    }
}

bool isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

SettingsController *readerSettings(const QWidget *widget)
{
    return widget ? qobject_cast<SettingsController *>(DisplaySettings::find(widget)) : nullptr;
}

} // namespace

// The reading area's scroll bar as the reading-place logic sees it.
class WordViewerScreen::ScrollPort : public ReaderScrollPort {
public:
    explicit ScrollPort(QScrollArea *area)
        : m_area(area)
    {
    }
    std::optional<ReaderScrollMetrics> metrics() const override
    {
        if (!m_area || !m_area->isVisible())
            return std::nullopt;
        const QScrollBar *bar = m_area->verticalScrollBar();
        return ReaderScrollMetrics {double(bar->value()), double(bar->maximum()), double(m_area->viewport()->height())};
    }
    void jumpTo(double offset) override { m_area->verticalScrollBar()->setValue(int(offset)); }
    void animateTo(double offset, std::chrono::milliseconds duration) override
    {
        auto *animation = new QPropertyAnimation(m_area->verticalScrollBar(), "value", m_area);
        animation->setDuration(int(duration.count()));
        animation->setEndValue(int(offset));
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

private:
    QPointer<QScrollArea> m_area;
};

WordViewerScreen::WordViewerScreen(
    BookModel book, Clock &clock, WordViewerState::Dependencies dependencies, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_state(std::make_unique<WordViewerState>(book, std::move(dependencies)))
    , m_topBar(new QWidget(this))
    , m_pages(new QStackedWidget(this))
    , m_loading(new QLabel(ReaderTexts::loading, m_pages))
    , m_area(nullptr)
    , m_title(new QLabel(m_topBar))
    , m_bookTitle(book.title)
{
    setObjectName(u"wordViewerScreen"_s);
    m_topBar->setObjectName(u"reader-top-bar"_s);
    auto *back = new QPushButton(u"←"_s, m_topBar);
    back->setObjectName(u"reader-back"_s);
    back->setToolTip(ReaderTexts::back);
    back->setAccessibleName(ReaderTexts::back);
    m_title->setObjectName(u"reader-title"_s);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    auto *barLayout = new QHBoxLayout(m_topBar);
    barLayout->addWidget(back);
    barLayout->addWidget(m_title, 1);

    m_loading->setObjectName(u"reader-loading"_s);
    m_loading->setAlignment(Qt::AlignCenter);
    m_area = new ReaderReadingArea(*m_state, {clock, QtAudioPlayer::factory()}, m_pages);
    m_scroll = m_area->scrollList();
    m_scroll->viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // One filter over the program sees the page keys wherever the focus is, and the reading area's pointers.
    qApp->installEventFilter(this);
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_area);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_topBar);
    layout->addWidget(m_pages, 1);

    m_scrollPort = std::make_unique<ScrollPort>(m_scroll);
    m_readAloud = std::make_unique<WordViewerReadAloud>(this, *m_state, m_area, clock);
    m_state->place().setScrollPort(m_scrollPort.get());
    QPointer<WordViewerScreen> self = this;
    m_state->setView({
        [self] {
            if (self)
                self->refresh();
        },
        [self](QString text) {
            if (self)
                self->showBar(text, QColor(0xF4, 0x43, 0x36), std::chrono::seconds(5));
        },
        [self](QString text) {
            if (self)
                self->showBar(text, QColor(0xFF, 0x98, 0x00), std::chrono::seconds(4));
        },
        [self] { return self && Navigator::of(self) != nullptr; },
        [self] {
            if (self)
                Navigator::closePage(self);
        },
        [self] {
            const DisplaySettings *settings = self ? DisplaySettings::find(self) : nullptr;
            return settings && settings->useZaze(); // Zaze reads right to left
        },
        [self] { return self ? double(self->width()) : 0.0; },
        [self] {
            const SettingsController *settings = readerSettings(self);
            return settings ? std::pair {settings->fontSize(), settings->lineHeight()} : std::pair {18.0, 1.6};
        },
    });
    connect(
        back, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_state->handleExitRequest()); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_state->place().onScroll(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { m_state->setInFront(state == Qt::ApplicationActive); });
    refresh();
}

WordViewerScreen::~WordViewerScreen()
{
    qApp->removeEventFilter(this);
    m_readAloud.reset();
    m_state->place().setScrollPort(nullptr);
    m_state->dispose();
}

void WordViewerScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    if (SettingsController *settings = readerSettings(this)) {
        connect(settings, &DisplaySettings::changed, this, [this] { m_state->onSettingsChanged(); });
        GlobalErrorHandler::startGuarded(settings->refreshFromRemotePreferences());
    }
    m_state->start();
}

void WordViewerScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_guarded) {
        if (Navigator *navigator = Navigator::of(this)) {
            m_guarded = true;
            QPointer<WordViewerScreen> self = this;
            navigator->setPopGuard(this, [self] {
                if (!self)
                    return true;
                const bool allowed = !self->m_state->shouldBlockBackPop();
                self->m_state->onPopAttempt(allowed);
                return allowed;
            });
        }
    }
    // After the first frame.
    QPointer<WordViewerScreen> self = this;
    m_startTimer = m_clock.singleShot(std::chrono::milliseconds(0), [self] {
        if (self)
            self->start();
    });
}

bool WordViewerScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Not while a dialog is open over the reader: its keys are its own.
    if (event->type() == QEvent::KeyPress && isVisible() && !Navigator::isPopped(this)
        && !QApplication::activeModalWidget()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier
            && m_state->handleHardwareKey(
                pageKeyOf(key->key()), true, key->isAutoRepeat(), isTextField(QApplication::focusWidget())))
            return true;
        return QWidget::eventFilter(watched, event);
    }
    if (watched != m_scroll->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->source() == Qt::MouseEventNotSynthesized) {
            m_pressAt = mouse->globalPosition();
            m_state->handlePointerDown(kMousePointer, mapFromGlobal(mouse->globalPosition()));
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->source() == Qt::MouseEventNotSynthesized) {
            const bool tap
                = (mouse->globalPosition() - m_pressAt).manhattanLength() < QApplication::startDragDistance();
            m_state->handlePointerUp(kMousePointer, mapFromGlobal(mouse->globalPosition()));
            if (tap)
                m_state->handleContentTap();
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // Touch points are tracked apart, so that two fingers never read as a swipe and three open the media
        // dialog for an editor.
        const QList<QEventPoint> &points = static_cast<QTouchEvent *>(event)->points();
        for (const QEventPoint &point : points) {
            const QPointF at = mapFromGlobal(point.globalPosition());
            if (point.state() == QEventPoint::Pressed) {
                m_state->handlePointerDown(point.id() + 1, at);
            } else if (point.state() == QEventPoint::Released) {
                m_state->handlePointerUp(point.id() + 1, at);
                const double travel = (point.globalPosition() - point.globalPressPosition()).manhattanLength();
                if (points.size() == 1 && travel < QApplication::startDragDistance())
                    m_state->handleContentTap();
            }
        }
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        for (const QEventPoint &point : static_cast<QTouchEvent *>(event)->points())
            m_state->handlePointerCancel(point.id() + 1);
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WordViewerScreen::refresh()
{
    m_topBar->setVisible(m_state->showControls());
    m_pages->setCurrentWidget(m_state->isLoading() ? static_cast<QWidget *>(m_loading) : m_area);
    if (!m_state->isLoading())
        m_area->refresh();
    m_title->setText(ZazeTextTransformer::transform(this, m_bookTitle));
    m_readAloud->refresh();
}

void WordViewerScreen::showBar(const QString &text, QColor colour, std::chrono::seconds duration)
{
    SnackBarHost::of(this)->enqueue({text, SnackBarContent::Icon::ErrorOutline, colour, duration});
}
