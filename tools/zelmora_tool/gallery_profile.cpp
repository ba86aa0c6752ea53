/*
 * Builds the profile screen, and its cards and sheets one by one, from fixed data in place of an
 * account and a server. For the whole screen, page() fills one shared fixture according to the
 * state, and the controller's sources answer from it. The cards and sheets are given their figures
 * directly. Article and leaderboard times hang on one fixed moment, while the clock is real and is
 * used for waiting. The reminder service is made without a parent, and its user has to adopt it.
 */
#include "gallery_profile.h"

#include "app/platform/system/system_clock.h"
#include "app/screens/profile/profile_screen.h"
#include "app/services/progress/reading_reminder_notifications.h"
#include "app/services/progress/reading_reminder_service.h"
#include "app/storage/memory_store.h"
#include "app/widgets/profile/profile_activity_card.h"
#include "app/widgets/profile/profile_ai_generation_card.h"
#include "app/widgets/profile/profile_ai_quota_card.h"
#include "app/widgets/profile/profile_collection_sheet.h"
#include "app/widgets/profile/profile_header_card.h"
#include "app/widgets/profile/profile_media_card.h"
#include "app/widgets/progress/reading_reminder_panel.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace galleryProfile {

namespace {

// Held through a shared pointer by the source lambdas, so it lives as long as the screen's
// controller can still ask.
struct Fixture {
    std::optional<UserModel> user;
    ProfileLocalStats local;
    ProfileOverview overview;
    std::optional<UpdateInfo> update;
    ProfileReaderFigures figures;
    // The overview's answer waits this long: the counters show their loading mark meanwhile.
    std::chrono::milliseconds overviewDelay {0};
};

SystemClock &galleryClock()
{
    static SystemClock clock;
    return clock;
}

// 7 March 2025, 09:05 UTC.
constexpr qint64 kGalleryTimeMicros = 1'741'338'300'000'000;

ArticleActionMemory readMemory()
{
    ArticleActionMemory memory;
    memory.articleId = u"a1"_s;
    memory.action = u"open"_s;
    memory.articleTitle = u"Абайдың қара сөздері: бүгінгі оқырманға не айтады?"_s;
    memory.happenedAtUtcMicros = kGalleryTimeMicros;
    memory.metadata
        = ordered_json {{"readPercent", 40}, {"readSeconds", 120}, {"readSegments", 5}, {"totalSegments", 12}};
    return memory;
}

ArticleActionMemory likeMemory()
{
    ArticleActionMemory memory;
    memory.articleId = u"a2"_s;
    memory.action = u"like"_s;
    memory.articleTitle = u"Қазақ тілінің дыбыстары"_s;
    // One hour in microseconds, which puts the like at 08:05 UTC, before the reading at 09:05.
    memory.happenedAtUtcMicros = kGalleryTimeMicros - 3'600'000'000LL;
    return memory;
}

ReaderLeaderboard leaderboard()
{
    ReaderLeaderboard board;
    board.refreshEveryHours = 12;
    // Six hours after the gallery's moment, 15:05 UTC, which lies within the twelve-hour refresh
    // period.
    board.nextRefreshAtUtcMicros = kGalleryTimeMicros + 6 * 3'600'000'000LL;
    board.totalParticipants = 10;
    // Listed in rank order, since the rank is counted from the position. The last row has no name
    // and no medal, the case of a reader who has not given one.
    const struct {
        const char *id;
        QString name;
        qint64 books;
        qint64 articles;
        const char *medal;
        const char *league;
    } rows[] = {
        {"u7", u"Дана"_s, 6, 14, "gold", "Gold"},
        {"u3", u"Ерлан"_s, 4, 11, "silver", "Silver"},
        {"u1", u"Әсел Нұрланқызы"_s, 3, 9, "bronze", "Bronze"},
        {"u9", QString(), 1, 5, "none", "Bronze"},
    };
    qint64 rank = 0;
    for (const auto &row : rows) {
        ReaderLeaderboardItem item;
        item.rank = ++rank;
        item.userId = QString::fromLatin1(row.id);
        item.userName = row.name;
        item.booksDownloaded = row.books;
        item.articlesRead = row.articles;
        item.medal = QString::fromLatin1(row.medal);
        item.league = QString::fromLatin1(row.league);
        board.top.append(item);
    }
    // A copy of the third row, the one with the fixture user's id "u1" and rank 3. The index has
    // to follow if the rows are reordered.
    board.me = board.top[2];
    return board;
}

QList<MediaProgressEntry> continueEntries()
{
    MediaProgressEntry video;
    video.courseId = u"c1"_s;
    video.courseTitle = u"Домбыра тартуды үйрену"_s;
    video.contentId = u"l3"_s;
    video.contentTitle = u"Үшінші сабақ: Күй құрылымы"_s;
    video.contentType = u"video"_s;
    video.progressPercent = 45;
    video.positionSeconds = 725;
    // Starts as a copy of the video, so both entries belong to the same course and differ in their
    // content only. The positions cover both sides of a minute: 725 seconds is 12:05, while 59
    // stays below one.
    MediaProgressEntry audio = video;
    audio.contentId = u"l4"_s;
    audio.contentTitle = u"Абай әндері: тыңдау"_s;
    audio.contentType = u"audio"_s;
    audio.progressPercent = 12;
    audio.positionSeconds = 59;
    return {video, audio};
}

// Every answer is a copy: QCoro moves from a named value it is given.
ProfileController::Sources fixtureSources(std::shared_ptr<Fixture> data)
{
    ProfileController::Sources s;
    s.loadLocalUser
        = [data]() -> QCoro::Task<std::optional<UserModel>> { co_return std::optional<UserModel>(data->user); };
    // The stored and the fetched user come from the same function, so the refresh after start
    // changes nothing in the picture.
    s.fetchCurrentUser = s.loadLocalUser;
    s.loadLocalStats = [data]() -> QCoro::Task<ProfileLocalStats> { co_return ProfileLocalStats(data->local); };
    // Has to agree with fetchOverview: if the cache answered while the fetch is delayed, the
    // counters would have figures and show no loading mark.
    s.loadCachedOverview = [data]() -> QCoro::Task<std::optional<ProfileOverview>> {
        if (data->overviewDelay.count() > 0)
            co_return std::nullopt; // nothing stored yet: the first refresh is still out
        co_return std::optional<ProfileOverview>(data->overview);
    };
    s.fetchOverview = [data]() -> QCoro::Task<ProfileOverview> {
        // Without a delay the coroutine does not suspend and the overview is there at once.
        if (data->overviewDelay.count() > 0)
            co_await galleryClock().delay(data->overviewDelay);
        co_return ProfileOverview(data->overview);
    };
    s.loadCachedReaderFigures
        = [data]() -> QCoro::Task<ProfileReaderFigures> { co_return ProfileReaderFigures(data->figures); };
    s.fetchReaderFigures = s.loadCachedReaderFigures;
    s.package = [] { return std::pair(u"1.4.2"_s, u"57"_s); };
    // The flag is ignored; the answer is the fixture's update, or none when the state has not set
    // one.
    s.checkForUpdates
        = [data](bool) -> QCoro::Task<std::optional<UpdateInfo>> { co_return std::optional<UpdateInfo>(data->update); };
    s.logout = []() -> QCoro::Task<> { co_return; };
    s.deleteAccount = []() -> QCoro::Task<> { co_return; };
    return s;
}

// The id must stay "u1": the stored reminder preferences have it at the end of their key.
UserModel fixtureUser()
{
    UserModel user;
    user.id = u"u1"_s;
    user.username = u"Әсел Нұрланқызы"_s;
    return user;
}

} // namespace

