/*
 * Drives the AI generation card through scripted start and poll answers on a fake clock, then
 * compares the notices it raises. The harness hands the card closures that read the harness's own
 * fields, so a test sets the answers, starts the card, moves the clock and looks at the texts, the
 * poll count and the reload count. Together the cases fix when polling begins and ends, which
 * articles count as new, and that an ended job is summed up once. The last test calls the card's
 * static text and quota helpers directly.
 */
#include "app/controllers/profile/profile_ai_generation.h"
#include "app/services/account/auth_required_exception.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A count left out stays empty, which is not the same as a count of 0. The id is set to "j1" here,
// so a test that needs a job without one has to clear it.
ArticleAiJobStatus job(const char *status, std::optional<qint64> created = {}, std::optional<qint64> total = {})
{
    ArticleAiJobStatus value;
    value.jobId = u"j1"_s;
    value.status = QString::fromLatin1(status);
    value.createdCount = created;
    value.totalCount = total;
    return value;
}

// An empty id leaves the field at its default, which gives an article that can be recognised by
// its title alone.
ArticleAiGeneratedArticle article(const char *id, const QString &title)
{
    ArticleAiGeneratedArticle value;
    if (*id)
        value.id = QString::fromLatin1(id);
    value.title = title;
    return value;
}

// A generation card over scripted answers, with the notices it raised and the start and poll calls counted.
struct Harness {
    FakeClock clock;
    ArticleAiStartResult startAnswer;
    // When set, the start throws this text as a UserError and startAnswer is not used.
    std::optional<QString> startFailure;
    QList<ArticleAiJobStatus> polls;
    std::chrono::milliseconds pollDelay {0};
    int pollCalls = 0;
    int reloads = 0;
    QList<ProfileAiNotice> notices;
    // Declared last and so destroyed first, while the fields its closures read still exist.
    std::unique_ptr<ProfileAiGeneration> card;

    // The closures and signal handlers keep the address of this object, so a Harness must not be
    // moved after it is built.
    Harness()
    {
        ProfileAiGeneration::Sources sources;
        sources.start = [this](int) -> QCoro::Task<ArticleAiStartResult> {
            if (startFailure)
                throw UserError(*startFailure);
            // The answer is copied, so startAnswer is still whole when a test starts the card a
            // second time.
            co_return ArticleAiStartResult(startAnswer);
        };
        sources.fetchStatus = [this](QString) -> QCoro::Task<std::optional<ArticleAiJobStatus>> {
            // The closure dies with the card; after the wait only the local pointer is safe.
            Harness *harness = this;
            ++harness->pollCalls;
            if (harness->pollDelay > 0ms)
                co_await harness->clock.delay(harness->pollDelay);
            // The last answer repeats.
            QList<ArticleAiJobStatus> &polls = harness->polls;
            // Chosen after the wait, so a poll answers with what the script holds when it ends. On
            // an empty list value(0) gives a default status and does not fail.
            const ArticleAiJobStatus answer = polls.size() > 1 ? polls.takeFirst() : polls.value(0);
            co_return std::optional<ArticleAiJobStatus>(answer);
        };
        card = std::make_unique<ProfileAiGeneration>(clock, sources);
        QObject::connect(card.get(), &ProfileAiGeneration::noticeRaised,
            [this](const ProfileAiNotice &notice) { notices.append(notice); });
        QObject::connect(card.get(), &ProfileAiGeneration::statsReloadRequested, [this] { ++reloads; });
    }

    QStringList texts() const
    {
        QStringList out;
        for (const ProfileAiNotice &notice : notices)
            out << notice.text;
        return out;
    }
};

TEST(ProfileAiGeneration, AStartAlreadyCompletedSummarisesAtOnceAndNeverPolls)
{
    Harness h;
    h.startAnswer = {u"j1"_s, job("completed", 3, 10)};
    runTask(h.clock, h.card->start());
    // A second poll comes within 6 s in the announcement test, so 30 s would show a timer that was
    // left running.
    h.clock.advance(30s);
    EXPECT_EQ(h.texts(), QStringList {u"AI генерациясы аяқталды: 3/10"_s});
    EXPECT_EQ(h.pollCalls, 0);
    EXPECT_FALSE(h.card->isPolling());
    EXPECT_EQ(h.reloads, 1);
    EXPECT_FALSE(h.card->isBusy());
}

