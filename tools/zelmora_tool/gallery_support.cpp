/*
 * Fills the support chat, the admin inbox and the profile panel with fixed data. chat and inbox
 * take the same path: make the screen with an empty context, turn off its start on show, fill a
 * controller state and hand it to showForPicture. The panel has no such state and gets its user
 * and badge count through its constructor.
 */
#include "gallery_support.h"

#include "app/screens/support/admin_support_inbox_screen.h"
#include "app/screens/support/support_chat_screen.h"
#include "app/services/support/support_texts.h"
#include "app/widgets/support/support_contact_panel.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace gallerySupport {

namespace {

// The id also gives the request id, so 41 becomes c41, and the reply flag alone decides which of
// the two senders is named.
SupportMessage message(qint64 id, bool adminReply, const QString &text, int hour, int minute)
{
    SupportMessage m;
    m.id = id;
    m.clientRequestId = u"c"_s + QString::number(id);
    m.senderName = adminReply ? u"Дәурен"_s : u"Әсел Нұрланқызы"_s;
    m.isAdminReply = adminReply;
    m.text = text;
    // Built as local time and then converted, so a message set for 9:05 reads 9:05 again in local
    // time whatever zone the machine is in.
    m.createdAtUtc = QDateTime(QDate(2025, 3, 3), QTime(hour, minute), Qt::LocalTime).toUTC();
    return m;
}

// Ids and times rise together, with user and admin taking turns. ErrorLine relies on the first two
// being a question and its answer.
QList<SupportMessage> conversation()
{
    return {
        message(41, false, u"Сәлеметсіз бе! Кітапты жүктеп алдым, бірақ дауыспен оқу қосылмай тұр."_s, 9, 5),
        message(42, true, u"Сәлеметсіз бе, Әсел! Баптаулардан дауыс үлгісін қайта жүктеп көріңізші."_s, 9, 12),
        message(43, false, u"Рақмет, енді жұмыс істеп тұр."_s, 9, 20),
        message(44, true, u"Керемет! Тағы сұрақ болса, осында жазыңыз."_s, 9, 21),
    };
}

// A screen context that loads nothing: the pictures set the state themselves.
SupportScreenContext pictureContext()
{
    return {};
}

} // namespace

QWidget *chat(Chat state, QWidget *page)
{
    // Only the admin picture names the owner of the conversation; the others pass no id and no
    // name, which is the user's own chat.
    const bool admin = state == Chat::AdminMessages;
    auto *screen = new SupportChatScreen(pictureContext(), admin ? std::optional(u"u7"_s) : std::nullopt,
        admin ? std::optional(u"Әсел Нұрланқызы"_s) : std::nullopt, page);
    // Set before the page can be shown, so that showing it does not start a load over the state
    // given below.
    screen->setStartsOnShow(false);
    SupportChatController::State shown;
    shown.loading = false;
    switch (state) {
    case Chat::UserMessages:
    case Chat::AdminMessages:
        shown.messages = conversation();
        shown.hasOlder = admin;
        break;
    case Chat::ErrorLine:
        shown.messages = conversation().mid(0, 2);
        shown.errorText = SupportTexts::connectFailed;
        break;
    case Chat::SignIn:
        shown.signInRequired = true;
        shown.errorText = SupportTexts::signInAgain;
        break;
    case Chat::LoadFailure:
        shown.loadFailed = true;
        shown.errorText = SupportTexts::unavailable;
        break;
    }
    screen->controller().showForPicture(shown);
    return screen;
}

// Empty has no branch of its own: it is the default state with loading turned off.
QWidget *inbox(Inbox state, QWidget *page)
{
    auto *screen = new AdminSupportInboxScreen(pictureContext(), page);
    screen->setStartsOnShow(false);
    AdminSupportInboxController::State shown;
    shown.loading = false;
    if (state == Inbox::Threads || state == Inbox::AccountChanged) {
        const struct {
            // Converted with fromLatin1 below, so these ids have to stay within Latin-1, unlike
            // the names and texts.
            const char *owner;
            QString name;
            qint64 unread;
            QString text;
        } rows[] = {
            {"u7", u"Әсел Нұрланқызы"_s, 2,
                u"Рақмет, енді жұмыс істеп тұр. Тағы бір сұрағым бар: кітапты қалай сақтаймын?"_s},
            {"u3", u"Ерлан Қасымов"_s, 0, u"Жазылым туралы сұрағым бар еді."_s},
            {"u9", u"Динара"_s, 12, u"Мақала ашылмай тұр."_s},
        };
        qint64 id = 90;
        for (const auto &row : rows) {
            SupportThread thread;
            thread.ownerId = QString::fromLatin1(row.owner);
            thread.displayName = row.name;
            thread.unreadCount = row.unread;
            // Counts down, giving 90, 89 and 88, so the threads run from the newest last message
            // to the oldest.
            thread.lastMessageId = id--;
            thread.lastMessageText = row.text;
            shown.threads << thread;
        }
        shown.hasMore = state == Inbox::Threads;
    }
    // Ends with an empty list and only the error text; hasMore is already false, as it is true for
    // Threads alone.
    if (state == Inbox::AccountChanged) {
        shown.threads.clear();
        shown.errorText = SupportTexts::accountChanged;
    }
    screen->controller().showForPicture(shown);
    return screen;
}

// The Admin role and the badge of 3 come together; the plain user has neither.
QWidget *panel(Panel state, QWidget *page)
{
    UserModel user;
    user.id = u"u1"_s;
    user.username = u"Әсел Нұрланқызы"_s;
    if (state == Panel::AdminWithBadge)
        user.roles = {u"Admin"_s};
    return new SupportContactPanel(user, {state == Panel::AdminWithBadge ? 3 : 0, false}, page);
}

} // namespace gallerySupport
