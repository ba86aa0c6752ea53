/*
 * Covers how an article reaches the screen: which source supplies it, when a later answer may
 * replace what is shown, and how its segments are filtered for display. The state tests share a
 * fake clock and a backend whose delays, failures and counters are set per test. They open a
 * reader, often act on it while a request is held, and then settle and check the outcome. The
 * tests of the display helpers call them directly with a record and a segment list. A rule that
 * runs through the state tests is that an answer is used only if the reader still exists and
 * nothing newer has overtaken it.
 */
#include "app/controllers/articles/article_display_segments.h"
#include "app/controllers/articles/article_reader_state.h"
#include "app/controllers/articles/article_reader_texts.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_reader_state_test {
namespace {

using namespace fake_article_reader;

UserModel userWithRole(const QString &role)
{
    return UserModel::fromJson(ordered_json {{"id", "7"}, {"email", "a@b.kz"}, {"role", role.toStdString()}});
}

class ArticleReaderStateTest : public testing::Test {
protected:
    // start() returns before the background requests finish, so the caller can still scroll, mark
    // as saving, connect or dispose before settle() lets the answers in.
    std::unique_ptr<ArticleReaderState> open(ArticleReaderState::Opening opening)
    {
        auto state = std::make_unique<ArticleReaderState>(clock, sourcesFor(clock, backend), std::move(opening));
        state->start();
        return state;
    }
    // Runs every event and timer until nothing is left; the fake clock moves on by `span` at most.
    void settle(std::chrono::milliseconds span = 1s) { runTask(clock, clock.delay(span)); }

