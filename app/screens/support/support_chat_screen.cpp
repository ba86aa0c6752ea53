/*
 * Builds one support conversation and redraws it from the controller's state. The constructor
 * makes all pages and rows once, hands the controller callbacks into the widgets and connects its
 * changed signal to showState(), which picks the visible page and updates the header and the
 * bubbles. Taps go the other way: the buttons for loading, sending, signing in and notifications
 * start coroutines through GlobalErrorHandler::startGuarded. Loading begins at the first show
 * event, not at construction. The scroll bar handlers share m_atNewest, so a list resting at its
 * end follows new content.
 */
#include "app/screens/support/support_chat_screen.h"

#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/ai_chat_backdrop.h"
#include "app/widgets/kit/ai_chat_bubble.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/page_standing.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/support/support_avatar.h"
#include "app/widgets/support/support_load_failure.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kChatGreen = 0xFF2F654B;
// Caps the height of the input field, in text lines; the field's text itself may be longer and
// then scrolls.
constexpr int kInputLines = 3;

QToolButton *glyphButton(QWidget *parent, char16_t icon, const QString &tooltip, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(AuthIcons::glyphIcon(icon, QColor(kChatGreen), 22));
    button->setIconSize(QSize(22, 22));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    return button;
}

// One message: the sender in bold green, the selectable text, and the local time at the bottom right.
QWidget *messageBubble(const SupportMessage &message, bool mine)
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    // Admin replies all carry the shared manager name; the message's own senderName is shown only
    // for a user's message.
    auto *sender = ScriptTexts::label(
        content, message.isAdminReply ? SupportTexts::managerName : message.senderName, 0.85, true);
    sender->setObjectName(u"support-message-sender"_s);
    sender->setStyleSheet(u"color: #2F8F5B;"_s);
    auto *text = ScriptTexts::label(content, message.text);
    text->setObjectName(u"support-message-text"_s);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(sender);
    layout->addWidget(text);
    auto *time = new QLabel(SupportChatController::timeLabel(message.createdAtUtc));
    time->setObjectName(u"support-message-time"_s);
    QFont font = time->font();
    font.setPointSizeF(font.pointSizeF() * 0.75);
    time->setFont(font);
    time->setStyleSheet(u"color: #8A94A6;"_s);
    auto *bubble = new AiChatBubble(content, mine, time);
    bubble->setObjectName(u"support-message-"_s + QString::number(message.id));
    return bubble;
}

} // namespace

