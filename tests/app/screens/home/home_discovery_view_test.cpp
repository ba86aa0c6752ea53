/*
 * Builds the home discovery view from hand-made books, articles and entries and checks which
 * shelves, texts and actions come out. Fixture holds the session, clock and store that a view
 * needs; its make() wires the actions to a log of opened things, shows the view and lets it settle
 * before a test looks at it. storeReasons() has to run before make(), since the view picks up the
 * day's record while it is being made. The tests then find widgets by object name, or compare the
 * scroll area's widget to tell whether the content was rebuilt.
 */
#include "app/screens/home/home_discovery_view.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/home/daily_discovery_service.h"
#include "app/storage/memory_store.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace home_discovery_view_test {
namespace {

// The fixture's clock starts here and storeReasons() derives its day key from the same moment, so
// a stored record counts as today's.
constexpr qint64 kMarch5 = 1741167600000; // 2025-03-05 09:40 UTC

BookModel book(const QString &id, const QString &categoryId, std::optional<QString> author = std::nullopt)
{
    BookModel model;
    model.id = id;
    model.title = u"Кітап "_s + id;
    model.categoryId = categoryId;
    model.author = std::move(author);
    return model;
}

ArticleModel article(const QString &id, const QString &family)
{
    ArticleModel model;
    model.id = id;
    model.title = u"Мақала "_s + id;
    model.articleType = family;
    return model;
}

// Members are built in this order: users needs session and userWire, and store is taken from
// session. The views keep callbacks into the fixture and use its clock, so a test declares the
// fixture first and the view is destroyed before it.
struct Fixture {
    SessionStandIn session;
    FakeHttpClient userWire;
    std::unique_ptr<UserService> users = session.userServiceOver(userWire);
    FakeClock clock {kMarch5};
    std::shared_ptr<KvStore> store = session.preferences;
    QStringList opened;

    // Copied into the view's actions by make(), so it has to be set before that call.
    std::function<QCoro::Task<>()> onRefresh;

