#include "app/platform/http/qt_http_client.h"
#include "app/screens/articles/article_reader_screen.h"
#include "app/services/account/user_service.h"
#include "app/services/articles/article_service.h"
#include "app/theme/display_settings.h"
#include "app/widgets/articles/editable_segments_list.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/segments/article_segments_view.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_reader_stand_in_test {
namespace {

using fake_article_reader::done;
using fake_article_reader::paragraphs;

// Fixed answers keep the screen independent of the machine's theme and stored settings; isLoaded()
// is true so that the settings count as ready from the start.
class PlainSettings : public DisplaySettings {
public:
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// This is a base class and not a fixture member because bases are built in the order they are
// listed: standIn already exists when settings() is called to initialise SessionStandIn. A member
// of the fixture would be built after both bases.
struct StandInServer {
    BackendStandIn standIn;

    ApiSettings settings() const
    {
        ApiSettings settings;
        settings.primaryBaseUrl = standIn.url({}).toString();
        return settings;
    }
};

// The reader over its real article and user services, against the HTTPS stand-in; the open event, the snapshot
// and the flags stay on the device.
class ArticleReaderStandIn : public testing::Test, public StandInServer, public SessionStandIn {
protected:
    ArticleReaderStandIn()
        : SessionStandIn(settings())
    {
        // The plain pointer has to be taken before the move, because the unique_ptr is empty
        // afterwards. The service owns the client from then on; m_userWire and m_wire are there
        // only for settle() to count requests.
        auto userWire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        m_userWire = userWire.get();
        users = std::make_shared<UserService>(userContext(), std::move(userWire));
        auto wire = std::make_unique<QtHttpClient>(standIn.clientOptions());
        m_wire = wire.get();
        // The article service receives a plain pointer to the user service, so users has to be
        // built first.
        articles = std::make_shared<ArticleService>(
            ArticleService::Context {{api, region, deviceIds, clock}, preferences, &tokens, nullptr, nullptr},
            users.get(), std::move(wire));
        DisplaySettings::provide(&navigator, &displaySettings);
        navigator.addWidget(new QWidget);
        navigator.resize(420, 760);
        navigator.show();
    }

    // Starts from the real sources over both services and replaces three of them. The lambdas
    // capture this, so a screen that holds them must not outlive the fixture.
    ArticleReaderState::Sources sources()
    {
        ArticleReaderState::Sources sources = ArticleReaderState::Sources::over(articles, users);
        sources.findSnapshotArticle
            = [this](QString) { return fake_article_reader::answerAfter(clock, 0ms, std::optional<ArticleModel>()); };
        // Keeps the source strings in call order, so comparing the whole list catches a second
        // open event as well as a missing one.
        sources.trackOpen = [this](ArticleModel, QString source) {
            openEvents << source;
            return done();
        };
        sources.readActionFlags = [this](QString) {
            return fake_article_reader::answerAfter(clock, 0ms, std::pair {false, false});
        };
        return sources;
    }

    // Runs until the wires are quiet; time moves only when nothing is under way.
    void settle()
    {
        RunTaskOptions options;
        // The clock knows nothing of real requests. Without this check the one-second delay could
        // run out before a reply had arrived. Each service has its own client, so both counts are
        // needed.
        options.outsideWorkPending
            = [this] { return m_wire->activeRequestCount() > 0 || m_userWire->activeRequestCount() > 0; };
        runTask(clock, clock.delay(1s), options);
    }