// The clock is read from the context before the context is moved into the controller. That holds
// because m_clock is declared before m_controller, and members are initialised in the order of
// declaration.
SupportChatScreen::SupportChatScreen(
    SupportScreenContext context, std::optional<QString> ownerId, std::optional<QString> displayName, QWidget *parent)
    : QWidget(parent)
    , m_clock(context.clock)
    , m_controller(new SupportChatController(std::move(context), std::move(ownerId), this))
{
    setObjectName(u"support-chat-screen"_s);
    // A QWidget subclass paints a background from a style sheet only with this attribute.
    setAttribute(Qt::WA_StyledBackground);

    m_loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loading);
    auto *ring = new BusyRing(QColor(kChatGreen), 3, m_loading);
    ring->setObjectName(u"support-loading"_s);
    ring->setFixedSize(36, 36);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_signIn = buildSignInPrompt();
    // A lasting, empty page of the body; showState() puts the failure widget into it when one is
    // needed.
    m_failurePlace = new QWidget;
    new QVBoxLayout(m_failurePlace);
    m_failurePlace->layout()->setContentsMargins(0, 0, 0, 0);

    m_list = new QScrollArea;
    m_list->setObjectName(u"support-messages"_s);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    // The nested selector reaches the viewport and the column inside it. Both must be transparent
    // for the chat backdrop to show through.
    m_list->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *column = new QWidget;
    m_listLayout = new QVBoxLayout(column);
    m_listLayout->setContentsMargins(12, 12, 12, 12);
    m_listLayout->setSpacing(8);
    m_header = new QWidget(column);
    auto *headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 4, 0, 4);
    m_older = new QPushButton(m_header);
    m_older->setObjectName(u"support-older"_s);
    setThemeRole(m_older, ThemeRole::TextButton);
    connect(m_older, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_controller->older()); });
    m_introduction = ScriptTexts::label(m_header, SupportTexts::introduction, 0.95);
    m_introduction->setObjectName(u"support-chat-introduction"_s);
    m_introduction->setAlignment(Qt::AlignCenter);
    m_introduction->setStyleSheet(u"color: #6B7788;"_s);
    headerLayout->addWidget(m_older, 0, Qt::AlignHCenter);
    headerLayout->addWidget(m_introduction);
    // Few messages gather at the newest end, at the bottom.
    m_listLayout->addStretch();
    m_listLayout->addWidget(m_header);
    m_list->setWidget(column);
    QScrollBar *bar = m_list->verticalScrollBar();
    // A list that sits at its newest end stays there as messages arrive.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // m_atNewest still describes the position before the growth. At value 500 of maximum 500,
        // a new bubble that raises the maximum to 620 finds it true and the bar moves to 620; at
        // value 300 it is false and the reader's place is kept.
        if (m_atNewest)
            bar->setValue(maximum);
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // Runs for moves by the user and by code alike. Only the very end counts as newest: with a
        // maximum of 620, a value of 619 already stops the list from following.
        m_atNewest = value >= bar->maximum();
        m_controller->markVisibleRead();
    });
    // Wraps the list, so m_pull and not m_list is the page that stands for the messages in m_body.
    m_pull = new PullToRefresh(
        m_list, [this] { return m_controller->refresh(); }, PullToRefresh::Edge::Bottom);

    auto *bodyPages = new QWidget;
    m_body = new QStackedLayout(bodyPages);
    m_body->addWidget(m_loading);
    m_body->addWidget(m_signIn);
    m_body->addWidget(m_failurePlace);
    m_body->addWidget(m_pull);

    m_errorLine = new QWidget;
    m_errorLine->setObjectName(u"support-error-line"_s);
    auto *errorLayout = new QHBoxLayout(m_errorLine);
    errorLayout->setContentsMargins(16, 4, 8, 0);
    m_errorText = ScriptTexts::label(m_errorLine, QString(), 0.85);
    m_errorText->setObjectName(u"support-error"_s);
    m_errorText->setStyleSheet(u"color: #D32F2F;"_s);
    auto *reload = glyphButton(m_errorLine, MaterialIcons::refresh, SupportTexts::reload, "support-error-reload");
    connect(reload, &QToolButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_controller->refresh()); });
    errorLayout->addWidget(m_errorText, 1);
    errorLayout->addWidget(reload);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar(displayName));
    layout->addWidget(new AiChatBackdrop(bodyPages), 1);
    layout->addWidget(m_errorLine);
    layout->addWidget(buildInputRow());

    // Comes after buildInputRow(), which creates the m_input that two of these callbacks use. In
    // order they tell whether this page is on top, how far the list is from its end and what is
    // typed, then clear the input and jump to the newest message.
    m_controller->setView({
        [this] { return isCurrentPage(); },
        [this] { return distanceFromNewest(); },
        [this] { return m_input->toPlainText(); },
        [this] { m_input->clear(); },
        [this] {
            // Set before the bar moves: the maximum may still lack a bubble that has not been laid
            // out, and the rangeChanged handler then carries the list on to the new end.
            m_atNewest = true;
            m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->maximum());
        },
    });
    connect(m_controller, &SupportChatController::changed, this, &SupportChatScreen::showState);
    // Draws the starting state, since the signal reports only later changes. All widgets must
    // exist by now.
    showState();
}

SupportChatScreen::~SupportChatScreen()
{
    // The controller goes before the widgets below it: nothing they report while going may reach it.
    m_list->verticalScrollBar()->disconnect(this);
    // An edit would lead through textChanged to showState(), which reads the controller's state.
    m_input->disconnect(this);
}

