#include "gallery_profile.h"

#include "app/platform/system_clock.h"
#include "app/screens/profile/profile_screen.h"
#include "app/services/progress/reading_reminder_notifications.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/storage/memory_store.h"
#include "app/widgets/profile/profile_collection_sheet.h"
#include "app/widgets/progress/reading_reminder_panel.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace galleryProfile {

namespace {

struct Fixture {
    std::optional<UserModel> user;
    ProfileLocalStats local;
    ProfileOverview overview;
    std::optional<UpdateInfo> update;
};

// Every answer is a copy: QCoro moves from a named value it is given.
ProfileController::Sources fixtureSources(std::shared_ptr<Fixture> data)
{
    ProfileController::Sources s;
    s.loadLocalUser
        = [data]() -> QCoro::Task<std::optional<UserModel>> { co_return std::optional<UserModel>(data->user); };
    s.fetchCurrentUser = s.loadLocalUser;
    s.loadLocalStats = [data]() -> QCoro::Task<ProfileLocalStats> { co_return ProfileLocalStats(data->local); };
    s.loadCachedOverview = [data]() -> QCoro::Task<std::optional<ProfileOverview>> {
        co_return std::optional<ProfileOverview>(data->overview);
    };
    s.fetchOverview = [data]() -> QCoro::Task<ProfileOverview> { co_return ProfileOverview(data->overview); };
    s.package = [] { return std::pair(u"1.4.2"_s, u"57"_s); };
    s.checkForUpdates
        = [data](bool) -> QCoro::Task<std::optional<UpdateInfo>> { co_return std::optional<UpdateInfo>(data->update); };
    s.logout = []() -> QCoro::Task<> { co_return; };
    s.deleteAccount = []() -> QCoro::Task<> { co_return; };
    return s;
}

UserModel fixtureUser()
{
    UserModel user;
    user.id = u"u1"_s;
    user.username = u"Әсел Нұрланқызы"_s;
    return user;
}

} // namespace

ReadingReminderService *fixtureReminders(ReminderState state);

QWidget *page(State state)
{
    static SystemClock clock;
    auto data = std::make_shared<Fixture>();
    if (state != State::Guest) {
        data->user = fixtureUser();
        data->overview.readingBookCount = 3;
        data->overview.likedCount = 12;
        BookModel book;
        book.id = u"abai"_s;
        book.title = u"Абай жолы"_s;
        data->local.downloadedBooks = {book};
        SavedArticleEntry article;
        article.articleId = u"a1"_s;
        article.articleTitle = u"Қазақ тілінің дыбыстары"_s;
        data->local.savedArticles = {article};
    }
    if (state == State::SignedInWithUpdate) {
        UpdateInfo update;
        update.version = u"1.5.0"_s;
        update.buildNumber = 60;
        data->update = update;
    }
    auto *screen = new ProfileScreen(clock, fixtureSources(data));
    if (state != State::Guest) {
        ReadingReminderService *reminders = fixtureReminders(ReminderState::NextBook);
        reminders->setParent(screen);
        screen->setReadingReminders(reminders);
    }
    screen->start();
    return screen;
}

namespace {

// 7 March 2025, 09:05 UTC.
constexpr qint64 kGalleryTimeMicros = 1'741'338'300'000'000;

// A white panel with rounded top corners around the sheet's content, as the sheet shows it.
QWidget *sheetPanel(QWidget *content)
{
    auto *panel = new QWidget;
    panel->setObjectName(u"gallery-sheet"_s);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(u"#gallery-sheet { background: white; border-top-left-radius: 24px; "
                         u"border-top-right-radius: 24px; }"_s);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(content);
    panel->setMinimumHeight(520);
    return panel;
}

} // namespace

QWidget *likedSheet()
{
    LikedArticleEntry first;
    first.articleId = u"a1"_s;
    first.articleTitle = u"Абайдың қара сөздері: бүгінгі оқырманға не айтады?"_s;
    first.likedAtUtcMicros = kGalleryTimeMicros;
    first.readPercent = 64;
    LikedArticleEntry second;
    second.articleId = u"a2"_s;
    second.articleTitle = u"Қазақ тілінің дыбыстары"_s;
    second.likedAtUtcMicros = kGalleryTimeMicros - 86'400'000'000LL;
    return sheetPanel(new ProfileCollectionSheet(QList<LikedArticleEntry> {first, second}, {}));
}

QWidget *savedSheet()
{
    BookModel abai;
    abai.id = u"abai"_s;
    abai.title = u"Абай жолы"_s;
    abai.author = u"Мұхтар Әуезов"_s;
    abai.readingProgress = 0.4;
    BookModel untitled;
    untitled.id = u"kan"_s;
    untitled.title = u"Қан мен тер"_s;
    untitled.readingProgress = 0.996;
    SavedArticleEntry article;
    article.articleId = u"s1"_s;
    article.articleTitle = u"Ұлттық ойындар тарихы"_s;
    article.savedAtUtcMicros = kGalleryTimeMicros;
    return sheetPanel(new ProfileCollectionSheet(ProfileSavedSheetModel({abai, untitled}, {article}), {}));
}

namespace {

// A desktop that allows notifications and keeps nothing.
class GalleryReminderDevice final : public ReadingReminderNotifications {
public:
    QCoro::Task<bool> allowed() override { co_return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> replace(QList<ReadingReminderPlan>, std::function<bool()>) override { co_return; }
};

QCoro::Task<QList<BookContinueReadingEntry>> galleryContinueReading(bool withBook)
{
    QList<BookContinueReadingEntry> entries;
    if (withBook)
        entries.append({BookModel {.id = u"abai"_s, .title = u"Абай жолы"_s}, 0.42, QDateTime()});
    co_return entries;
}

} // namespace

ReadingReminderService *fixtureReminders(ReminderState state)
{
    static SystemClock clock;
    auto store = std::make_shared<MemoryStore>();
    if (state == ReminderState::ChosenTime) {
        ReadingReminderPreferences preferences;
        preferences.manualMinute = 450;
        QCoro::Task<bool> writing
            = store->setString(u"reading.reminder.v1.u1"_s, json::compactText(preferences.toJson()));
        Q_UNUSED(writing); // the memory store has written when the call returns
    }
    const bool withBook = state != ReminderState::NoBook;
    auto *service = new ReadingReminderService({clock, store,
        [withBook](QString) { return galleryContinueReading(withBook); }, std::make_shared<GalleryReminderDevice>()});
    service->bindUser(fixtureUser());
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
    return service;
}

QWidget *readingReminderPanel(ReminderState state)
{
    ReadingReminderService *service = fixtureReminders(state);
    auto *panel = new ReadingReminderPanel(*service, fixtureUser());
    service->setParent(panel);
    if (state == ReminderState::Busy)
        panel->setBusyForPicture(true);
    return panel;
}

} // namespace galleryProfile