    std::unique_ptr<HomeDiscoveryView> make(HomeDiscoveryView::Inputs inputs, bool withDaily = false)
    {
        HomeDiscoveryView::Actions actions;
        actions.onRefresh = onRefresh;
        actions.onOpenBook = [this](BookModel model) { opened.append(u"book:"_s + model.id); };
        actions.onOpenAuthor = [this](QString name) { opened.append(u"author:"_s + name); };
        actions.onSaveScreenshot = [this] { opened.append(u"save"_s); };
        // Starts the task at once and ignores its name, so a test needs no queue to see scheduled
        // work happen.
        actions.scheduleTask = [](QString, std::function<QCoro::Task<>()> task) { return task(); };
        HomeDiscoveryView::Services services {store, nullptr, nullptr};
        if (withDaily) {
            // Today's reasons are stored, so the assistant is never asked.
            services.daily = std::make_shared<DailyDiscoveryService>(store,
                std::make_shared<AiAssistantService>(
                    AiAssistantService::Context {{session.api, session.region, session.deviceIds, session.clock}},
                    session.chainOver(std::make_unique<FakeHttpClient>()), *users));
        }
        auto view = std::make_unique<HomeDiscoveryView>(clock, services, actions, std::move(inputs));
        view->resize(600, 900);
        view->show(); // the shelves lay their cards out once they have a width
        // Finishes the state's pending task and then the posted events, so the shelves are filled
        // and laid out when make() returns.
        runTask(clock, view->state().persisted());
        QCoreApplication::processEvents();
        return view;
    }
    // The day's stored reasons, as the daily service reads them back without asking.
    void storeReasons(const QString &owner, const QMap<QString, QString> &reasons)
    {
        // Written by hand as {"day":"...","reasons":{"b1":"..."}}. Nothing is escaped, so ids and
        // reasons must not contain quotes or backslashes.
        QString body = u"{\"day\":\"%1\",\"reasons\":{"_s.arg(
            HomeDiscoverySelection::dayKey(QDateTime::fromMSecsSinceEpoch(kMarch5)));
        QStringList pairs;
        for (auto it = reasons.begin(); it != reasons.end(); ++it)
            pairs += u"\"%1\":\"%2\""_s.arg(it.key(), it.value());
        body += pairs.join(u',') + u"}}"_s;
        // The key ends in the owner, so reasons stored for "guest" are found by a view whose
        // inputs name no other owner.
        runTask(clock, store->setString(DailyDiscoveryService::kRecordPrefix + u"books."_s + owner, body));
    }
};

QStringList sectionNames(const HomeDiscoveryView &view)
{
    QStringList names;
    // findChildren walks the object tree, so the names come in the order of the child lists, not
    // by position on screen. Widgets without a sectionKey property are skipped.
    for (QWidget *section : view.content()->findChildren<QWidget *>()) {
        if (section->property("sectionKey").isValid())
            names += section->property("sectionKey").toString();
    }
    return names;
}

QString text(const QWidget *root, const QString &name)
{
    const auto *label = root->findChild<QLabel *>(name);
    // A missing label gives an empty string, so a comparison with real text fails instead of
    // crashing.
    return label ? label->text() : QString();
}

TEST(HomeDiscoveryView, TheContinueRowIsForSignedInReadersWithEntriesOnly)
{
    const QList<BookContinueReadingEntry> entries {{book(u"c1"_s, u"x"_s), 0.4, {}}};
    // The guest row has entries and the last row has a reader without them, so each of the two
    // conditions is seen to hide the row by itself.
    const struct {
        const char *name;
        QString owner;
        QList<BookContinueReadingEntry> entries;
        bool shown;
    } rows[] = {{"guestWithEntries", u"guest"_s, entries, false}, {"readerWithEntries", u"u1"_s, entries, true},
        {"readerWithout", u"u1"_s, {}, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture fixture;
        const auto view = fixture.make({.continueReading = row.entries, .ownerId = row.owner});
        EXPECT_EQ(sectionNames(*view).contains(u"continue"_s), row.shown);
        EXPECT_EQ(view->content()->findChild<QWidget *>(u"home-continue-c1"_s) != nullptr, row.shown);
    }
    Fixture fixture;
    const auto view = fixture.make({.continueReading = entries, .ownerId = u"u1"_s});
    // The three book shelves are expected although no books were given: an empty shelf keeps its
    // place. The entry's progress of 0.4 reads as 40%.
    EXPECT_EQ(sectionNames(*view),
        (QStringList {u"header"_s, u"media"_s, u"continue"_s, u"Тұлғалық даму"_s, u"Қазақ әдебиеті"_s,
            u"Әлем әдебиеті"_s, u"articles"_s, u"stories"_s, u"footer"_s}));
    EXPECT_EQ(text(view->content(), u"home-continue-percent-c1"_s), u"40% оқылды"_s);
}

TEST(HomeDiscoveryView, TheDaysPickSaysAiOnlyWithAReasonForThatVeryBook)
{
    const QList<BookModel> books {book(u"b1"_s, u"cat-alem-adebieti"_s), book(u"b2"_s, u"cat-alem-adebieti"_s)};
    // Which of the two books is picked is not written down here. The first block learns it, and
    // the later blocks rely on the same day and books giving the same pick in a fresh fixture.
    QString daily;
    {
        Fixture fixture;
        const auto view = fixture.make({.books = books});
        ASSERT_EQ(view->state().selected(HomeDiscoveryState::kDailyShelf).size(), 1);
        daily = view->state().selected(HomeDiscoveryState::kDailyShelf).first().id;
        // The date is day.month: 5 March reads 5.3.
        EXPECT_EQ(text(view->content(), u"home-daily-line"_s), u"Бүгінгі ұсынылым · 5.3"_s);
        EXPECT_EQ(text(view->content(), u"home-daily-badge"_s), u"Күннің таңдауы"_s);
        EXPECT_EQ(text(view->content(), u"home-daily-reason"_s), u"Жаңа ой мен жаңа шығармаға бүгін бір қадам."_s);
    }
    const QString other = daily == u"b1"_s ? u"b2"_s : u"b1"_s;
    {
        Fixture fixture;
        // The only reason belongs to the book that was not picked. The copy was loaded, as
        // hasAny() shows, but the badge must keep its ordinary wording.
        fixture.storeReasons(u"guest"_s, {{other, u"Басқа кітаптың себебі"_s}});
        const auto view = fixture.make({.books = books}, true);
        EXPECT_TRUE(view->state().dailyCopy().hasAny());
        EXPECT_EQ(text(view->content(), u"home-daily-badge"_s), u"Күннің таңдауы"_s);
    }
    {
        Fixture fixture;
        // With the reason under the picked book's id, the badge changes and the reason replaces
        // the default sentence.
        fixture.storeReasons(u"guest"_s, {{daily, u"Бүгін оқуға тұрарлық"_s}});
        const auto view = fixture.make({.books = books}, true);
        EXPECT_EQ(text(view->content(), u"home-daily-badge"_s), u"AI іріктеуі"_s);
        EXPECT_EQ(text(view->content(), u"home-daily-reason"_s), u"Бүгін оқуға тұрарлық"_s);
    }
    // Without books there is no pick: the header ends with the tab bar.
    Fixture fixture;
    const auto view = fixture.make({});
    EXPECT_EQ(view->content()->findChild<QWidget *>(u"home-daily-card"_s), nullptr);
}

TEST(HomeDiscoveryView, ShelvesCarryTheirKeysAndPlaceholders)
{
    Fixture fixture;
    QList<BookModel> books;
    // w1 gets an author made of spaces and w2 a real name. Both go to the world literature shelf,
    // which leaves the personal growth shelf empty for the placeholder check.
    for (int i = 1; i <= 2; ++i)
        books += book(u"w%1"_s.arg(i), u"cat-alem-adebieti"_s, i == 1 ? std::optional<QString>(u"   "_s) : u"Абай"_s);
    // The article and the story share the family "general": the text shelf accepts it, the story
    // shelf filters it out. The upload with id u1 becomes a summary card named with "upload_u1".
    const auto view = fixture.make({.books = books,
        .mediaSummaries = {MediaBookSummary(UploadedMediaItem {.id = u"u1"_s, .mediaType = u"audio"_s})},
        .articles = {article(u"a1"_s, u"general"_s)},
        .stories = {article(u"s1"_s, u"general"_s)},
        .loading = false});
    QWidget *content = view->content();
    QWidget *world = content->findChild<QWidget *>(u"home-book-section-Әлем әдебиеті"_s);
    ASSERT_NE(world, nullptr);
    EXPECT_NE(content->findChild<QWidget *>(u"home-book-section-Тұлғалық даму"_s), nullptr);
    EXPECT_NE(content->findChild<QWidget *>(u"home-summary-upload_u1"_s), nullptr);
    EXPECT_NE(content->findChild<QWidget *>(u"home-text-a1"_s), nullptr);
    // A story shelf whose items are all of the other family shows its placeholder.
    QWidget *stories = content->findChild<QWidget *>(u"home-text-section-Әңгімелер"_s);
    ASSERT_NE(stories, nullptr);
    QStringList texts;
    for (const QLabel *label : stories->findChildren<QLabel *>())
        texts += label->text();
    EXPECT_TRUE(texts.contains(u"Бұл бөлімде әзірге мәтін жоқ."_s));
    QStringList growth;
    for (const QLabel *label :
        content->findChild<QWidget *>(u"home-book-section-Тұлғалық даму"_s)->findChildren<QLabel *>())
        growth += label->text();
    EXPECT_TRUE(growth.contains(u"Бұл бөлімдегі кітаптар әлі қосылмаған."_s));
    // A book whose author is only spaces opens the book from its author line.
    view->show();
    view->resize(360, 900);
    QCoreApplication::processEvents();
    // Looked up after the resize and the event pass, so the pointers belong to the cards as the
    // new width left them.
    auto *blank = content->findChild<Pressable *>(u"home-book-author-w1"_s);
    auto *named = content->findChild<Pressable *>(u"home-book-author-w2"_s);
    ASSERT_TRUE(blank && named);
    blank->press();
    named->press();
    EXPECT_EQ(fixture.opened, (QStringList {u"book:w1"_s, u"author:Абай"_s}));
}

// Pulling rotates the shelves at once, then the pull waits until the page's refresh has finished.
TEST(HomeDiscoveryView, APullRotatesTheShelvesThenWaitsForTheRefresh)
{
    Fixture fixture;
    std::optional<int> rotationSeen;
    // The callback must exist before the view does, so it reaches the view through this pointer,
    // which is filled in after make().
    HomeDiscoveryView *shown = nullptr;
    fixture.onRefresh = [&]() -> QCoro::Task<> {
        rotationSeen = shown->state().rotation();
        co_await fixture.clock.delay(std::chrono::seconds(5));
    };
    const auto view = fixture.make({.books = {book(u"b1"_s, u"cat-alem-adebieti"_s)}});
    shown = view.get();
    view->pullToRefresh()->refresh();
    // The callback noted the rotation as it started, so a value of 2 shows that the shelves had
    // turned before the page's refresh was asked for.
    EXPECT_EQ(rotationSeen, 2);
    EXPECT_TRUE(view->pullToRefresh()->isRefreshing());
    // Ends the five-second delay inside the callback; the pull may stop only then.
    fixture.clock.advance(std::chrono::seconds(5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->pullToRefresh()->isRefreshing());
}

TEST(HomeDiscoveryView, TheSaveMenuExistsOnlyWhenSavingIsOffered)
{
    Fixture fixture;
    const auto without = fixture.make({});
    EXPECT_EQ(without->content()->findChild<QWidget *>(u"home-more-menu"_s), nullptr);
    const auto with = fixture.make({.canSaveScreenshot = true});
    EXPECT_NE(with->content()->findChild<QWidget *>(u"home-more-menu"_s), nullptr);
}

// The page hands the same inputs over many times while it starts: they build nothing. While the view is hidden (a
// page being put together, another tab in front), new inputs wait: one build is made when it is shown, or when its
// content is asked for, from the latest inputs.
TEST(HomeDiscoveryView, OnlyNewInputsBuildAndWhileHiddenOnceFromTheLatest)
{
    Fixture fixture;
    const auto view = fixture.make({.books = {book(u"b1"_s, u"cat-alem-adebieti"_s)}});
    // The address of the content widget serves as the mark of a build: the same pointer means
    // nothing was rebuilt.
    QWidget *shown = view->scrollArea()->widget();
    ASSERT_NE(shown, nullptr);
    view->setInputs(view->inputs());
    EXPECT_EQ(view->scrollArea()->widget(), shown);
    // Only the loading flag differs, which is enough for an immediate build because the view is
    // visible.
    view->setInputs({.books = {book(u"b1"_s, u"cat-alem-adebieti"_s)}, .loading = true});
    EXPECT_NE(view->scrollArea()->widget(), shown);
    shown = view->scrollArea()->widget();
    view->hide();
    for (const QString &owner : {u"u1"_s, u"u2"_s, u"u3"_s}) {
        // Each owner brings an entry with its own id, so the content built later tells which
        // inputs it came from.
        view->setInputs({.continueReading = {{book(u"c-"_s + owner, u"x"_s), 0.5, {}}}, .ownerId = owner});
        EXPECT_EQ(view->scrollArea()->widget(), shown);
    }
    view->show();
    QWidget *rebuilt = view->scrollArea()->widget();
    EXPECT_NE(rebuilt, shown);
    // u3 was set last: its row is there and u2's is not, so the earlier waiting inputs were
    // replaced rather than built in turn.
    EXPECT_NE(rebuilt->findChild<QWidget *>(u"home-continue-c-u3"_s), nullptr);
    EXPECT_EQ(rebuilt->findChild<QWidget *>(u"home-continue-c-u2"_s), nullptr);
    // Asked for while hidden, the content is the latest.
    view->hide();
    view->setInputs({.continueReading = {{book(u"c-u4"_s, u"x"_s), 0.5, {}}}, .ownerId = u"u4"_s});
    // Reading scrollArea() does not trigger the waiting build; the content() call below does.
    EXPECT_EQ(view->scrollArea()->widget(), rebuilt);
    EXPECT_NE(view->content()->findChild<QWidget *>(u"home-continue-c-u4"_s), nullptr);
    // A view never shown has its content once asked for it.
    HomeDiscoveryView fresh(fixture.clock, {fixture.store, nullptr, nullptr}, {}, {.ownerId = u"u5"_s});
    EXPECT_EQ(fresh.scrollArea()->widget(), nullptr);
    ASSERT_NE(fresh.content(), nullptr);
    EXPECT_EQ(sectionNames(fresh).first(), u"header"_s);
}

} // namespace
} // namespace home_discovery_view_test