QWidget *SupportChatScreen::buildAppBar(const std::optional<QString> &displayName)
{
    auto *bar = new QWidget;
    bar->setObjectName(u"support-chat-app-bar"_s);
    setThemeRole(bar, ThemeRole::AppBar);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    auto *back = glyphButton(bar, MaterialIcons::arrowBack, QString(), "support-chat-back");
    connect(back, &QToolButton::clicked, this, [this] { Navigator::closePage(this); });
    layout->addWidget(back);
    layout->addWidget(new SupportAvatar(34, bar));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // Only the administrator's view uses the given name, with a general title when there is none;
    // in the user's own chat it is ignored.
    const QString title = m_controller->isAdminView() ? displayName.value_or(SupportTexts::chatAdminTitle)
                                                      : SupportTexts::chatUserTitle;
    auto *titleLabel = ScriptTexts::label(bar, title, 1.05, true);
    titleLabel->setObjectName(u"support-chat-title"_s);
    titleLabel->setWordWrap(false);
    // Without wrapping, a label asks for the width of its whole text at least. An explicit minimum
    // of 1 lets a long name be cut off instead of forcing the window wider.
    titleLabel->setMinimumWidth(1);
    auto *subtitle = ScriptTexts::label(bar, SupportTexts::chatSubtitle, 0.8);
    subtitle->setStyleSheet(u"color: #8A94A6;"_s);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    auto *bell = glyphButton(
        bar, MaterialIcons::notificationsActive, SupportTexts::enableNotificationsAction, "support-chat-bell");
    connect(bell, &QToolButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(enableNotifications()); });
    layout->addWidget(bell);
    return bar;
}

QWidget *SupportChatScreen::buildSignInPrompt()
{
    auto *page = new QWidget;
    page->setObjectName(u"support-sign-in"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);
    layout->addStretch();
    layout->addWidget(new SupportAvatar(72, page), 0, Qt::AlignHCenter);
    auto *text = ScriptTexts::label(page, SupportTexts::signInPrompt);
    text->setObjectName(u"support-sign-in-text"_s);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *button = new QPushButton(page);
    button->setObjectName(u"support-sign-in-button"_s);
    ScriptTexts::setText(button, SupportTexts::signIn);
    connect(button, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(signIn()); });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

QWidget *SupportChatScreen::buildInputRow()
{
    m_inputRow = new QWidget;
    m_inputRow->setObjectName(u"support-input-row"_s);
    auto *layout = new QHBoxLayout(m_inputRow);
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(8);
    m_input = new QPlainTextEdit(m_inputRow);
    m_input->setObjectName(u"support-input"_s);
    m_input->setPlaceholderText(ZazeTextTransformer::transform(this, SupportTexts::inputHint));
    // Tab moves the focus on instead of putting a tab character into the message.
    m_input->setTabChangesFocus(true);
    const int line = m_input->fontMetrics().lineSpacing();
    // Room for one line up to kInputLines lines, plus 16 pixels. A line spacing of 20 gives a
    // height between 36 and 76.
    m_input->setMinimumHeight(line + 16);
    m_input->setMaximumHeight(kInputLines * line + 16);
    m_input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        // At most 4000 characters, as the service accepts.
        const QString text = m_input->toPlainText();
        // setPlainText() emits textChanged itself, so this handler runs once more, nested, with
        // the shortened text; that is no longer over the limit, which ends the recursion. It also
        // sends the cursor to the start, so the cursor is put back at the end.
        if (text.size() > SupportMessageService::kMaxTextLength) {
            m_input->setPlainText(text.left(SupportMessageService::kMaxTextLength));
            m_input->moveCursor(QTextCursor::End);
        }
        // The send button depends on the typed text, so each edit redraws the state.
        showState();
    });
    m_send = glyphButton(m_inputRow, MaterialIcons::send, SupportTexts::sendAction, "support-send");
    connect(m_send, &QToolButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_controller->send()); });
    // Takes the place of the send button while a message is on its way; showState() shows exactly
    // one of the two.
    m_sendRing = new BusyRing(QColor(kChatGreen), 2, m_inputRow);
    m_sendRing->setObjectName(u"support-send-ring"_s);
    m_sendRing->setFixedSize(22, 22);
    layout->addWidget(m_input, 1);
    layout->addWidget(m_send, 0, Qt::AlignBottom);
    layout->addWidget(m_sendRing, 0, Qt::AlignBottom);
    return m_inputRow;
}