TEST(ProfileAiGeneration, AStartWithoutAJobIdIsNotPolledAndSummarisesAtOnce)
{
    Harness h;
    h.startAnswer = {QString(), job("queued")};
    // The id stands both in the start result and in its status, and job() fills the second one.
    // Both must be empty for the job to have none.
    h.startAnswer.status.jobId.clear();
    runTask(h.clock, h.card->start());
    h.clock.advance(30s);
    EXPECT_EQ(h.pollCalls, 0);
    // Queued is no success: the orange summary names the state.
    ASSERT_EQ(h.notices.size(), 1);
    EXPECT_EQ(h.notices[0].text, u"AI генерациясы: Кезекте"_s);
    EXPECT_EQ(h.notices[0].tone, ProfileAiNotice::Tone::Warning);
}

TEST(ProfileAiGeneration, EachNewArticleIsAnnouncedOnceWithItsAction)
{
    Harness h;
    h.startAnswer = {u"j1"_s, job("running", 0, 10)};
    // Articles already listed in the start's answer are the baseline: "old" comes back in the poll
    // and is not announced.
    h.startAnswer.status.articles = {article("old", u"Бұрынғы"_s)};
    ArticleAiJobStatus two = job("running", std::nullopt, 10);
    two.articles = {article("old", u"Бұрынғы"_s), article("a1", u"Абай **жолы**"_s), article("", u"Тіл"_s)};
    // This article has a link but no id, so its notice offers to copy the link, while "a1" can be
    // opened.
    two.articles[2].url = u"https://zelmora.kz/a/2"_s;
    h.polls = {two};
    runTask(h.clock, h.card->start());
    ASSERT_EQ(h.notices.size(), 2); // the first poll runs at once
    EXPECT_EQ(h.notices[0].action, ProfileAiNotice::Action::OpenArticle);
    EXPECT_EQ(h.notices[0].target, u"a1"_s);
    // Just the two ends of the text are compared, which leaves open how the asterisks in the title
    // come out.
    EXPECT_TRUE(h.notices[0].text.startsWith(u"AI мақала дайын: "_s));
    EXPECT_TRUE(h.notices[0].text.endsWith(u" (1/10)"_s));
    EXPECT_EQ(h.notices[1].action, ProfileAiNotice::Action::CopyLink);
    EXPECT_EQ(h.notices[1].text, u"AI мақала дайын: Тіл (1/10)"_s);
    EXPECT_EQ(h.card->announcedCount(), 2);
    h.clock.advance(6s);
    EXPECT_EQ(h.pollCalls, 2);
    EXPECT_EQ(h.notices.size(), 2); // the same articles again: nothing
}

TEST(ProfileAiGeneration, ARiseInTheCreatedCountBeyondTheListedArticlesIsAnnouncedAsOne)
{
    Harness h;
    // The start's count of 2 is the baseline. The poll reports 5 but lists one article, so that
    // one is named and a second notice gives the rise, 5 - 2 = 3. The announced count then follows
    // the created count to 5.
    h.startAnswer = {u"j1"_s, job("running", 2, 10)};
    ArticleAiJobStatus five = job("running", 5, 10);
    five.articles = {article("a3", u"Жаңа мақала"_s)};
    h.polls = {five};
    runTask(h.clock, h.card->start());
    EXPECT_EQ(h.texts(), (QStringList {u"AI мақала дайын: Жаңа мақала (5/10)"_s, u"AI: 3 жаңа мақала дайын (5/10)"_s}));
    EXPECT_EQ(h.card->announcedCount(), 5);
}

TEST(ProfileAiGeneration, AFailedJobIsSummarisedOnceAndPollingStops)
{
    Harness h;
    h.startAnswer = {u"j1"_s, job("running")};
    h.polls = {job("failed")};
    // With a wait this long, further ticks fall due before the first "failed" arrives, and still
    // one summary may appear.
    h.pollDelay = 8s; // polls overlap the next tick
    runTask(h.clock, h.card->start());
    h.clock.advance(60s);
    EXPECT_EQ(h.texts(), QStringList {u"AI генерациясы: Сәтсіз"_s});
    EXPECT_EQ(h.notices[0].tone, ProfileAiNotice::Tone::Warning);
    EXPECT_FALSE(h.card->isPolling());
    EXPECT_EQ(ProfileAiGeneration::statusText(h.card->status()), u"Сәтсіз"_s);
    EXPECT_EQ(ProfileAiGeneration::statusColor(h.card->status()), 0xFFD32F2F);
}