    FakeClock clock;
    std::shared_ptr<Backend> backend = std::make_shared<Backend>();
};

TEST_F(ArticleReaderStateTest, ARecordWithContentOpensAtOnceIsCachedAndFetchedOnceMore)
{
    backend->remote = article(u"a1"_s, paragraphs({u"Бірінші"_s}));
    auto state = open({.article = article(u"a1"_s, paragraphs({u"Бірінші"_s}))});

    // Checked before any event has run: a record that brings its own content must show without
    // waiting for a source.
    EXPECT_FALSE(state->isLoading()); // no wait before the record shows
    EXPECT_EQ(textsOf(state->segments()), QStringList {u"Бірінші"_s});
    settle();
    // The cache is not needed when the opener's record already has content. The one fetch is the
    // refresh, and as it brings the same text, a single cache write remains.
    EXPECT_EQ(backend->cacheReads, 0);
    EXPECT_EQ(backend->fetches, 1);
    ASSERT_EQ(backend->cachedWrites.size(), 1);
    EXPECT_EQ(backend->cachedWrites[0].id, u"a1"_s);
    EXPECT_EQ(backend->readMarks, QStringList {u"a1"_s});
    EXPECT_EQ(backend->openSources, QStringList {u"article_reader_open"_s});
    EXPECT_TRUE(state->openedAtUtcMicros().has_value());
}

TEST_F(ArticleReaderStateTest, EachLoadSendsTheReadMarkAndOneOpenEvent)
{
    backend->remote = article(u"a1"_s, paragraphs({u"Мәтін"_s}));
    auto state = open({.articleId = u"a1"_s});
    settle();
    // A second load on the same reader repeats both reports, so they are tied to the load and not
    // to the lifetime of the reader.
    runTask(clock, state->loadArticle());
    settle();
    EXPECT_EQ(backend->readMarks, (QStringList {u"a1"_s, u"a1"_s}));
    EXPECT_EQ(backend->openSources, (QStringList {u"article_reader_open"_s, u"article_reader_open"_s}));
}

TEST_F(ArticleReaderStateTest, ARefreshedContentReplacesTheShownOneOnlyNearTheTopButDetailsAlways)
{
    // The limit is inclusive: 24 still takes the new text, 24.5 keeps the old one so that the page
    // does not change under someone reading further down. The title is replaced in each row, which
    // means the article may carry new details beside old content.
    const struct {
        const char *name;
        double scroll;
        QString remoteText;
        QString shownText;
    } rows[] = {
        {"atTheTop", 0, u"Жаңа"_s, u"Жаңа"_s},
        {"atTheLimit", 24, u"Жаңа"_s, u"Жаңа"_s},
        {"pastTheLimit", 24.5, u"Жаңа"_s, u"Ескі"_s},
        {"detailsOnlyPastTheLimit", 300, u"Ескі"_s, u"Ескі"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backend = std::make_shared<Backend>();
        backend->remote = article(u"a1"_s, paragraphs({row.remoteText}), u"Жаңа тақырып"_s);
        // The delay holds the refresh back until setScrollOffset() has run, since the position at
        // the time of the answer is what counts.
        backend->remoteDelay = 50ms;
        auto state = open({.article = article(u"a1"_s, paragraphs({u"Ескі"_s}))});
        state->setScrollOffset(row.scroll);
        settle();
        EXPECT_EQ(textsOf(state->segments()), QStringList {row.shownText});
        EXPECT_EQ(state->article()->title, u"Жаңа тақырып"_s);
    }
}

// Whether an answer that comes after editing or saving began may replace the content is ours to decide: it may not.
TEST_F(ArticleReaderStateTest, ARefreshAnsweredAfterSavingBeganIsDropped)
{
    backend->remote = article(u"a1"_s, paragraphs({u"Жаңа"_s}), u"Жаңа тақырып"_s);
    backend->remoteDelay = 50ms;
    auto state = open({.article = article(u"a1"_s, paragraphs({u"Ескі"_s}))});
    // Set while the refresh is still held. Unlike the scrolled case above, even the title stays
    // old here: the whole answer is dropped, not just its content.
    state->setSaving(true);
    settle();
    EXPECT_EQ(textsOf(state->segments()), QStringList {u"Ескі"_s});
    EXPECT_EQ(state->article()->title, u"Тақырып"_s);
}

TEST_F(ArticleReaderStateTest, AnIdMissingEverywhereButTheSnapshotOpensMergedWithTheOpenersRecord)
{
    // The sources fail one after another: the fetch throws, the first page of 60 holds only
    // another article, and the snapshot is what remains. Its content is then joined with the
    // author, which only the opener's record knows.
    backend->remoteFails = true;
    backend->firstPage = {article(u"other"_s, paragraphs({u"Басқа"_s}))};
    backend->snapshot
        = ArticleModel {.id = u"a1"_s, .title = u"Тақырып"_s, .contentJson = paragraphs({u"Сақталған"_s})};
    ArticleModel opener {.id = u"a1"_s, .title = u"Тақырып"_s, .author = u"Абай"_s};
    auto state = open({.article = opener, .articleId = u"a1"_s});
    settle();
    EXPECT_EQ(backend->pageTakes, QList<int> {60});
    ASSERT_TRUE(state->article());
    EXPECT_EQ(textsOf(state->segments()), QStringList {u"Сақталған"_s});
    EXPECT_EQ(state->article()->author, u"Абай"_s);
    EXPECT_FALSE(state->errorMessage());
}

TEST_F(ArticleReaderStateTest, FailedLoadsShowTheLoadFailure)
{
    const struct {
        const char *name;
        ArticleReaderState::Opening opening;
        std::optional<QString> cachedContent;
    } rows[] = {
        // A given id wins over the record's, even when it is empty.
        {"emptyIdWithARecord", {.article = article(u"a1"_s, paragraphs({u"Мәтін"_s})), .articleId = u""_s}, {}},
        {"noSourceHasIt", {.articleId = u"gone"_s}, {}},
        {"aSegmentTheDocumentRefuses", {.articleId = u"a1"_s},
            uR"({"segments":[{"type":"paragraph","text":"x","parts":"not a list"}]})"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backend = std::make_shared<Backend>();
        backend->remoteFails = true;
        // Only the last row has a cached article. Its content parses as JSON but holds a segment
        // the document cannot accept, and with the fetch failing as well there is nothing else to
        // show.
        if (row.cachedContent)
            backend->cached = article(u"a1"_s, row.cachedContent);
        auto state = open(row.opening);
        settle();
        EXPECT_FALSE(state->isLoading());
        EXPECT_EQ(state->errorMessage(), u"Мақаланы жүктеу кезінде қате пайда болды"_s);
        // An article that could not be shown must not be reported as read.
        EXPECT_TRUE(backend->readMarks.isEmpty());
    }
}

TEST_F(ArticleReaderStateTest, AnArticleWithoutContentShowsItsSummaryOrAFixedSentence)
{
    // Neither article has content, so the reader makes up a single text segment: from the summary
    // if there is one, otherwise from the fixed sentence.
    backend->remote = ArticleModel {.id = u"a1"_s, .title = u"Т"_s, .summary = u"Қысқаша мазмұн"_s};
    auto withSummary = open({.articleId = u"a1"_s});
    settle();
    EXPECT_EQ(textsOf(withSummary->segments()), QStringList {u"Қысқаша мазмұн"_s});

    backend->remote = ArticleModel {.id = u"a2"_s, .title = u"Т"_s};
    auto bare = open({.articleId = u"a2"_s});
    settle();
    EXPECT_EQ(textsOf(bare->segments()), QStringList {ArticleReaderTexts::contentNotLoadedReopenLater});
    EXPECT_TRUE(bare->article()->categories.isEmpty());
}

TEST_F(ArticleReaderStateTest, ClosingDuringAHeldRequestChangesNothing)
{
    backend->cacheDelay = 100ms;
    backend->remote = article(u"a1"_s, paragraphs({u"Мәтін"_s}));
    auto state = open({.articleId = u"a1"_s});
    int changes = 0;
    // Connected after start(), so signals sent while opening are not counted; the test is about
    // those that would come after dispose().
    QObject::connect(state.get(), &ArticleReaderState::changed, [&changes] { ++changes; });
    runPendingEvents();
    // Makes sure the load is really suspended in the cache read; otherwise disposing would test
    // nothing.
    ASSERT_EQ(backend->cacheReads, 1);
    state->dispose();
    settle();
    EXPECT_EQ(changes, 0);
    // The flag stays as it was because the load stops at its next step instead of finishing, so no
    // fetch or cache write follows either.
    EXPECT_TRUE(state->isLoading());
    EXPECT_EQ(backend->fetches, 0);
    EXPECT_TRUE(backend->cachedWrites.isEmpty());

    // Deleted outright while the cache holds its answer: the load ends without touching it.
    auto deleted = open({.articleId = u"a1"_s});
    runPendingEvents();
    // The load is suspended at this moment and resumes when the cache answers. It has to notice
    // that its reader is gone before it uses a member.
    deleted.reset();
    settle();
    EXPECT_EQ(backend->fetches, 0);

    // Deleted while no signed-in user is found (found by the random walk under ASan, seed 202): the load read the
    // local fallback from sources gone with the reader.
    backend->cacheDelay = 0ms;
    backend->user.reset();
    backend->userDelay = 50ms;
    auto gone = open({.articleId = u"a1"_s});
    runPendingEvents();
    // Nothing is expected after this; use of the destroyed reader would show as a crash or as a
    // sanitizer report.
    gone.reset();
    settle();
}

TEST_F(ArticleReaderStateTest, AnOlderDisplayListFinishingLastIsDropped)
{
    backend->remote = article(u"a1"_s, paragraphs({u"Жаңа"_s}));
    backend->remoteDelay = 10ms;
    // Built by hand because open() would start the load before the book step below is in place.
    auto state = std::make_unique<ArticleReaderState>(
        clock, sourcesFor(clock, backend), ArticleReaderState::Opening {article(u"a1"_s, paragraphs({u"Ескі"_s}))});
    // The book lookup for the first content takes longer than the whole refresh.
    FakeClock *fake = &clock;
    state->setBookLinkStep([fake](QList<Segment> segments) {
        // Old text takes 200 ms, new text 5 ms. The refresh arrives after 10 ms and its list is
        // ready at about 15 ms, long before the first one. When the first finishes it must not
        // overwrite the newer list.
        const bool old = EditableSegmentsDocument::plainTextOf(segments.value(0)) == u"Ескі"_s;
        return answerAfter(*fake, old ? 200ms : 5ms, segments);
    });
    state->start();
    settle();
    EXPECT_EQ(textsOf(state->displaySegments()), QStringList {u"Жаңа"_s});
}

TEST_F(ArticleReaderStateTest, EditingRightsFollowTheUserAndGoAtARevocation)
{
    // The capital letter is deliberate input: the role still has to give editing rights.
    backend->user = userWithRole(u"Editor"_s);
    backend->remote = article(u"a1"_s, paragraphs({u"Мәтін"_s}));
    auto state = open({.articleId = u"a1"_s});
    settle();
    ASSERT_TRUE(state->canEdit());
    ASSERT_TRUE(backend->revoke);
    backend->revoke();
    runPendingEvents();
    // A revocation takes away the rights only; the article stays open and no new loading begins.
    EXPECT_FALSE(state->canEdit());
    EXPECT_FALSE(state->isLoading());
    EXPECT_TRUE(state->article());

    // A revocation while the user loads makes its answer stale.
    backend->userDelay = 50ms;
    // The user request is still held for 50 ms when the rights are revoked. Its answer describes
    // the user as before the revocation, so it must be dropped rather than bring the rights back.
    auto late = open({.articleId = u"a1"_s});
    runPendingEvents();
    backend->revoke();
    settle();
    EXPECT_FALSE(late->currentUser());
}

TEST_F(ArticleReaderStateTest, TheLikedAndSavedFlagsAreReadOnOpen)
{
    // The two values differ, so a mix-up of liked and saved would be noticed.
    backend->flags = {true, false};
    backend->remote = article(u"a1"_s, paragraphs({u"Мәтін"_s}));
    auto state = open({.articleId = u"a1"_s});
    settle();
    EXPECT_TRUE(state->actionStateLoaded());
    EXPECT_TRUE(state->isLiked());
    EXPECT_FALSE(state->isSaved());
}

TEST_F(ArticleReaderStateTest, ThumbnailPicturesNeverShowAndLeaveTheFallbackText)
{
    const QString thumbnailOnly
        = uR"({"segments":[{"type":"image [!THUMBNAIL]","url":"https://x.kz/a.png"},{"type":"divider"}]})"_s;
    backend->remote
        = ArticleModel {.id = u"a1"_s, .title = u"Т"_s, .summary = u"Қысқаша"_s, .contentJson = thumbnailOnly};
    auto state = open({.articleId = u"a1"_s});
    settle();
    // The document keeps both segments, because the thumbnail must survive a later save; only the
    // visible list leaves it out. The divider that remains has no text, and this brings up the
    // fallback.
    ASSERT_EQ(state->segments().size(), 2);
    EXPECT_TRUE(state->visibleSegments().size() == 1 && state->visibleSegments()[0].isDivider());
    // The raw content sanitises to more than 20 characters, so it is what the fallback shows.
    ASSERT_TRUE(state->emergencyReadableText());
    EXPECT_FALSE(state->emergencyReadableText()->isEmpty());
}

TEST(ArticleDisplaySegments, LeadingRepeatsOfTheTitleAndSummaryGo)
{
    const ArticleModel record {.id = u"a"_s, .title = u"Абай жолы"_s, .summary = u"Ұлы ақынның өмірі туралы"_s};
    FakeClock clock;
    // The lambda returns by value, so the segments outlive the temporary document they are taken
    // from.
    const auto doc = [&clock](const QString &content) {
        return EditableSegmentsDocument::fromContentJson(content, &clock).segments();
    };
    // Title and summary may each be dropped once, in either order, so the second title in the
    // first row stays. The walk ends at the first other text, which protects a title further down.
    // A picture is kept and passed over without ending the walk, so the title behind it still
    // goes.
    const struct {
        const char *name;
        QString content;
        QStringList kept;
    } rows[] = {
        {"titleThenSummaryThenTitleAgain",
            paragraphs({u"АБАЙ ЖОЛЫ!"_s, u"Ұлы ақынның өмірі туралы."_s, u"Абай жолы"_s, u"Мәтін"_s}),
            {u"Абай жолы"_s, u"Мәтін"_s}},
        {"summaryFirstThenTitle", paragraphs({u"Ұлы ақынның өмірі туралы"_s, u"Абай жолы"_s, u"Мәтін"_s}),
            {u"Мәтін"_s}},
        {"otherTextEndsTheWalk", paragraphs({u"Мәтін"_s, u"Абай жолы"_s}), {u"Мәтін"_s, u"Абай жолы"_s}},
        {"leadingPictureStays",
            uR"({"segments":[{"type":"image","url":"https://x.kz/p.png"},{"type":"paragraph","text":"Абай жолы"},{"type":"paragraph","text":"Мәтін"}]})"_s,
            {u""_s, u"Мәтін"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<Segment> kept = ArticleDisplaySegments::dropLeadingDuplicateIntroSegments(record, doc(row.content));
        QStringList texts;
        // A picture has no text to compare; the empty entry only marks its place in the list.
        for (const Segment &segment : kept)
            texts << (segment.isImage() ? QString() : EditableSegmentsDocument::plainTextOf(segment));
        EXPECT_EQ(texts, row.kept);
    }
}

TEST(ArticleDisplaySegments, ARepeatIsAContainedTextOfAtLeast82Percent)
{
    // Both texts are normalised before their lengths are compared. 29 of 32 characters is about 91
    // percent and counts as a repeat, 11 of 24 is about 46 percent and does not, although the
    // shorter text is contained in both cases. An apostrophe vanishes instead of becoming a space.
    // Texts with only punctuation become empty and would contain each other, so they are ruled out
    // separately.
    const struct {
        const char *name;
        QString reference;
        QString candidate;
        bool repeat;
    } rows[] = {
        {"caseApostrophesAndPunctuation", u"Don’t stop: Қазақ  ЕЛІ"_s, u"dont stop қазақ елі!"_s, true},
        {"29In32", u"abcdefghij klmnopqrst uvwxyza"_s, u"abcdefghij klmnopqrst uvwxyza 12"_s, true},
        {"11In24", u"abcdefghijk"_s, u"abcdefghijk lmnopqrstuvw"_s, false},
        {"emptyNeverRepeats", u"!!!"_s, u"..."_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ArticleDisplaySegments::isLikelyDuplicateNarrative(row.reference, row.candidate), row.repeat);
    }
}

TEST(ArticleDisplaySegments, TheSummaryBlockShowsOnlyWithoutABodyThatRepeatsIt)
{
    const ArticleModel record {.id = u"a"_s, .title = u"Т"_s, .summary = u"Қысқаша мазмұн"_s};
    FakeClock clock;
    const auto doc = [&clock](const QString &content) {
        return EditableSegmentsDocument::fromContentJson(content, &clock).segments();
    };
    EXPECT_TRUE(ArticleDisplaySegments::shouldShowArticleSummary(record, {}));
    // The body differs from the summary by a full stop only and still counts as a repeat, so
    // showing the summary too would print the same sentence twice.
    EXPECT_FALSE(ArticleDisplaySegments::shouldShowArticleSummary(record, doc(paragraphs({u"Қысқаша мазмұн."_s}))));
    EXPECT_TRUE(ArticleDisplaySegments::shouldShowArticleSummary(record, doc(paragraphs({u"Басқа мәтін"_s}))));
    // Confirms that the body in the previous check does hold text: having a body is not enough to
    // hide the summary, it has to repeat it.
    EXPECT_TRUE(ArticleDisplaySegments::hasNarrativeTextInBody(doc(paragraphs({u"Басқа мәтін"_s}))));
}

TEST(ArticleDisplaySegments, TheFallbackIsTheRawContentThenTheSummaryThenAFixedSentence)
{
    // An empty list stands for a body without readable text, so the record alone decides what is
    // shown.
    const QList<Segment> nothingReadable;
    // The first raw text has 29 characters, above the limit of 20, and is used as it is. The
    // second has 5 and gives way to the summary; the two differ in their first letter's case, so
    // the expected value shows which one was taken.
    const struct {
        const char *name;
        ArticleModel record;
        QString fallback;
    } rows[] = {
        {"longRawContent", {.id = u"a"_s, .contentJson = u"Бұл мәтін жиырма әріптен ұзақ"_s},
            u"Бұл мәтін жиырма әріптен ұзақ"_s},
        {"shortRawContentThenSummary", {.id = u"a"_s, .summary = u"Қысқа"_s, .contentJson = u"қысқа"_s}, u"Қысқа"_s},
        {"nothing", {.id = u"a"_s}, u"Мақала мазмұны уақытша жүктелмеді. Қайта ашып көріңіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ArticleDisplaySegments::buildEmergencyReadableText(row.record, nothingReadable), row.fallback);
    }
}

} // namespace
} // namespace article_reader_state_test