// Draws the whole state and may run any number of times: on the controller's signal, on each edit
// of the input and once from the constructor. Loading goes before the sign-in prompt, the prompt
// before the failure page, and the messages are what remains.
void SupportChatScreen::showState()
{
    const SupportChatController::State &state = m_controller->state();
    // The failure takes the whole page only when there is nothing else to show. If a refresh fails
    // with five messages loaded, they stay and the error line below carries the text, so the same
    // error never stands in both places.
    const bool failureShown = !state.signInRequired && state.loadFailed && state.messages.isEmpty()
        && state.errorText.has_value() && !state.loading;
    if (state.loading) {
        m_body->setCurrentWidget(m_loading);
    } else if (state.signInRequired) {
        m_body->setCurrentWidget(m_signIn);
    } else if (failureShown) {
        delete m_failure;
        m_failure = new SupportLoadFailure(
            *state.errorText, [this] { GlobalErrorHandler::startGuarded(m_controller->refresh()); }, state.refreshing,
            m_failurePlace);
        m_failurePlace->layout()->addWidget(m_failure);
        ScriptTexts::refresh(m_failure);
        m_body->setCurrentWidget(m_failurePlace);
    } else {
        m_body->setCurrentWidget(m_pull);
    }
    if (!failureShown && m_failure)
        m_failure->deleteLater();
    m_errorLine->setVisible(state.errorText.has_value() && !failureShown);
    if (state.errorText)
        ScriptTexts::setText(m_errorText, *state.errorText);
    m_inputRow->setVisible(!state.signInRequired);
    m_send->setVisible(!state.sending);
    m_sendRing->setVisible(state.sending);
    // Text of spaces or line breaks alone counts as empty and cannot be sent.
    m_send->setEnabled(!state.sending && !state.loading && !m_input->toPlainText().trimmed().isEmpty());
    updateHeader();
    showMessages();
    ScriptTexts::refresh(m_errorLine);
}

// Shows either the button for older messages or the introduction, never both. The button is
// disabled while a page loads, so a second click cannot start another load.
void SupportChatScreen::updateHeader()
{
    const SupportChatController::State &state = m_controller->state();
    m_older->setVisible(state.hasOlder);
    m_introduction->setVisible(!state.hasOlder);
    m_older->setEnabled(!state.loadingOlder);
    ScriptTexts::setText(m_older, state.loadingOlder ? SupportTexts::loadingOlder : SupportTexts::olderMessages);
    ScriptTexts::refresh(m_header);
}