TEST(ProfileAiGeneration, StartFailuresAreCutAndShown)
{
    Harness h;
    // The "Exception: " prefix is dropped before the cut, so 240 of the 300 letters remain,
    // followed by three dots.
    h.startFailure = u"Exception: "_s + QString(300, u'x');
    runTask(h.clock, h.card->start());
    const QString expected = u"AI генерациясын бастау сәтсіз. "_s + QString(240, u'x') + u"..."_s;
    EXPECT_EQ(h.card->errorText(), expected);
    ASSERT_EQ(h.notices.size(), 1);
    EXPECT_EQ(h.notices[0].text, expected);
    EXPECT_EQ(h.notices[0].tone, ProfileAiNotice::Tone::Failure);
    EXPECT_FALSE(h.card->isBusy());
    // Nothing is left once the prefix and the spaces are gone, so the fallback text stands alone.
    EXPECT_EQ(ProfileAiGeneration::errorMessage(u"  Exception:  "_s, u"P"_s), u"P"_s);
}

TEST(ProfileAiGeneration, ClosingOrClearingWhileAPollWaitsChangesNothing)
{
    Harness h;
    h.startAnswer = {u"j1"_s, job("running", 0, 10)};
    // A completed job would raise a summary if its answer got through, so an empty notice list
    // proves that the answer was dropped.
    ArticleAiJobStatus done = job("completed", 0, 10);
    h.polls = {done};
    h.pollDelay = 3s;
    runTask(h.clock, h.card->start());
    h.card->clear();
    h.clock.advance(10s);
    EXPECT_TRUE(h.notices.isEmpty());
    EXPECT_FALSE(h.card->status());

    h.card->setArticleCount(5);
    runTask(h.clock, h.card->start());
    h.card.reset(); // the profile closed with a poll pending
    // The suspended poll resumes here with its card gone; it can still count and answer because
    // the harness itself is alive.
    h.clock.advance(10s);
    EXPECT_TRUE(h.notices.isEmpty());
}

TEST(ProfileAiGeneration, ChangeTestReadyTextsAndQuota)
{
    // The two messages differ in outer spaces alone, which is no change. An added article is one,
    // and so is the first status after none.
    ArticleAiJobStatus a = job("running", 1, 10);
    a.message = u" қадам "_s;
    ArticleAiJobStatus b = a;
    b.message = u"қадам"_s;
    EXPECT_FALSE(ProfileAiGeneration::didStatusChange(a, b));
    b.articles = {article("x", u"X"_s)};
    EXPECT_TRUE(ProfileAiGeneration::didStatusChange(a, b));
    EXPECT_TRUE(ProfileAiGeneration::didStatusChange(std::nullopt, a));

    // A total of 0 gives way to the third argument, so the text says 2/5; with a total of 10 the
    // 10 wins. A title of spaces counts as no title and leaves the plain count text.
    EXPECT_EQ(ProfileAiGeneration::readyText(2, 0, 5), u"AI: 2/5 мақала дайын"_s);
    EXPECT_EQ(ProfileAiGeneration::readyText(2, 10, 5, 1, u"   "_s), u"AI: 2/10 мақала дайын"_s);
    // Without an id the key is built from the title, trimmed and in lower case, so the same title
    // in another spelling of case matches. An article with nothing to go by has no key.
    EXPECT_EQ(ProfileAiGeneration::articleKey(article("", u" Тіл "_s)), u"title:тіл"_s);
    EXPECT_FALSE(ProfileAiGeneration::articleKey(ArticleAiGeneratedArticle {}));

    EXPECT_EQ(ProfileAiGeneration::progressLabel(job("running", 2, 10)), u"Жасалған мақала: 2"_s);
    ArticleAiJobStatus counted = job("running", 2, 10);
    // With a completed count the label changes to done/total plus created; without one it names
    // the created count alone.
    counted.completedCount = 3;
    EXPECT_EQ(ProfileAiGeneration::progressLabel(counted), u"Орындалды: 3/10, жасалды: 2"_s);

    // The use is limit minus remaining: 20 - 5 = 15. With 25 left of 20 it would be -5 and is held
    // at 0. A limit of 0 or none gives no quota at all.
    const auto overdrawn = ProfileAiGeneration::quotaUse(20, 25);
    ASSERT_TRUE(overdrawn);
    EXPECT_EQ(overdrawn->fraction, 0.0);
    EXPECT_EQ(overdrawn->used, 0);
    EXPECT_EQ(ProfileAiGeneration::quotaUse(20, 5)->used, 15);
    EXPECT_FALSE(ProfileAiGeneration::quotaUse(0, 7));
    EXPECT_FALSE(ProfileAiGeneration::quotaUse(std::nullopt, 7));
}

} // namespace
