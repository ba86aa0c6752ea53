/*
 * Covers a window with a dimming child widget that centres the settings panel in a scroll area.
 * The constructor watches the window through an event filter, so that place can follow its size.
 * Outside presses, Escape and the panel's closeRequested end in dismiss, which emits closed once
 * and closes the widget. Keys stay inside too: Escape is claimed before shortcuts, and Tab walks
 * only the dialog and its own controls.
 */
#include "app/widgets/settings/settings_dialog.h"

#include "app/controllers/settings_controller.h"
#include "app/widgets/settings/settings_style.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

// Room kept between the panel and the window's edges.
constexpr int kInsetHorizontal = 40;
constexpr int kInsetVertical = 24;
// The dimming of the window behind the dialog.
const QColor kBarrier(0, 0, 0, 138);

} // namespace

SettingsDialog *SettingsDialog::show(QWidget *parent, SettingsController &controller, bool isPageTurnMode,
    SettingsPanel::OnPageTurnModeChanged onPageTurnModeChanged)
{
    auto *dialog = new SettingsDialog(parent->window(), controller, isPageTurnMode, std::move(onPageTurnModeChanged));
    // The static show hides the inherited one, hence the qualified call; a child added to a
    // visible window stays hidden until shown.
    dialog->QWidget::show();
    dialog->raise();
    dialog->setFocus(Qt::PopupFocusReason);
    return dialog;
}

SettingsDialog::SettingsDialog(QWidget *window, SettingsController &controller, bool isPageTurnMode,
    SettingsPanel::OnPageTurnModeChanged onPageTurnModeChanged)
    : QWidget(window)
    , m_scroll(new QScrollArea(this))
    , m_panel(new SettingsPanel(controller, isPageTurnMode, std::move(onPageTurnModeChanged)))
{
    setObjectName(u"settings-dialog"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    // The layer lies on the window itself, above the script gate that gives the pages their direction.
    const auto followScript
        = [this, &controller] { setLayoutDirection(controller.useZaze() ? Qt::RightToLeft : Qt::LeftToRight); };
    followScript();
    // With this as the context, the connection ends with either object, so the lambda does not run
    // on a dead one.
    connect(&controller, &DisplaySettings::changed, this, followScript);
    m_scroll->setObjectName(u"settings-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_panel);
    connect(m_panel, &SettingsPanel::closeRequested, this, &SettingsDialog::dismiss);
    window->installEventFilter(this);
    place();
}

QRect SettingsDialog::panelGeometry() const
{
    return m_scroll->geometry();
}

void SettingsDialog::place()
{
    const QWidget *window = parentWidget();
    setGeometry(window->rect());
    const int width = std::min(SettingsStyle::kPanelMaxWidth, std::max(0, this->width() - 2 * kInsetHorizontal));
    // Width comes first, because the wrapping colour rows make the height depend on it.
    const int wanted = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
    // The wanted height is cut to the window less both insets: in a window 600 high, a panel
    // wanting 700 gets 552 at y 24 and scrolls. The inner max keeps a tiny window from giving a
    // negative size.
    const int height = std::min(wanted, std::max(0, this->height() - 2 * kInsetVertical));
    m_scroll->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void SettingsDialog::dismiss()
{
    // Deletion is deferred after close, so another press or key may still arrive; the flag keeps
    // closed from being emitted twice.
    if (m_dismissed)
        return;
    m_dismissed = true;
    parentWidget()->removeEventFilter(this);
    emit closed();
    close();
}

void SettingsDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBarrier);
}

void SettingsDialog::mousePressEvent(QMouseEvent *event)
{
    // Presses inside the panel that no control took end here too; only those outside it close.
    if (!m_scroll->geometry().contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void SettingsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SettingsDialog::event(QEvent *event)
{
    // Escape belongs to the dialog while it is open, before any shortcut of the window under it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Qt send Escape on as an ordinary key press, which
        // keyPressEvent turns into dismiss.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool SettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A parent's resize is not sent to its children, so the filter watches for it. The base class
    // returns false, and the window still handles the event itself.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

bool SettingsDialog::focusNextPrevChild(bool next)
{
    // Tab stays inside the dialog: the window under it is out of reach while it is open.
    QWidget *current = QApplication::focusWidget();
    QWidget *candidate = current != nullptr ? current : this;
    // The walk ends on coming back to the start; the bound ends it when nothing had focus at
    // first. The result is true even with no candidate, so Qt does not look for one outside.
    for (int guard = 0; guard < 1000; ++guard) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == nullptr || candidate == current)
            break;
        if ((candidate == this || isAncestorOf(candidate)) && candidate->isVisible() && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus) != 0) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}