// Declared ahead because page() calls it before its definition further down.
ReadingReminderService *fixtureReminders(ReminderState state);

QWidget *page(State state)
{
    auto data = std::make_shared<Fixture>();
    // A guest keeps the empty fixture, with no user, no activity and no leaderboard. The other
    // states start from the same full set and are adjusted below.
    if (state != State::Guest) {
        UserModel user;
        user.id = u"u1"_s;
        user.username = u"Әсел Нұрланқызы"_s;
        user.email = u"asel@zelmora.kz"_s;
        if (state == State::Administrator)
            user.roles = {u"Admin"_s};
        data->user = user;
        data->local.snapshot.readCount = 4;
        data->local.snapshot.likedCount = 2;
        data->local.snapshot.recent = {readMemory(), likeMemory()};
        data->local.continueEntries = continueEntries();
        data->local.mediaSummary = {2, 1, 1, 1, 1, 0};
        data->figures.leaderboard = leaderboard();
        data->overview.deepSeekLimit = 20;
        data->overview.deepSeekRemaining = 7;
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
    // Runs after the full set is filled in, because it takes parts of it away again. The user
    // stays signed in, but the local counts and reader figures are emptied, and the overview is
    // held back for an hour, far longer than the drawing takes.
    if (state == State::StatsLoading) {
        data->overviewDelay = std::chrono::hours(1);
        data->local = {};
        data->figures = {};
    }
    if (state == State::SignedInWithUpdate) {
        UpdateInfo update;
        update.version = u"1.5.0"_s;
        update.buildNumber = 60;
        data->update = update;
    }
    auto *screen = new ProfileScreen(galleryClock(), fixtureSources(data));
    if (state != State::Guest) {
        // The service belongs to the screen from here on and is deleted with it. It is handed over
        // before start(), so the screen has it when loading begins. A guest gets none.
        ReadingReminderService *reminders = fixtureReminders(ReminderState::NextBook);
        reminders->setParent(screen);
        screen->setReadingReminders(reminders);
    }
    screen->start();
    return screen;
}

namespace {

// A white panel with rounded top corners around the sheet's content, as the sheet shows it.
QWidget *sheetPanel(QWidget *content)
{
    // The style rule names the panel by its object name, so the white background and the rounded
    // corners do not pass on to the widgets inside. Adding the content to the layout makes the
    // panel its parent.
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
    // Exactly one day earlier, 86,400 seconds in microseconds, so the two likes fall on different
    // dates. This entry sets no read percentage.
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
    // Almost finished: 99.6 percent becomes 100 when rounded and 99 when cut off, so the picture
    // shows how the sheet treats a book just short of its end. This book also has no author.
    untitled.readingProgress = 0.996;
    SavedArticleEntry article;
    article.articleId = u"s1"_s;
    article.articleTitle = u"Ұлттық ойындар тарихы"_s;
    article.savedAtUtcMicros = kGalleryTimeMicros;
    return sheetPanel(new ProfileCollectionSheet(ProfileSavedSheetModel({abai, untitled}, {article}), {}));
}

QWidget *readingSheet()
{
    BookModel abai;
    abai.id = u"abai"_s;
    abai.title = u"Абай жолы"_s;
    abai.author = u"Мұхтар Әуезов"_s;
    abai.readingProgress = 0.4;
    BookModel kan;
    kan.id = u"kan"_s;
    kan.title = u"Қан мен тер"_s;
    // The opposite edge: 0.4 percent has been begun but rounds to 0.
    kan.readingProgress = 0.004;
    return sheetPanel(new ProfileCollectionSheet(QList<BookModel> {abai, kan}, {}));
}

// The administrator has an email but no user name, so the card has to manage without one, while
// the readers have both. The version text repeats the version and build that the page's package
// source gives.
QWidget *headerCard(Header kind)
{
    if (kind == Header::Guest)
        return new ProfileHeaderCard(std::nullopt, u"v1.4.2 (57)"_s, false);
    UserModel user;
    user.id = u"8f3c2a71"_s;
    if (kind == Header::Administrator) {
        user.email = u"admin@zelmora.kz"_s;
        user.roles = {u"Admin"_s};
    } else {
        user.username = u"Әсел Нұрланқызы"_s;
        user.email = u"asel@zelmora.kz"_s;
    }
    return new ProfileHeaderCard(user, u"v1.4.2 (57)"_s, kind == Header::ReaderWithUpdate);
}

QWidget *mediaCard(Media kind)
{
    // There is no default case, so the compiler can warn when a new kind is added without a
    // picture. Continuing leaves the switch and is built below.
    switch (kind) {
    case Media::NothingYet:
        return new ProfileMediaCard({}, {}, {});
    case Media::NothingUnfinished:
        return new ProfileMediaCard({}, {0, 2, 0, 0, 1, 1}, {});
    case Media::Continuing:
        break;
    }
    QList<MediaProgressEntry> entries = continueEntries();
    entries += continueEntries();
    entries += continueEntries(); // six: the card shows four
    return new ProfileMediaCard(entries, {6, 1, 3, 3, 1, 0}, {});
}

// Time is passed in as a figure, which keeps the leaderboard's next refresh six hours ahead on
// every run. Without a percentile there is no leaderboard either, only a read count of 2.
QWidget *activityCard(bool withPercentile)
{
    ProfileActivityCard::Figures figures;
    figures.nowUtcMicros = kGalleryTimeMicros;
    if (withPercentile) {
        figures.leaderboard = leaderboard();
        figures.percentile = 70;
        figures.likedCount = 2;
        figures.savedCount = 3;
        figures.readCount = 7;
        figures.snapshot.readCount = 4;
        figures.snapshot.recent = {readMemory(), likeMemory()};
    } else {
        figures.readCount = 2;
    }
    // Drawn at its end: the picture shows the settled gauge.
    const double settled = figures.percentile.value_or(0) / 100.0;
    // A percentile of 70 gives a gauge value of 0.7; a missing one gives 0.
    return new ProfileActivityCard(galleryClock(), figures, settled, {});
}

// The job is started for real against sources that answer at once, so the card shows a state
// reached through the generation's own steps. The holder is the generation's parent and also
// carries the card, which refers to the generation; all three have to stay together.
QWidget *aiCard(AiJob kind)
{
    ProfileAiGeneration::Sources sources;
    // The start reports a running job for either kind; the status request is what tells a running
    // job from a failed one.
    sources.start = [kind](int) -> QCoro::Task<ArticleAiStartResult> {
        ArticleAiStartResult result;
        result.jobId = u"job-4c21"_s;
        result.status.jobId = result.jobId;
        result.status.status = u"running"_s;
        co_return result;
    };
    sources.fetchStatus = [kind](QString jobId) -> QCoro::Task<std::optional<ArticleAiJobStatus>> {
        ArticleAiJobStatus status;
        status.jobId = jobId;
        status.totalCount = 10;
        // The numbers fit together: 4 of 10 articles are done, which is the progress of 0.4, and 3
        // of those were created. The failed job stops at 2 done and 1 created and leaves the
        // progress unset.
        if (kind == AiJob::Running) {
            status.status = u"running"_s;
            status.progress = 0.4;
            status.completedCount = 4;
            status.createdCount = 3;
            status.message = u"Жазу: 4-мақала"_s;
        } else {
            status.status = u"failed"_s;
            status.completedCount = 2;
            status.createdCount = 1;
            status.message = u"Модель уақытында жауап бермеді"_s;
        }
        co_return status;
    };
    auto *holder = new QWidget;
    auto *generation = new ProfileAiGeneration(galleryClock(), sources, holder);
    QCoro::Task<> starting = generation->start();
    // Follows the start at once, so no later status request changes the card while it is being
    // drawn.
    generation->stopPolling();
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ProfileAiGenerationCard(*generation));
    return holder;
}

QWidget *quotaCard(std::optional<qint64> limit, std::optional<qint64> remaining)
{
    return new ProfileAiQuotaCard(limit, remaining);
}

namespace {

// A desktop that allows notifications and keeps nothing.
class GalleryReminderDevice final : public ReadingReminderNotifications {
public:
    QCoro::Task<bool> allowed() override { co_return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<> replace(QList<ReadingReminderPlan>, std::function<bool()>) override { co_return; }
};

// The flag is taken by value into the coroutine's frame, so the entry does not depend on the
// lambda that asked for it.
QCoro::Task<QList<BookContinueReadingEntry>> galleryContinueReading(bool withBook)
{
    QList<BookContinueReadingEntry> entries;
    if (withBook)
        entries.append({BookModel {.id = u"abai"_s, .title = u"Абай жолы"_s}, 0.42, QDateTime()});
    co_return entries;
}

} // namespace

// Returns a service without a parent; both callers here attach it to the widget that uses it.
// Preferences are stored before the service is built and bound, so a chosen time is already there
// when the user's settings are read.
ReadingReminderService *fixtureReminders(ReminderState state)
{
    Clock &clock = galleryClock();
    auto store = std::make_shared<MemoryStore>();
    if (state == ReminderState::ChosenTime) {
        ReadingReminderPreferences preferences;
        // Minutes since midnight: 450 is 7 hours and 30 minutes, so 07:30.
        preferences.manualMinute = 450;
        QCoro::Task<bool> writing
            = store->setString(u"reading.reminder.v1.u1"_s, json::compactText(preferences.toJson()));
        Q_UNUSED(writing); // the memory store has written when the call returns
    }
    const bool withBook = state != ReminderState::NoBook;
    auto *service = new ReadingReminderService({clock, store,
        [withBook](QString) { return galleryContinueReading(withBook); }, std::make_shared<GalleryReminderDevice>()});
    service->bindUser(fixtureUser());
    // Binding the user may leave work in the event queue. These turns let it run, so that the
    // caller gets a service that has settled; the count is fixed, and nothing checks that the work
    // is done.
    for (int turn = 0; turn < 5; ++turn)
        QApplication::processEvents();
    return service;
}

// The panel needs the service in its constructor, so the service comes first and is given its
// parent afterwards. From then on it is deleted together with the panel.
QWidget *readingReminderPanel(ReminderState state)
{
    ReadingReminderService *service = fixtureReminders(state);
    auto *panel = new ReadingReminderPanel(*service, fixtureUser());
    service->setParent(panel);
    // Set by hand, because the fixture's device answers at once and the panel would not stay busy
    // long enough to be drawn.
    if (state == ReminderState::Busy)
        panel->setBusyForPicture(true);
    return panel;
}

} // namespace galleryProfile