// Matches the bubbles to the state's messages by id, so that unchanged messages keep their
// widgets. With bubbles 1, 2, 3 and messages 2, 3 (edited), 4, bubble 2 is kept, 3 and 4 are
// built, and the old 1 and 3 are deleted.
void SupportChatScreen::showMessages()
{
    const QList<SupportMessage> &messages = m_controller->state().messages;
    std::map<qint64, Shown> kept;
    bool changedOrder = false;
    for (const SupportMessage &message : messages) {
        const auto found = m_bubbles.find(message.id);
        // The widget pointer is null if the bubble was destroyed elsewhere; the message then gets
        // a new one even though its content is the same.
        if (found != m_bubbles.end() && found->second.widget && found->second.message == message) {
            kept.emplace(message.id, std::move(found->second));
            // Taking the entry out is what saves the bubble from the deletion loop below.
            m_bubbles.erase(found);
            continue;
        }
        // New, or edited on the server: a fresh bubble.
        QWidget *bubble = messageBubble(message, m_controller->isMine(message));
        ScriptTexts::refresh(bubble);
        kept.emplace(message.id, Shown {message, bubble});
        changedOrder = true;
    }
    // Entries still here have left the state or were replaced above.
    for (auto &[id, gone] : m_bubbles) {
        delete gone.widget;
        changedOrder = true;
    }
    m_bubbles = std::move(kept);
    // With nothing added or removed the layout stays untouched, which keeps the redraw at each
    // keystroke cheap.
    if (!changedOrder)
        return;
    // The header first, then the messages from the oldest.
    while (m_listLayout->count() > 0)
        delete m_listLayout->takeAt(0);
    // Deleting the taken items freed only the layout's entries and the old stretch. The header and
    // the kept bubbles live on as children of the column and are added again.
    m_listLayout->addStretch();
    m_listLayout->addWidget(m_header);
    // The map runs by ascending id, so the order on screen rests on the ids, not on createdAtUtc
    // or the order in the state. Adding a new bubble also gives it its parent.
    for (auto &[id, shown] : m_bubbles)
        m_listLayout->addWidget(shown.widget);
}

QWidget *SupportChatScreen::bubble(qint64 messageId) const
{
    const auto found = m_bubbles.find(messageId);
    return found != m_bubbles.end() ? found->second.widget.data() : nullptr;
}

// Comes each time the screen is shown, but m_started lets the loading start only once.
void SupportChatScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Set again now that the screen sits under the settings that choose the script.
    m_input->setPlaceholderText(ZazeTextTransformer::transform(this, SupportTexts::inputHint));
    if (m_started || !m_startsOnShow)
        return;
    m_started = true;
    // Done here and not in the constructor, because the watcher is looked up above this widget and
    // the screen may not have its place there until it is shown.
    followLifecycle();
    m_controller->start();
}

// Connects the watcher straight to the controller, so the connection ends with the controller.
// Without a watcher above the screen, no lifecycle changes are reported.
void SupportChatScreen::followLifecycle()
{
    if (WindowLifecycleWatcher *watcher = pageStanding::lifecycleWatcherAbove(this))
        connect(watcher, &WindowLifecycleWatcher::stateChanged, m_controller, &SupportChatController::lifecycleChanged);
}

bool SupportChatScreen::isCurrentPage() const
{
    return pageStanding::isTopPage(this);
}

// Pixels between the current position and the newest end: value 500 of maximum 620 gives 120, and
// 0 means at the end. None while another page covers the list, when its position says nothing
// about what the user sees.
std::optional<double> SupportChatScreen::distanceFromNewest() const
{
    if (!m_list->isVisible())
        return std::nullopt;
    const QScrollBar *bar = m_list->verticalScrollBar();
    return double(bar->maximum() - bar->value());
}

// Opens the sign-in page and lets the controller go on once it closes. The page's result is not
// looked at, so afterSignIn() also runs when the user left without signing in.
QCoro::Task<> SupportChatScreen::signIn()
{
    QPointer self = this;
    const std::unique_ptr<Destinations> destinations = Destinations::on(this, *m_clock);
    QCoro::Task<std::optional<bool>> opening = destinations->openSignIn();
    co_await std::move(opening);
    // The screen may have been destroyed during the wait; m_controller must not be read through it
    // then.
    if (!self)
        co_return;
    QCoro::Task<> following = m_controller->afterSignIn();
    co_await std::move(following);
}

QCoro::Task<> SupportChatScreen::enableNotifications()
{
    QPointer self = this;
    QCoro::Task<QString> enabling = m_controller->enableNotifications();
    const QString sentence = co_await std::move(enabling);
    // Without the screen there is no place left to show the sentence, so it is dropped.
    if (self)
        showInfoSnackBar(this, sentence);
}
