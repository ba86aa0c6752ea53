/*
 * Builds the reminder card and sends its changes to the service one at a time. A press on a
 * control starts a coroutine under the global error handler; change() raises the busy flag, awaits
 * the action and lowers the flag again, redrawing through showState() both times. The service's
 * changed signal leads to the same redraw, so the controls follow the service and not the last
 * press. These coroutines may outlive the panel, so they check a QPointer after a wait before they
 * touch its members.
 */
#include "app/widgets/progress/reading_reminder_panel.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/services/progress/reading_reminder_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/kit/time_picker_dialog.h"
#include "app/widgets/settings/settings_switch.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

constexpr QRgb kReminderGreen = 0xFF2F654B;

QLabel *reminderLabel(QWidget *parent, const char *name, qreal scale, bool bold)
{
    QLabel *label = ScriptTexts::label(parent, QString(), scale, bold);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton *reminderTextButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    ScriptTexts::setText(button, text);
    return button;
}

// The picker in use until setTimePicker() replaces it: the kit's dialog with the reminder's own
// texts.
QCoro::Task<std::optional<QTime>> kitTimePicker(QWidget *context, QTime initial)
{
    QCoro::Task<std::optional<QTime>> picking = showTimePickerDialog(context,
        {ReadingReminderTexts::pickerTitle, ReadingReminderTexts::pickerCancel, ReadingReminderTexts::pickerConfirm},
        initial);
    const std::optional<QTime> picked = co_await std::move(picking);
    co_return picked;
}

} // namespace

ReadingReminderPanel::ReadingReminderPanel(ReadingReminderService &service, UserModel user, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_user(std::move(user))
    , m_picker(kitTimePicker)
{
    setObjectName(QStringLiteral("reading-reminder-panel"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(12);
    switchRow->addWidget(
        new MaterialIcon(MaterialIcons::menuBook, 28, QColor(kReminderGreen), content), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = reminderLabel(content, "reminder-title", 1.05, true);
    ScriptTexts::setText(title, ReadingReminderTexts::panelTitle);
    m_subtitle = reminderLabel(content, "reminder-subtitle", 0.95, false);
    // At most two lines.
    m_subtitle->setMaximumHeight(m_subtitle->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(title);
    texts->addWidget(m_subtitle);
    switchRow->addLayout(texts, 1);
    m_switch = new SettingsSwitch(content);
    m_switch->setObjectName(QStringLiteral("reminder-switch"));
    m_switch->setCheckable(true);
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(switchRow);

    auto *timeRow = new QWidget(content);
    auto *row = new FlowLayout(4, timeRow);
    row->setContentsMargins(0, 0, 0, 0);
    m_time = reminderLabel(timeRow, "reminder-time", 0.9, false);
    m_time->setWordWrap(false);
    m_changeTime = reminderTextButton(timeRow, "reminder-change-time", ReadingReminderTexts::changeTime);
    m_automatic = reminderTextButton(timeRow, "reminder-automatic", ReadingReminderTexts::automatic);
    m_time->setAlignment(Qt::AlignVCenter);
    row->addWidget(m_time);
    row->addWidget(m_changeTime);
    row->addWidget(m_automatic);
    column->addWidget(timeRow);

    m_note = reminderLabel(content, "reminder-note", 0.85, false);
    ScriptTexts::setText(m_note, ReadingReminderTexts::note);
    column->addWidget(m_note);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppPanel(content));

    // Connected to clicked and not to toggled: showState() calls setChecked(), which emits toggled
    // but not clicked, so a redraw is not taken for the user's press and sent back to the service.
    connect(m_switch, &QAbstractButton::clicked, this, &ReadingReminderPanel::switchToggled);
    connect(m_changeTime, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(pickTime()); });
    connect(m_automatic, &QPushButton::clicked, this, [this] {
        if (m_busy)
            return;
        ReadingReminderService &service = m_service;
        // The action captures the service and not the panel, so nothing in it depends on the panel
        // still being there.
        GlobalErrorHandler::startGuarded(change([&service] { return service.updatePreferences({.automatic = true}); }));
    });
    connect(&m_service, &ReadingReminderService::changed, this, &ReadingReminderPanel::showState);
    applyColors();
    showState();
    // The binding happens on a later turn; until then the card shows what the service holds
    // already.
    scheduleBind();
}

// Runs at construction and again after a change of parent, because dark mode is looked up through
// this widget. It needs the labels and both buttons to exist.
void ReadingReminderPanel::applyColors()
{
    const bool dark = DiscoveryColors::isDark(this);
    const QColor muted = DiscoveryColors(dark).secondaryText();
    for (QLabel *label : {m_subtitle, m_time, m_note}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, muted);
        label->setPalette(palette);
    }
    // Compact text buttons in the card's accent, so that the time row stays one line where it fits.
    const QColor accent = dark ? QColor(0xFF9CCFB0) : QColor(kReminderGreen);
    const QString style = QStringLiteral(
        "QPushButton { border: none; padding: 4px 8px; min-height: 0px; font-weight: 600; font-size: 13px; color: %1; }"
        "QPushButton:disabled { color: %2; }")
                              .arg(accent.name(), muted.name());
    m_changeTime->setStyleSheet(style);
    m_automatic->setStyleSheet(style);
    // The row's items share one height, so that the time lines up with the buttons' texts.
    m_time->setMinimumHeight(m_changeTime->sizeHint().height());
}

bool ReadingReminderPanel::event(QEvent *event)
{
    // Built before it had a place under the display settings: its texts take their script once it has one.
    if (event->type() == QEvent::ParentChange) {
        ScriptTexts::refresh(this);
        applyColors();
    }
    return QWidget::event(event);
}

// A user equal to the present one is ignored. When the id differs, a time picker still open for
// the earlier user has its result dropped in pickTime().
void ReadingReminderPanel::setUser(UserModel user)
{
    if (user == m_user)
        return;
    m_user = std::move(user);
    scheduleBind();
}

void ReadingReminderPanel::scheduleBind()
{
    // After the current turn, and only while the panel is still there (a queued call to a deleted object is
    // dropped). A service already bound to this very user keeps its binding, so that rebuilding the profile does
    // not hand the same reminders to the desktop again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // m_user is read when the queued call runs, not when it is queued: after two setUser()
            // calls in one turn, both calls see the later user.
            if (m_service.boundUser() != std::optional<UserModel>(m_user))
                m_service.bindUser(m_user);
        },
        Qt::QueuedConnection);
}