    // Declared before navigator, so the settings are destroyed after it. In the same way users
    // follows after articles, which was given a plain pointer to it.
    PlainSettings displaySettings;
    Navigator navigator;
    std::shared_ptr<UserService> users;
    std::shared_ptr<ArticleService> articles;
    QStringList openEvents;

private:
    QtHttpClient *m_wire = nullptr;
    QtHttpClient *m_userWire = nullptr;
};

// The record passed to the screen has one paragraph and the server's copy has two. The first is
// enough to show content with no reply, and the second can only come from the GET, so the two
// stages can be told apart.
TEST_F(ArticleReaderStandIn, ARecordWithContentOpensAtOnceIsCachedFetchedOnceAndMarkedRead)
{
    const ordered_json remote {
        {"id", "a1"}, {"title", "Тақырып"}, {"contentJson", paragraphs({u"Бірінші"_s, u"Екінші"_s}).toStdString()}};
    standIn.route("GET", u"/api/Articles/a1"_s, StandInAnswer::json(QByteArray::fromStdString(remote.dump())));
    standIn.route("POST", u"/api/Articles/a1/read"_s, StandInAnswer::json("{}"));

    auto *screen = new ArticleReaderScreen(clock, sources(),
        {.article = ArticleModel {.id = u"a1"_s, .title = u"Тақырып"_s, .contentJson = paragraphs({u"Бірінші"_s})}});
    navigator.push(screen);
    screen->start();
    // Shown from the record before any answer.
    EXPECT_FALSE(screen->state().isLoading());
    EXPECT_TRUE(screen->findChild<ArticleSegmentsView *>(u"article-reader-segments"_s));

    settle();
    // One request of each kind: content in the record does not save the fetch, and replacing that
    // content does not mark the article as read a second time.
    EXPECT_EQ(standIn.requests("GET", u"/api/Articles/a1"_s).size(), 1u);
    EXPECT_EQ(standIn.requests("POST", u"/api/Articles/a1/read"_s).size(), 1u);
    EXPECT_EQ(openEvents, QStringList {u"article_reader_open"_s});
    // The changed copy replaced the content while the reader was at the top.
    EXPECT_EQ(fake_article_reader::textsOf(screen->state().segments()), (QStringList {u"Бірінші"_s, u"Екінші"_s}));
    // Asks the service and not the screen, so this checks that opening the article stored a copy
    // with content, beyond merely showing it.
    QCoro::Task<std::optional<ArticleModel>> reading = articles->loadCachedArticle(u"a1"_s);
    const std::optional<ArticleModel> cached = runTask(clock, std::move(reading));
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->hasContent());
}

namespace {

// The visible editable list; a column being replaced lingers hidden until its deferred delete.
EditableSegmentsList *editableList(ArticleReaderScreen *screen)
{
    // findChildren() is needed because two lists can carry this name for a while, and findChild()
    // might return the hidden one. The result is null when no list is visible.
    for (auto *list : screen->findChildren<EditableSegmentsList *>(u"article-reader-segments"_s)) {
        if (list->isVisibleTo(screen))
            return list;
    }
    return nullptr;
}

// An edit is kept in the raw segment under "edited_text". An unedited segment gives an empty
// string, which never equals the texts expected here. The document must be loaded and position
// must be a valid index.
QString editedTextAt(const ArticleReaderState &state, qsizetype position)
{
    const ordered_json &raw = state.document()->rawSegments()[size_t(position)];
    return raw.contains("edited_text") ? QString::fromStdString(raw["edited_text"].get<std::string>()) : QString();
}

} // namespace

// Each of the three paragraphs has its own part: 0 is edited and saved, 1 is edited during the
// save, 2 is underlined during the save. The PUT's reply holds an id and a title but no content,
// so the edits checked at the end cannot have come from it.
TEST_F(ArticleReaderStandIn, EditsTriedWhileASaveWaitsForTheServerAreNeverLostUnderItsReply)
{
    const ordered_json remote {{"id", "a1"}, {"title", "Тақырып"},
        {"contentJson", paragraphs({u"Бірінші"_s, u"Екінші"_s, u"Үшінші"_s}).toStdString()}};
    standIn.route("GET", u"/api/Articles/a1"_s, StandInAnswer::json(QByteArray::fromStdString(remote.dump())));
    standIn.route("POST", u"/api/Articles/a1/read"_s, StandInAnswer::json("{}"));
    StandInAnswer held = StandInAnswer::json(R"({"id":"a1","title":"Тақырып"})");
    // The gate is shared, so opening it later through held lets the registered answer go.
    held.gate = std::make_shared<StandInGate>();
    standIn.route("PUT", u"/api/Articles/a1"_s, held);
    signIn();

    ArticleReaderState::Sources editorSources = sources();
    const UserModel editor = UserModel::fromJson(ordered_json {{"id", "5"}, {"role", "editor"}});
    editorSources.currentUser
        = [this, editor] { return fake_article_reader::answerAfter(clock, 0ms, std::optional<UserModel>(editor)); };
    // Both user sources give the same editor, so canEdit() does not depend on which of them is
    // asked first.
    editorSources.localUser = editorSources.currentUser;
    // Only the id is given here, so the paragraphs come from the GET and settle() has to run
    // before one can be edited.
    auto *screen = new ArticleReaderScreen(clock, std::move(editorSources), {.articleId = u"a1"_s});
    // A save goes through this callback to the real article service and becomes the PUT that the
    // gate holds.
    screen->setContentUpdater([this](ArticleContentUpdate update) { return articles->updateArticleContent(update); });
    navigator.push(screen);
    screen->start();
    settle();
    const ArticleReaderState &state = screen->state();
    ASSERT_TRUE(state.canEdit());
    ASSERT_TRUE(editableList(screen));

    screen->startEditingSegment(0);
    runPendingEvents();
    // The list is looked up afresh after events have run, because starting an edit may replace the
    // column and leave an earlier pointer stale.
    ASSERT_TRUE(editableList(screen) && editableList(screen)->field());
    editableList(screen)->field()->setPlainText(u"Бірінші, түзетілді"_s);
    screen->saveEditingSegment();
    runPendingEvents();
    // Finishing a paragraph changes the document but sends nothing; the PUT waits for the save
    // button.
    ASSERT_TRUE(state.hasPendingChanges());

    // While the server holds the save, the editor goes on with the next paragraphs: a double tap, the sheet's edit
    // and its underline.
    QObject context;
    // Starts as true so that the test fails if the gate's callback never runs. The other two start
    // as false, which merely skips their later checks.
    bool rowsTookInput = true;
    bool editTaken = false;
    bool underlineTaken = false;
    // Registered before the click, so the arrival of the PUT cannot be missed. It runs inside the
    // settle() that follows, while the locals captured by reference still exist.
    held.gate->whenReached(&context, [&] {
        EditableSegmentsList *rows = editableList(screen);
        rowsTookInput = rows && rows->isEnabled();
        if (rows && rows->row(1)) {
            QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
            // sendEvent() handles the event before it returns, so the event may live on the stack.
            // A disabled QWidget ignores mouse events, so with disabled rows this opens no editor.
            QCoreApplication::sendEvent(rows->row(1), &twice);
        }
        screen->startEditingSegment(1);
        runPendingEvents();
        if (EditableSegmentsList *now = editableList(screen); now && now->field()) {
            now->field()->setPlainText(u"Екінші, түзетілді"_s);
            screen->saveEditingSegment();
            runPendingEvents();
        }
        // Read back from the state, since the reader may take or refuse an edit during a save. The
        // checks after the reply hold it only to what it took.
        editTaken = editedTextAt(state, 1) == u"Екінші, түзетілді"_s;
        screen->toggleUnderlineSegment(2);
        runPendingEvents();
        underlineTaken = state.segments()[2].isUnderlined();
        // Opened last, so that the attempts above come before the reply. Until then the PUT stays
        // active and settle() sees it as pending.
        held.gate->open();
    });
    QPushButton *save = screen->findChild<QPushButton *>(u"article-reader-save-changes"_s);
    ASSERT_TRUE(save && save->isEnabled());
    save->click();
    settle();

    const std::vector<StandInRequest> sent = standIn.requests("PUT", u"/api/Articles/a1"_s);
    // A single PUT shows that the attempts made during the save did not send one of their own.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(QString::fromUtf8(sent[0].body).contains(u"Бірінші, түзетілді"_s));
    ASSERT_FALSE(state.isSaving());
    // The rows waited for the reply; whatever the reader took meanwhile is still there and still unsaved.
    EXPECT_FALSE(rowsTookInput);
    if (editTaken || underlineTaken) {
        EXPECT_TRUE(state.hasPendingChanges());
    }
    if (editTaken) {
        EXPECT_EQ(editedTextAt(state, 1), u"Екінші, түзетілді"_s);
    }
    if (underlineTaken) {
        EXPECT_TRUE(state.segments()[2].isUnderlined());
    }
    EXPECT_EQ(editedTextAt(state, 0), u"Бірінші, түзетілді"_s);

    // After the reply the rows take edits again.
    ASSERT_TRUE(editableList(screen) && editableList(screen)->isEnabled());
    screen->startEditingSegment(1);
    runPendingEvents();
    EditableSegmentsList *rows = editableList(screen);
    ASSERT_TRUE(rows && rows->field());
    // The same text as in the attempt during the save, so the result is the same whether or not
    // that attempt was taken.
    rows->field()->setPlainText(u"Екінші, түзетілді"_s);
    screen->saveEditingSegment();
    EXPECT_TRUE(state.hasPendingChanges());
    EXPECT_EQ(editedTextAt(state, 1), u"Екінші, түзетілді"_s);
}

} // namespace
} // namespace article_reader_stand_in_test
