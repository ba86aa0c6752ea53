/*
 * Checks the hub controller's chat, translation, image, script and attachment flows, with its
 * quotas, polling and automatic saves. The fixture wires real services to scripted HTTP clients,
 * queued file dialogs and a temporary home folder. Most tests open a hub through opened(), which
 * finishes a first refresh, then run a hub coroutine against the fake clock and read state,
 * notices, requests and saved files. Answers marked as held stop a coroutine halfway, so a test
 * can change the mode, type or close the hub before the reply arrives.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/platform/http/http_error.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_chat_attachment_service.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_voice_input.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ai_hub_controller_test {
namespace {

const QString kCapabilities = u"/api/ai-assistant/capabilities"_s;
const QString kJobs = u"/api/ai-assistant/jobs"_s;
const QString kArticleJobs = u"/api/ai-assistant/article-jobs"_s;
const QString kTranslateJobs = u"/api/ai-assistant/translate-jobs"_s;
const QString kImageJobs = u"/api/ai-assistant/image-jobs"_s;

// Produces a real encoded picture of the given size, because the hub looks at the content of what
// it saves or attaches and made-up bytes would be refused.
QByteArray encoded(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x2F654B));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Assistant jobs carry their time under "updatedAtUtc", unlike the "updatedAt" of book jobs. An
// empty address leaves "imageUrl" out entirely. Minutes below ten are padded, so 5 gives
// 2025-01-01T00:05:00Z.
ordered_json job(const std::string &id, const std::string &type, const std::string &status, int minute,
    const std::string &imageUrl = {})
{
    ordered_json item {{"id", id}, {"operationType", type}, {"status", status},
        {"updatedAtUtc", "2025-01-01T00:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00Z"}};
    if (!imageUrl.empty())
        item["imageUrl"] = imageUrl;
    return item;
}

FakeHttpAnswer jobsAnswer(const std::vector<ordered_json> &jobs)
{
    // The explicit array keeps an empty list as [] rather than null.
    ordered_json list = ordered_json::array();
    for (const ordered_json &item : jobs)
        list.push_back(item);
    return FakeHttpAnswer::json(QByteArray::fromStdString(ordered_json {{"jobs", list}}.dump()));
}

// A start request is answered with a single object under "job", while the listing uses an array
// under "jobs".
FakeHttpAnswer startAnswer(const ordered_json &started)
{
    return FakeHttpAnswer::json(QByteArray::fromStdString(ordered_json {{"job", started}}.dump()));
}

// A hub over the assistant's clients on a scripted wire, a picker answering from a queue, a scripted image
// download and a Downloads folder in a temporary home.
class AiHubControllerTest : public testing::Test, public SessionStandIn {
protected:
    AiHubControllerTest()
    {
        // Saves go to the user's Downloads folder, so the home is moved into the temporary
        // directory. XDG_CONFIG_HOME moves too, since a user-dirs.dirs file in the real
        // configuration could name another Downloads folder. The downloads member is constructed
        // before this body runs, so the redirect works only because the folder is looked up at the
        // time of saving.
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        home = m_root.path() + u"/home"_s;
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + u"/config"_s).toUtf8());
        // An empty listing is the default, so a test that isn't about listed jobs doesn't have to
        // script one.
        wire.answer("GET", kJobs, jobsAnswer({}));
    }
    ~AiHubControllerTest() override
    {
        // The environment is restored last. Work released by runOut() may still save a file, and
        // it must find the temporary home rather than the real one.
        hub.reset();
        clock.runOut();
        qputenv("HOME", m_savedHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // Builds a hub without refreshing it. Each call replaces the previous hub, so a reference
    // returned earlier dangles from then on. There is no book service here, so tests that need
    // book data write it into the state.
    AiHubController &make()
    {
        auto services = std::make_shared<AiHubServices>();
        services->users = hubUsers.get();
        services->assistant
            = std::make_unique<AiAssistantService>(AiAssistantService::Context {{api, region, deviceIds, clock}},
                chainOver(std::make_unique<SharedHttpClient>(wire)), *services->users);
        services->images = std::make_unique<AiImageService>(*services->users,
            AiImageService::Context {{api, region, deviceIds, clock}},
            chainOver(std::make_unique<SharedHttpClient>(wire)));
        // Records the exact text it was given and replies with a fixed word, so a test can check
        // both what was sent for conversion and where the reply ends up.
        services->convertToKazakh = [this](QString text) -> QCoro::Task<QString> {
            converted.append(text);
            co_return u"қазақша"_s;
        };
        AiHubController::Dependencies deps;
        deps.clock = &clock;
        deps.services = services;
        deps.imageDownloads = &imageWire;
        deps.downloads = &downloads;
        deps.attachments = std::make_shared<AiChatAttachmentService>(dialogs);
        // The clipboard text, like the attachment choice below, is read when the hub asks for it,
        // so a test can change either after the hub exists.
        deps.clipboardText = [this] { return clipboard; };
        // This is null unless the test has created the voice controller before calling make() or
        // opened(). Setting it later has no effect on a hub that already exists.
        deps.voice = voiceController.get();
        deps.chooseAttachment = [this]() -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> choice = attachmentChoice;
            co_return choice;
        };
        hub = std::make_unique<AiHubController>(std::move(deps));
        QObject::connect(hub.get(), &AiHubController::notice, hub.get(),
            [this](const QString &text, bool) { notices.append(text); });
        return *hub;
    }

    // A hub whose first refresh has finished with this capability.
    AiHubController &opened(const ordered_json &capability = ordered_json::object())
    {
        wire.answer("GET", kCapabilities, FakeHttpAnswer::json(QByteArray::fromStdString(capability.dump())));
        AiHubController &made = make();
        runTask(clock, made.refreshHubData(true));
        // Lets work that the refresh left ready to run go on before the test looks at the state.
        clock.advance(0ms);
        return made;
    }

    // Lets detached work (an automatic save and its worker) finish.
    void settle()
    {
        // A worker's result comes back through the event loop, and handling it may start another
        // worker, so the two have to be drained in turn. Twenty rounds put a bound on this where
        // no single signal marks the end.
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(0ms);
        }
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }

    // A folder that doesn't exist gives an empty list, so "nothing saved" also holds when
    // Downloads was never created.
    QStringList downloadsFolder() const { return QDir(home + u"/Downloads"_s).entryList(QDir::Files); }
    // Writes the bytes under any name, so the extension and the content can disagree on purpose.
    // The file is closed when the method returns, before the hub opens it.
    QString picture(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_root.path() + u"/"_s + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Answers one dialog with all the paths at once. The final check compares the total, so the
    // hub must start without images. A failed ASSERT leaves only this helper and not the test that
    // called it.
    void addImages(AiHubController &c, int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << picture(u"p"_s + QString::number(i) + u".png"_s, encoded({40, 30}, "PNG"));
        dialogs.answers.push_back(paths);
        run(c.pickSourceImages());
        ASSERT_EQ(c.state().sourceImages.size(), count);
    }

    // Declared first so that it is destroyed last: the folder is removed once nothing else in the
    // fixture can write to it.
    QTemporaryDir m_root;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
    QString home;
    FakeHttpClient userWire;
    // The owner's user service, which the hub borrows.
    std::unique_ptr<UserService> hubUsers = userServiceOver(userWire);
    FakeHttpClient wire;
    FakeHttpClient imageWire;
    GalleryExportService downloads {clock};
    FakeFileDialogs dialogs;
    QString clipboard;
    std::optional<QString> attachmentChoice;
    // Stands before the hub, which keeps only a plain pointer to it, so default destruction also
    // removes the hub first.
    std::unique_ptr<AiVoiceInputController> voiceController;
    QStringList converted;
    QStringList notices;
    std::unique_ptr<AiHubController> hub;
};

TEST_F(AiHubControllerTest, WithoutACapabilityNothingIsExhaustedAndTheTierComesFromTheUser)
{
    // A failed capability request must still end the loading state. Unknown limits are shown as
    // dashes and do not count as used up, so the user can go on sending.
    wire.answer("GET", kCapabilities, FakeHttpAnswer::status(500));
    AiHubController &c = make();
    run(c.refreshHubData(true));
    EXPECT_FALSE(c.state().loadingInitial);
    EXPECT_FALSE(c.state().capability);
    EXPECT_TRUE(c.state().capabilityError);
    EXPECT_FALSE(c.textQuotaExhausted());
    EXPECT_FALSE(c.imageQuotaExhausted());
    EXPECT_EQ(c.effectiveTier(), u"guest"_s);
    const AiHubBanner banner = c.banner();
    QStringList labels;
    for (const AiHubBanner::Pill &pill : banner.pills)
        labels << pill.label;
    EXPECT_EQ(labels, (QStringList {u"Деңгей: Қонақ"_s, u"Мәтін: —"_s, u"Сурет: —"_s}));
    EXPECT_EQ(banner.summary, u"Лимиттер уақытша жүктелмеді. Дегенмен сұраныс жіберіп көре аласыз."_s);
    EXPECT_TRUE(banner.showSignIn);
}

TEST_F(AiHubControllerTest, TheTargetLanguageIsOneTheServerOffers)
{
    // "kk" is not on offer in the first row, so the target becomes "en", the first language
    // listed. With an empty list there is nothing to pick from and the target is "kk".
    const struct {
        const char *name;
        ordered_json languages;
        QString target;
    } rows[] = {
        {"enAndRuOnly",
            ordered_json::array({{{"code", "en"}, {"label", "English"}}, {{"code", "ru"}, {"label", "Ru"}}}), u"en"_s},
        {"noneOffered", ordered_json::array(), u"kk"_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(opened({{"translationLanguages", row.languages}}).state().targetLanguage, row.target);
    }
}

TEST_F(AiHubControllerTest, QuotasAndImageSizesFollowTheCapability)
{
    // An unlimited account ignores a remainder of 0, and a missing remainder is not read as 0 even
    // when some use is reported. The image limit is held between 64 and 512: 2048 becomes 512, 32
    // becomes 64, 256 stays, and no limit at all gives 512.
    const struct {
        const char *name;
        ordered_json capability;
        bool textExhausted;
        int maxDimension;
    } rows[] = {
        {"noneLeft", {{"usage", {{"textRemainingToday", 0}}}}, true, 512},
        {"noneLeftButUnlimited", {{"isUnlimited", true}, {"usage", {{"textRemainingToday", 0}}}}, false, 512},
        {"remainderUnknown", {{"usage", {{"textUsedToday", 9}}}}, false, 512},
        {"tooLargeASize", {{"limits", {{"imageMaxDimensionPx", 2048}}}}, false, 512},
        {"tooSmallASize", {{"limits", {{"imageMaxDimensionPx", 32}}}}, false, 64},
        {"smallerSize", {{"limits", {{"imageMaxDimensionPx", 256}}}}, false, 256},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        AiHubController &c = opened(row.capability);
        EXPECT_EQ(c.textQuotaExhausted(), row.textExhausted);
        EXPECT_EQ(c.imageMaxDimensionPx(), row.maxDimension);
        // The effective size is the smaller of the chosen size and the limit, so the preset 512
        // comes down to 64 or 256 in the last two rows.
        EXPECT_EQ(c.effectiveImageDimensionPx(), row.maxDimension) << "the chosen 512 is limited";
    }
}

TEST_F(AiHubControllerTest, TheTierChoosesTheLabelAndTheBannersActions)
{
    // An unknown tier such as "premium" borrows the guest label but offers neither action. The
    // buttons therefore follow the tier itself and not the label.
    const struct {
        const char *name;
        const char *tier;
        QString label;
        bool signIn;
        bool refresh;
    } rows[] = {{"registered", "registered", u"Деңгей: Тіркелген"_s, false, true},
        {"guest", "guest", u"Деңгей: Қонақ"_s, true, true}, {"other", "premium", u"Деңгей: Қонақ"_s, false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const AiHubBanner banner = opened({{"tier", row.tier}}).banner();
        EXPECT_EQ(banner.pills.first().label, row.label);
        EXPECT_EQ(banner.showSignIn, row.signIn);
        EXPECT_EQ(banner.showRefresh, row.refresh);
    }
}

TEST_F(AiHubControllerTest, ARefreshWithoutAUserClearsTheBookState)
{
    AiHubController &c = opened();
    // Fills the book state by hand so that the refresh has something to clear. The text mode must
    // go back as well, because the books mode is for signed-in users.
    c.updateState([](AiHubState &state) {
        state.textMode = AiTextMode::Books;
        state.bookJobs.append(AiBookTranslationJob {});
        state.bookTopics.append(AiBookTranslationTopic {u"t"_s, u"Тарих"_s});
        state.bookJobsError = u"x"_s;
    });
    run(c.refreshHubData());
    EXPECT_EQ(c.state().textMode, AiTextMode::Article);
    EXPECT_TRUE(c.state().bookJobs.isEmpty());
    EXPECT_TRUE(c.state().bookTopics.isEmpty());
    EXPECT_FALSE(c.state().bookJobsError);
}

TEST_F(AiHubControllerTest, OnlyALaterCompletionIsAnnouncedAndSavedOnce)
{
    const std::string catUrl = "https://cdn.zelmora.test/images/cat.jpg";
    // The first answer serves the opening refresh and the second the poll. "done" is already
    // complete when first seen, so it is neither announced nor downloaded. "img" changes from
    // processing to completed while the hub watches, and that change triggers the notice and the
    // save.
    wire.answerSequence("GET", kJobs,
        {jobsAnswer({job("done", "image", "completed", 1, "https://cdn.zelmora.test/old.png"),
             job("img", "image", "processing", 2)}),
            jobsAnswer({job("img", "image", "completed", 3, catUrl)})});
    imageWire.answer("GET", QString::fromStdString(catUrl), FakeHttpAnswer::status(200, encoded({8, 8}, "JPEG")));
    AiHubController &c = opened();
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(downloadsFolder().isEmpty());
    EXPECT_TRUE(c.isPolling());

    // Six seconds are enough for the next poll to come due. The save it starts is detached and
    // partly runs on a worker thread, so settle() has to follow before the folder is read.
    clock.advance(6s);
    settle();
    EXPECT_EQ(notices.count(u"Сурет дайын болды"_s), 1);
    EXPECT_EQ(downloadsFolder(), QStringList {u"cat.png"_s});
    QFile saved(home + u"/Downloads/cat.png"_s);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("\x89PNG")) << "a JPEG is written as PNG";
    EXPECT_FALSE(c.isPolling());
    EXPECT_TRUE(imageWire.requests("GET", u"https://cdn.zelmora.test/old.png"_s).empty());

    // The job is still known as completed, but there is no change of status this time, so a second
    // notice or download would be a mistake.
    run(c.refreshTranslationJobs());
    EXPECT_EQ(notices.count(u"Сурет дайын болды"_s), 1);
    EXPECT_EQ(imageWire.requests().size(), 1u);
}

TEST_F(AiHubControllerTest, AFailedAutomaticSaveIsNotTriedAgain)
{
    wire.answerSequence("GET", kJobs,
        {jobsAnswer({job("img", "image", "queued", 1)}),
            jobsAnswer({job("img", "image", "completed", 2, "https://cdn.zelmora.test/a.png")})});
    imageWire.answer("GET", u"https://cdn.zelmora.test/a.png"_s, FakeHttpAnswer::status(502));
    AiHubController &c = opened();
    // This refresh sees the job complete and starts the save, which fails with 502. The next
    // refresh meets the same completed job, and the request count stays at one because the attempt
    // itself is remembered, not just its success.
    run(c.refreshTranslationJobs());
    settle();
    run(c.refreshTranslationJobs());
    settle();
    EXPECT_EQ(imageWire.requests().size(), 1u);
    EXPECT_TRUE(downloadsFolder().isEmpty());
}

TEST_F(AiHubControllerTest, ImageSavesTakeOnlyHttpsAndImageBodies)
{
    AiHubController &c = opened();
    // Turns either outcome into a string, so that a refusal and an unexpected success can be
    // compared in the same way.
    const auto failure = [&](const QString &address) {
        try {
            run(c.downloadAndSaveImage(address, u"ok"_s));
            return u"saved"_s;
        } catch (const UserError &error) {
            return error.message();
        }
    };
    // A plain http address is turned down before any request goes out, as the empty request list
    // shows.
    EXPECT_EQ(failure(u"http://cdn.zelmora.test/a.png"_s), u"Сурет сілтемесі жарамсыз"_s);
    EXPECT_TRUE(imageWire.requests().empty());
    // A status of 200 is not enough: a body that isn't a picture is reported like an empty one.
    // Other statuses appear in the message, as 404 does below.
    imageWire.answer("GET", u"https://cdn.zelmora.test/page.png"_s, FakeHttpAnswer::status(200, "<html>"));
    EXPECT_EQ(failure(u"https://cdn.zelmora.test/page.png"_s), u"Сурет бос болып қайтты"_s);
    imageWire.answer("GET", u"https://cdn.zelmora.test/gone.png"_s, FakeHttpAnswer::status(404));
    EXPECT_EQ(failure(u"https://cdn.zelmora.test/gone.png"_s), u"Суретті жүктеу сәтсіз (404)"_s);
    EXPECT_TRUE(downloadsFolder().isEmpty());
}

TEST_F(AiHubControllerTest, TheTenNewestJobsOfAKindAreKept)
{
    QList<AiAssistantTextJob> fetched;
    for (int minute = 1; minute <= 15; ++minute)
        fetched.append(AiAssistantTextJob::fromJson(job("a" + std::to_string(minute), "article", "completed", minute)));
    // This job has the latest time but no id. If it were kept it would come first, so the check on
    // "a15" also proves that it was dropped.
    fetched.append(AiAssistantTextJob::fromJson(job("", "article", "completed", 59)));
    const QList<AiAssistantTextJob> kept = AiHubController::mergeAssistantJobs(fetched, std::nullopt, {});
    // Of minutes 1 to 15 the ten newest are 15 down to 6, in that order.
    ASSERT_EQ(kept.size(), 10);
    EXPECT_EQ(kept.first().id, u"a15"_s);
    EXPECT_EQ(kept.last().id, u"a6"_s);
}

TEST_F(AiHubControllerTest, DeletingAProcessingJobSendsNothingAndTheLastQueuedOneEndsThePoll)
{
    wire.answer("GET", kJobs, jobsAnswer({job("p", "translate", "processing", 1), job("q", "article", "queued", 2)}));
    wire.answer("DELETE", kJobs + u"/q"_s, FakeHttpAnswer::status(204));
    AiHubController &c = opened();
    ASSERT_TRUE(c.isPolling());
    // Only the missing request and the unchanged list show the refusal: a job already being
    // processed stays where it is.
    run(c.deleteAssistantJob(c.state().translationJobs.first()));
    EXPECT_TRUE(wire.requests("DELETE", kJobs + u"/p"_s).empty());
    EXPECT_EQ(c.state().translationJobs.size(), 1);

    // The processing translation would keep the poll going by itself. It is removed from the state
    // so that deleting the queued article leaves nothing to follow.
    c.updateState([](AiHubState &state) {
        state.translationJobs.clear();
        state.activeTranslationJob.reset();
    });
    run(c.deleteAssistantJob(c.state().articleJobs.first()));
    EXPECT_TRUE(c.state().articleJobs.isEmpty());
    EXPECT_FALSE(c.state().activeArticleJob);
    EXPECT_FALSE(c.isPolling());
    EXPECT_TRUE(notices.contains(u"Міндет өшірілді"_s));
}

TEST_F(AiHubControllerTest, ABlankSendDoesNothing)
{
    AiHubController &c = opened();
    c.setChatInput(u"  \n "_s);
    // Read after setChatInput, so a change made by typing isn't counted. An equal revision
    // afterwards means the send left the state alone, without even an error.
    const int revision = c.state().stateRevision;
    run(c.sendChatMessage());
    EXPECT_EQ(c.state().stateRevision, revision);
    EXPECT_TRUE(wire.requests("POST", kArticleJobs).empty());
}

TEST_F(AiHubControllerTest, ATextAtTheCharacterLimitIsSentAndOneMoreIsRefused)
{
    wire.answer("POST", kTranslateJobs, startAnswer(job("t1", "translate", "queued", 1)));
    AiHubController &c = opened({{"limits", {{"textMaxCharacters", 500}}}});
    c.updateState([](AiHubState &state) { state.textMode = AiTextMode::Translate; });
    // One character over the limit: the error appears under the translation mode, nothing is sent,
    // and all 501 characters stay for the user to shorten.
    c.setChatInput(QString(501, u'а'));
    run(c.sendChatMessage());
    EXPECT_EQ(c.state().translationError, u"Мәтін көлемі 500 таңбадан аспауы керек"_s);
    EXPECT_TRUE(wire.requests("POST", kTranslateJobs).empty());
    EXPECT_EQ(c.state().translationInput.size(), 501);

    c.setChatInput(QString(500, u'а'));
    run(c.sendChatMessage());
    EXPECT_FALSE(c.state().translationError);
    EXPECT_EQ(wire.requests("POST", kTranslateJobs).size(), 1u);
    EXPECT_TRUE(c.state().translationInput.isEmpty());
    // The prompt is filed under the id from the start answer, "t1", which ties the text to the job
    // once the input is emptied.
    EXPECT_EQ(c.state().promptTurnsByJobId.value(u"t1"_s).prompt, QString(500, u'а'));
    EXPECT_TRUE(c.isPolling());
}

TEST_F(AiHubControllerTest, AnExhaustedQuotaBlocksTextSendsButNotTheScript)
{
    AiHubController &c = opened({{"usage", {{"textRemainingToday", 0}}}});
    for (const AiTextMode mode : {AiTextMode::Article, AiTextMode::Translate}) {
        c.updateState([mode](AiHubState &state) { state.textMode = mode; });
        c.setChatInput(u"Абай"_s);
        // An unchanged revision shows that the quota is checked before a pending turn is added, so
        // no message flashes up and vanishes.
        const int revision = c.state().stateRevision;
        run(c.sendChatMessage());
        EXPECT_EQ(c.state().stateRevision, revision) << "no turn is shown";
    }
    EXPECT_TRUE(wire.requests("POST", kArticleJobs).empty());
    EXPECT_TRUE(wire.requests("POST", kTranslateJobs).empty());

    // The text mode is still Translate from the loop and the quota is still used up. The send goes
    // to the converter all the same, so the section is looked at before the text mode and its
    // quota.
    c.updateState([](AiHubState &state) {
        state.section = AiHubSection::Script;
        state.scriptDirection = ScriptDirection::ZazeToKyr;
    });
    c.setChatInput(u" ابايد "_s);
    run(c.sendChatMessage());
    EXPECT_EQ(converted, QStringList {u" ابايد "_s}) << "the text as typed";
    ASSERT_EQ(c.state().localTurns.size(), 1);
    EXPECT_EQ(c.state().localTurns.first().reply, u"қазақша"_s);
    EXPECT_TRUE(c.state().scriptInput.isEmpty());
}

TEST_F(AiHubControllerTest, AFailedStartKeepsTheTextAndShowsTheClientsSentence)
{
    // After a refusal the text stays in the input, and both the pending turn and the sending flag
    // are cleared, so the user can simply try again. The message must be a readable sentence
    // rather than raw exception text.
    wire.answer("POST", kArticleJobs, FakeHttpAnswer::status(429));
    AiHubController &c = opened();
    c.setChatInput(u"Абай туралы"_s);
    run(c.sendChatMessage());
    EXPECT_EQ(c.state().articleInput, u"Абай туралы"_s);
    EXPECT_FALSE(c.state().pendingTurn);
    EXPECT_FALSE(c.state().sending);
    ASSERT_TRUE(c.state().articleError);
    EXPECT_FALSE(c.state().articleError->startsWith(u"Exception"_s));
    EXPECT_FALSE(c.state().articleError->isEmpty());
    EXPECT_TRUE(c.state().promptTurnsByJobId.isEmpty());
}

TEST_F(AiHubControllerTest, AnImageStartEmptiesThePromptAndImagesAndKeepsTheTurnTextTypedMeanwhileSurvives)
{
    // The held answer keeps the first send in flight, so the pending turn can be seen and a second
    // send tried meanwhile. It is scripted again further down for the second half.
    FakeHttpAnswer held = startAnswer(job("i1", "image", "queued", 1));
    held.held = true;
    wire.answer("POST", kImageJobs, held);
    AiHubController &c = opened();
    c.updateState([](AiHubState &state) { state.section = AiHubSection::Image; });
    addImages(c, 2);
    c.setChatInput(u"Дала"_s);
    QCoro::Task<> sending = c.sendChatMessage();
    clock.advance(0ms);
    ASSERT_TRUE(c.state().pendingTurn);
    EXPECT_EQ(c.state().pendingTurn->images.size(), 2);
    run(c.sendChatMessage()); // ignored while one is on its way
    wire.releaseHeld();
    run(std::move(sending));
    EXPECT_EQ(wire.requests("POST", kImageJobs).size(), 1u);
    // On success the prompt and the images leave the composer, while the turn stored under "i1"
    // keeps its two images for display.
    EXPECT_TRUE(c.state().imagePrompt.isEmpty());
    EXPECT_TRUE(c.state().sourceImages.isEmpty());
    EXPECT_EQ(c.state().promptTurnsByJobId.value(u"i1"_s).images.size(), 2);
    EXPECT_EQ(c.state().activeImageJob->id, u"i1"_s);

    wire.answer("POST", kImageJobs, held);
    c.setChatInput(u"Тау"_s);
    QCoro::Task<> again = c.sendChatMessage();
    clock.advance(0ms);
    // Typed while "Тау" is still on its way. The success empties the prompt only if it is still
    // the text that was sent, so "Өзен" must remain.
    c.setChatInput(u"Өзен"_s);
    wire.releaseHeld();
    run(std::move(again));
    EXPECT_EQ(c.state().imagePrompt, u"Өзен"_s);
}

TEST_F(AiHubControllerTest, ASendEndsWithItsOwnModesResultWhateverModeIsShownThen)
{
    // An article job of an earlier send is the active one.
    wire.answer("POST", kArticleJobs, startAnswer(job("a0", "article", "queued", 1)));
    AiHubController &c = opened();
    c.setChatInput(u"Абай"_s);
    run(c.sendChatMessage());
    ASSERT_EQ(c.state().activeArticleJob->id, u"a0"_s);

    // A failed article start while the translation mode is shown: its prompt stays, nothing goes under "a0".
    FakeHttpAnswer refused = FakeHttpAnswer::status(429);
    // Held so that the mode can change between the request and its refusal. The result has to go
    // to the mode that sent it, not to the one on screen when it arrives.
    refused.held = true;
    wire.answer("POST", kArticleJobs, refused);
    c.setChatInput(u"Абай туралы"_s);
    QCoro::Task<> failing = c.sendChatMessage();
    clock.advance(0ms);
    c.chooseChatMode(u"translate"_s);
    wire.releaseHeld();
    run(std::move(failing));
    EXPECT_EQ(c.state().articleInput, u"Абай туралы"_s);
    EXPECT_EQ(c.state().articleError, u"AI сұранысы тым жиі жіберілді. Сәлден кейін қайта көріңіз."_s);
    // The active article job is still "a0" at this point. Filing the failed prompt under the
    // active job would overwrite "Абай" here.
    EXPECT_EQ(c.state().promptTurnsByJobId.value(u"a0"_s).prompt, u"Абай"_s);
    EXPECT_FALSE(c.state().translationError);

    // A started image job while the article mode, with its error, is shown: the prompt and its images go with it.
    FakeHttpAnswer started = startAnswer(job("i1", "image", "queued", 2));
    // The opposite case: the start succeeds while another mode is shown. Clearing has to hit the
    // image prompt and its images and must leave the failed article text in place.
    started.held = true;
    wire.answer("POST", kImageJobs, started);
    c.chooseChatMode(u"image"_s);
    addImages(c, 2);
    c.setChatInput(u"Дала"_s);
    QCoro::Task<> sending = c.sendChatMessage();
    clock.advance(0ms);
    c.chooseChatMode(u"article"_s);
    wire.releaseHeld();
    run(std::move(sending));
    EXPECT_TRUE(c.state().imagePrompt.isEmpty());
    EXPECT_TRUE(c.state().sourceImages.isEmpty());
    EXPECT_EQ(c.state().promptTurnsByJobId.value(u"i1"_s).prompt, u"Дала"_s);
    EXPECT_EQ(c.state().articleInput, u"Абай туралы"_s) << "the shown mode's text is not the sent one";
}

TEST_F(AiHubControllerTest, TheSendCountsCharactersAsTheComposerDoes)
{
    wire.answer("POST", kArticleJobs, startAnswer(job("a1", "article", "queued", 1)));
    AiHubController &c = opened({{"limits", {{"textMaxCharacters", 3}}}});
    // Three user-perceived characters in seven UTF-16 units.
    const QString text = u"а👍🏽е\u0301"_s;
    // The limit of 3 minus three visible characters leaves 0. Counting UTF-16 units would give 3 -
    // 7 = -4, and the send would be refused although the composer shows room.
    ASSERT_EQ(c.charactersRemaining(text), 0);
    c.setChatInput(text);
    run(c.sendChatMessage());
    EXPECT_FALSE(c.state().articleError);
    EXPECT_EQ(wire.requests("POST", kArticleJobs).size(), 1u);
}

TEST_F(AiHubControllerTest, AnImageStartThatTimesOutOrLosesTheLineReadsAsTheAssistantsSentence)
{
    const struct {
        const char *name;
        HttpError::Kind kind;
        QString shown;
    } rows[] = {
        {"timeout", HttpError::Kind::Timeout,
            u"AI сервисінен жауап кешікті. Мәтінді қысқартып немесе сәлден кейін қайта көріңіз."_s},
        {"network", HttpError::Kind::Network, u"AI сервисіне қосылу мүмкін болмады. Интернетті тексеріңіз."_s},
    };
    // One hub serves both rows, so the second row also shows that a new error replaces the one
    // before it.
    AiHubController &c = opened();
    c.chooseChatMode(u"image"_s);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The request fails without any HTTP status. The hub must turn this into the assistant's
        // own wording, and the prompt must stay for another try.
        wire.answer("POST", kImageJobs, FakeHttpAnswer::error(row.kind));
        c.setChatInput(u"Дала"_s);
        run(c.sendChatMessage());
        EXPECT_EQ(c.chatError(), row.shown);
        EXPECT_EQ(c.state().imagePrompt, u"Дала"_s);
    }
}

TEST_F(AiHubControllerTest, AJobTheServerNoLongerListsStopsThePollAfterTenMinutes)
{
    wire.answer("POST", kArticleJobs, startAnswer(job("a1", "article", "processing", 1)));
    AiHubController &c = opened();
    c.setChatInput(u"Абай"_s);
    run(c.sendChatMessage());
    ASSERT_TRUE(c.isPolling());
    // The list never names the job again; a failed listing says nothing about it.
    wire.answer("GET", kJobs, FakeHttpAnswer::status(503));
    // Ten minutes of failed listings don't use up the allowance, because a 503 doesn't tell
    // whether the job is gone.
    clock.advance(10min);
    EXPECT_TRUE(c.isPolling()) << "failures are no reason to give up";
    wire.answer("GET", kJobs, jobsAnswer({}));
    // Nineteen minutes after the start the poll still runs, since only the nine minutes of
    // successful listings count. The next two bring them to eleven, past the limit of ten.
    clock.advance(9min);
    EXPECT_TRUE(c.isPolling());
    clock.advance(2min);
    settle();
    EXPECT_FALSE(c.isPolling());
    EXPECT_TRUE(c.state().activeArticleJob->isRunning()) << "still shown as it was last known";

    // Listed again, it is followed again.
    wire.answer("GET", kJobs, jobsAnswer({job("a1", "article", "processing", 3)}));
    // Giving up isn't final: as soon as a listing names the job as processing, the poll starts
    // again.
    run(c.refreshTranslationJobs());
    EXPECT_TRUE(c.isPolling());
}

TEST_F(AiHubControllerTest, ReferenceImagesStopAtSix)
{
    AiHubController &c = opened();
    // Typed in the article mode. The text moves along when picking images switches the mode, so it
    // is found in the image prompt.
    c.setChatInput(u"Ат"_s);
    addImages(c, 4);
    EXPECT_EQ(c.state().section, AiHubSection::Image) << "picking switches to the image mode";
    EXPECT_EQ(c.state().imagePrompt, u"Ат"_s);
    QStringList three;
    for (int i = 0; i < 3; ++i)
        three << picture(u"more"_s + QString::number(i) + u".png"_s, encoded({10, 10}, "PNG"));
    // Four images leave room for two, but the dialog returns three. The hub cuts the surplus
    // itself and keeps more0 and more1, so the limit doesn't depend on the dialog obeying it.
    dialogs.answers.push_back(three);
    run(c.pickSourceImages());
    EXPECT_EQ(c.state().sourceImages.size(), 6) << "the picker is asked for two";
    // The kept image has a new name ending in .jpg although a PNG was picked: the hub attaches a
    // prepared copy and not the original file.
    EXPECT_EQ(c.state().sourceImages.last().asset.fileName, u"more1_720.jpg"_s);

    // With six images in place the hub reports the limit without opening the dialog at all, so the
    // number of dialog requests must not change.
    const qsizetype dialogsOpened = dialogs.openRequests.size();
    run(c.pickSourceImages());
    EXPECT_EQ(dialogs.openRequests.size(), dialogsOpened);
    EXPECT_EQ(c.state().imageError, u"Ең көбі 6 reference сурет қосуға болады"_s);
}

TEST_F(AiHubControllerTest, ANonImageInAPickAddsNoneOfIt)
{
    AiHubController &c = opened();
    // The valid picture comes first, so it would already be in the list if images were added one
    // at a time. One bad file rejects the whole pick.
    dialogs.answers.push_back(
        {picture(u"a.png"_s, encoded({10, 10}, "PNG")), picture(u"x.txt"_s, "just words, no picture")});
    run(c.pickSourceImages());
    EXPECT_TRUE(c.state().sourceImages.isEmpty());
    // The message names the file that was refused, so the user can tell which one to leave out.
    EXPECT_EQ(c.state().imageError, u"x.txt: сурет форматы қолдау көрсетпейді"_s);
    EXPECT_FALSE(c.state().pickingSourceImages);
    EXPECT_TRUE(notices.contains(u"x.txt: сурет форматы қолдау көрсетпейді"_s)) << "picked outside the image mode";
}

TEST_F(AiHubControllerTest, AnAudioFileRowTakesAVideoAsAVoiceNoteAndDropsTheCopy)
{
    // The voice controller has to exist before opened(), because the hub receives the pointer
    // while it is being built.
    FakeVoiceInput voice {clock, m_root.filePath(u"ai_voice_notes"_s)};
    voiceController = voice.make();
    AiHubController &c = opened();
    run(voiceController->initializeNotes());
    attachmentChoice = u"audio"_s;
    // The bytes are plain words, so fromVideo can't come from the file's content.
    dialogs.answers.push_back({picture(u"dala.mp4"_s, "not really a film")});
    run(c.openChatAttachments());
    ASSERT_EQ(voiceController->notes().size(), 1);
    EXPECT_TRUE(voiceController->notes().first().fromVideo);
    EXPECT_FALSE(c.state().openingAttachments);
    EXPECT_TRUE(notices.isEmpty());
    hub.reset();
    voiceController.reset();
}

TEST_F(AiHubControllerTest, AHubClosedWhileItWaitsChangesNothingAfterwards)
{
    FakeHttpAnswer held = FakeHttpAnswer::json(R"({"tier":"registered"})");
    held.held = true;
    wire.answer("GET", kCapabilities, held);
    AiHubController &c = make();
    QCoro::Task<> refreshing = c.refreshHubData(true);
    clock.advance(0ms);
    const int revision = c.state().stateRevision;
    // The hub is disposed while the refresh waits for the held answer. The coroutine still resumes
    // and must notice this before it writes anything, so the revision stays the same and the
    // capability stays unset.
    c.dispose();
    wire.releaseHeld();
    run(std::move(refreshing));
    EXPECT_EQ(c.state().stateRevision, revision);
    EXPECT_FALSE(c.state().capability);

    // Reference images still being prepared when the hub goes are dropped.
    AiHubController &again = opened();
    dialogs.answers.push_back({picture(u"big.png"_s, encoded({1600, 1200}, "PNG"))});
    QCoro::Task<> picking = again.pickSourceImages();
    // Disposed right after the pick has started, with a larger picture still to be prepared.
    // settle() lets any worker finish first, so a late result would show up in the list.
    again.dispose();
    run(std::move(picking));
    settle();
    EXPECT_TRUE(again.state().sourceImages.isEmpty());
}

TEST_F(AiHubControllerTest, PastingAnEmptyClipboardKeepsTheScriptInput)
{
    AiHubController &c = opened();
    c.updateState([](AiHubState &state) { state.scriptInput = u"бар"_s; });
    // The clipboard is still empty here. Pasting nothing must not wipe the text that is already
    // there.
    c.pasteScriptInput();
    EXPECT_EQ(c.state().scriptInput, u"бар"_s);
    clipboard = u"жаңа"_s;
    // A paste replaces the whole input rather than adding to it: "бар" is gone and only "жаңа" is
    // left.
    c.pasteScriptInput();
    EXPECT_EQ(c.state().scriptInput, u"жаңа"_s);
}

} // namespace
} // namespace ai_hub_controller_test