// Takes minutes since midnight: 450 gives 450 / 60 = 7 and 450 % 60 = 30, so "07:30". Values are
// not wrapped, and 1440 would read "24:00".
QString ReadingReminderPanel::formatMinute(int minute)
{
    return QString::asprintf("%02d:%02d", minute / 60, minute % 60);
}

// Redraws the card from the service and the busy flag alone, so it can be called at any time and
// as often as needed.
void ReadingReminderPanel::showState()
{
    const std::optional<QString> &next = m_service.nextBookTitle();
    ScriptTexts::setText(
        m_subtitle, next ? ReadingReminderTexts::continuePrefix + *next : ReadingReminderTexts::noBook);
    const bool manual = m_service.preferences().manualMinute.has_value();
    ScriptTexts::setText(m_time,
        (manual ? ReadingReminderTexts::chosenTime : ReadingReminderTexts::automatic) + ReadingReminderTexts::separator
            + formatMinute(m_service.minute()));
    // Shown as on only when the reminders are enabled and notifications are allowed; an enabled
    // preference without the permission reads as off.
    m_switch->setChecked(m_service.preferences().enabled && m_service.notificationsAllowed());
    m_switch->setEnabled(!m_busy);
    m_changeTime->setEnabled(!m_busy);
    m_automatic->setEnabled(!m_busy);
    // The button back to the learned time has a use only while a chosen time is set.
    m_automatic->setVisible(manual);
}

void ReadingReminderPanel::switchToggled(bool on)
{
    // The click has already flipped the switch by now; redrawing puts it back to the service's
    // state.
    if (m_busy) {
        showState();
        return;
    }
    if (on) {
        GlobalErrorHandler::startGuarded(change([this] { return enableReminders(); }));
        return;
    }
    ReadingReminderService &service = m_service;
    GlobalErrorHandler::startGuarded(change([&service] { return service.updatePreferences({.enabled = false}); }));
}

// A refusal comes back as false and gets its own message here, while an exception passes on to
// change(), which shows the general one. Either way the redraw at the end of change() corrects the
// switch.
QCoro::Task<> ReadingReminderPanel::enableReminders()
{
    const QPointer<ReadingReminderPanel> self = this;
    QCoro::Task<bool> enabling = m_service.enable();
    const bool on = co_await std::move(enabling);
    if (!on && self)
        showInfoSnackBar(this, ReadingReminderTexts::permissionNeeded, std::nullopt, 4s);
}

// Does not check the busy flag itself: callers do so first, or two changes would overlap and the
// earlier to finish would unblock the controls. The action is taken by value, which keeps it in
// the coroutine's frame, captures included, for as long as its task runs.
QCoro::Task<> ReadingReminderPanel::change(std::function<QCoro::Task<>()> action)
{
    const QPointer<ReadingReminderPanel> self = this;
    m_busy = true;
    showState();
    try {
        QCoro::Task<> running = action();
        co_await std::move(running);
    } catch (const std::exception &) {
        if (self)
            showInfoSnackBar(this, ReadingReminderTexts::changeFailed, std::nullopt, 4s);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a failed change does not leave the controls
    // blocked.
    m_busy = false;
    showState();
}

// The busy flag stays down while the picker is open, so another change can start meanwhile; that
// is why it is tested again after the wait.
QCoro::Task<> ReadingReminderPanel::pickTime()
{
    if (m_busy)
        co_return;
    const QPointer<ReadingReminderPanel> self = this;
    // Copied before the wait, to be compared with whichever user the panel has once the picker
    // closes.
    const std::optional<QString> userId = m_user.id;
    const int minute = m_service.minute();
    QCoro::Task<std::optional<QTime>> picking = m_picker(this, QTime(minute / 60, minute % 60));
    const std::optional<QTime> picked = co_await std::move(picking);
    // Dismissed, closed, or the profile moved on to another user meanwhile: nothing changes.
    if (!picked || !self || m_user.id != userId || m_busy)
        co_return;
    ReadingReminderService &service = m_service;
    // Back to minutes since midnight: 21:15 becomes 21 * 60 + 15 = 1275.
    const int chosen = picked->hour() * 60 + picked->minute();
    QCoro::Task<> changing = change([&service, chosen] { return service.updatePreferences({.manualMinute = chosen}); });
    co_await std::move(changing);
}
