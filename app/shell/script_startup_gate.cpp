/*
 * Holds back the program's child widget until the display settings have loaded, showing a start
 * screen meanwhile. The gate searches for the settings when it is made and again when its parent
 * changes or it is polished, and it listens to the ones it finds. Each search and each change runs
 * rebuild(), which sets the layout direction and, once the settings are loaded, swaps the start
 * screen for the child a single time.
 */
#include "app/shell/script_startup_gate.h"

#include "app/theme/display_settings.h"
#include "app/utils/async/clock.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// An indeterminate circular progress indicator; it turns only while it is shown.
class StartSpinner : public QWidget {
public:
    StartSpinner(Clock &clock, QWidget *parent)
        : QWidget(parent)
        , m_clock(clock)
    {
        setFixedSize(36, 36);
    }

protected:
    void showEvent(QShowEvent *) override
    {
        // Steps of 6 degrees make a full turn in 60 ticks, 60 * 16 ms = 960 ms.
        m_timer = m_clock.periodic(16ms, [this]() {
            m_angle = (m_angle + 6) % 360;
            update();
        });
    }
    void hideEvent(QHideEvent *) override { m_timer.cancel(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(0xFF2F654B), 4, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // The 4 wide stroke reaches 2 beyond its path, so an inset of 3 keeps it inside the 36 by
        // 36 widget.
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negative start
        // turns the arc clockwise: at 90 it is -1440. The span of 270 degrees leaves a quarter of
        // the circle open.
        painter.drawArc(box, -m_angle * 16, 270 * 16);
    }

private:
    Clock &m_clock;
    ClockTimer m_timer;
    int m_angle = 0;
};

// The full-window page shown until the settings have loaded: the product name over a spinner on a soft
// diagonal gradient.
class StartScreen : public QWidget {
public:
    StartScreen(Clock &clock, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(u"scriptStartupScreen"_s);
        auto *layout = new QVBoxLayout(this);
        layout->addStretch(1);
        auto *name = new ZazeText(u"Zelmora"_s, TextStyle {.fontSize = 32});
        name->setTextAlign(TextAlign::Center);
        layout->addWidget(name, 0, Qt::AlignHCenter);
        layout->addSpacing(24);
        layout->addWidget(new StartSpinner(clock, this), 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor::fromRgba(0xFFE3EFE5));
        gradient.setColorAt(1, QColor::fromRgba(0xFFF2EFF6));
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

ScriptStartupGate::ScriptStartupGate(Clock &clock, ChildBuilder buildChild, QWidget *parent)
    : QWidget(parent)
    , m_buildChild(std::move(buildChild))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_startScreen = new StartScreen(clock);
    layout->addWidget(m_startScreen);
    attach();
}

bool ScriptStartupGate::event(QEvent *event)
{
    // The settings are found on an ancestor, which the gate may get only after it was made.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        attach();
    return QWidget::event(event);
}

void ScriptStartupGate::attach()
{
    DisplaySettings *found = DisplaySettings::find(this);
    // Reconnects only when the settings differ; otherwise each repeated event would add a
    // connection and rebuild() would run several times per change.
    if (found != m_settings) {
        disconnect(m_connection);
        m_settings = found;
        if (found != nullptr)
            m_connection = connect(found, &DisplaySettings::changed, this, &ScriptStartupGate::rebuild);
    }
    rebuild();
}

void ScriptStartupGate::rebuild()
{
    const bool zaze = m_settings != nullptr && m_settings->useZaze();
    setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    // The direction above follows every change, but the child is built once. While the settings
    // are still loading, their next change signal brings another try.
    if (m_child != nullptr || m_settings == nullptr || !m_settings->isLoaded())
        return;
    // Without a builder, an empty widget fills the place, so m_child is set and the swap is not
    // repeated.
    m_child = m_buildChild ? m_buildChild() : new QWidget;
    layout()->addWidget(m_child);
    delete std::exchange(m_startScreen, nullptr);
}
