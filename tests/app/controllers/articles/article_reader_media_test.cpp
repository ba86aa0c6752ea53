/*
 * Checks how an editor adds media to an open article: the gesture that opens the insert dialog,
 * the segment written to the document, and the thumbnail change that goes to the server at once.
 * The fixture loads one article whose segment indexes are out of order and replaces the dialog,
 * the upload and the messages with hooks that record into members. A test sets result, reply or
 * fails first, then taps or calls the dialog directly, and compares the document with what was
 * sent. Ordinary media stays a pending edit, while a thumbnail is saved immediately and must leave
 * the document untouched on failure.
 */
#include "app/controllers/articles/article_reader_media.h"
#include "app/controllers/articles/article_reader_texts.h"
#include "tests/support/fake_article_reader_sources.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace article_reader_media_test {
namespace {

using namespace fake_article_reader;

// The highest index, 7, belongs neither to the last segment nor to the count of three, so a new
// index of 8 can only come from the maximum. Two old thumbnails are present to show that replacing
// one removes both.
const QString kContent = uR"({"segments":[
 {"type":"image [!THUMBNAIL]","index":0,"url":"https://x.kz/old.png"},
 {"type":"paragraph","index":7,"text":"бір"},
 {"type":"image [!THUMBNAIL]","index":3,"url":"https://x.kz/old2.png"}]})"_s;

class ArticleReaderMediaTest : public testing::Test {
protected:
    // Takes the whole user record, so that a test can leave out the id and see which other field
    // names the inserter.
    void open(ordered_json user)
    {
        backend->user = UserModel::fromJson(user);
        backend->remote = ArticleModel {.id = u"a1"_s, .title = u"Т"_s, .contentJson = kContent};
        state = std::make_unique<ArticleReaderState>(
            clock, sourcesFor(clock, backend), ArticleReaderState::Opening {.articleId = u"a1"_s});
        state->start();
        settle();
        ArticleReaderMedia::Hooks hooks;
        hooks.showDialog = [this]() -> QCoro::Task<std::optional<MediaInsertResult>> {
            ++dialogs;
            co_return result;
        };
        hooks.updateContent = [this](ArticleContentUpdate update) -> QCoro::Task<std::optional<ArticleModel>> {
            // Recorded before the throw, so a failed upload can be told from one that was never
            // tried.
            sent << update;
            if (fails)
                throw std::runtime_error("network");
            co_return reply;
        };
        hooks.notify = [this](QString message, ArticleReaderExit::Tone) { messages << message; };
        hooks.closeInlineEditor = [this] { ++inlineClosed; };
        media = std::make_unique<ArticleReaderMedia>(clock, *state, std::move(hooks));
    }
    void tapAfter(std::chrono::milliseconds gap)
    {
        // The clock moves before the tap, so gap is the time since the previous tap. Pending
        // events then run because the tap only starts the dialog and does not wait for it.
        clock.advance(gap);
        media->registerTap();
        runPendingEvents();
    }
    void settle() { runTask(clock, clock.delay(1s)); }
    static ordered_json editor(ordered_json identity)
    {
        identity["role"] = "editor";
        return identity;
    }

    FakeClock clock;
    std::shared_ptr<Backend> backend = std::make_shared<Backend>();
    std::unique_ptr<ArticleReaderState> state;
    std::unique_ptr<ArticleReaderMedia> media;
    std::optional<MediaInsertResult> result;
    std::optional<ArticleModel> reply;
    bool fails = false;
    int dialogs = 0;
    int inlineClosed = 0;
    QList<ArticleContentUpdate> sent;
    QStringList messages;
};

TEST_F(ArticleReaderMediaTest, ThreeQuickTapsOrThreeFingersOpenTheDialog)
{
    open(editor({{"id", "5"}}));
    for (auto gap : {0ms, 500ms, 500ms})
        tapAfter(gap);
    EXPECT_EQ(dialogs, 1);
    // Opening the dialog resets the count, so these taps count one, two, and then one again, since
    // 800 ms is too long a gap while 500 ms is not. The two taps that follow bring the count to
    // three.
    for (auto gap : {500ms, 500ms, 800ms})
        tapAfter(gap); // the third starts again
    EXPECT_EQ(dialogs, 1);
    tapAfter(500ms);
    tapAfter(500ms);
    EXPECT_EQ(dialogs, 2);
    media->multiTouch();
    runPendingEvents();
    EXPECT_EQ(dialogs, 3);

    // The same gestures from a user without editing rights must do nothing, whether by taps or by
    // fingers.
    open({{"id", "9"}, {"role", "user"}});
    dialogs = 0;
    for (auto gap : {0ms, 100ms, 100ms})
        tapAfter(gap);
    media->multiTouch();
    runPendingEvents();
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ArticleReaderMediaTest, InsertedMediaGoesLastWithTheNextIndex)
{
    open(editor({{"username", "asel"}, {"email", "a@x.kz"}}));
    // The padded mediaId has to be stored trimmed, and the blank fileName must leave no key at all
    // rather than an empty one. The user has no id, so the username is what goes into inserted_by.
    result = MediaInsertResult {.type = MediaInsertType::InlineImage,
        .url = u"https://x.kz/p.png"_s,
        .mediaId = u" m1 "_s,
        .fileName = u"  "_s};
    runTask(clock, media->openMediaInsertDialog());
    const std::vector<ordered_json> &raw = state->document()->rawSegments();
    ASSERT_EQ(raw.size(), 4u);
    EXPECT_EQ(raw.back()["type"], "image");
    EXPECT_EQ(raw.back()["index"], 8);
    EXPECT_EQ(raw.back()["url"], "https://x.kz/p.png");
    EXPECT_EQ(raw.back()["inserted_by"], "asel");
    EXPECT_EQ(raw.back()["mediaFileId"], "m1");
    EXPECT_FALSE(raw.back().contains("fileName"));
    EXPECT_TRUE(state->hasPendingChanges());
    EXPECT_EQ(state->segments().size(), 4);
    EXPECT_EQ(inlineClosed, 1);
    // Nothing is uploaded at this point; the new segment waits with the other pending changes for
    // a normal save.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(messages, QStringList {ArticleReaderTexts::mediaAdded});

    // The segment just added now holds the highest index, 8, so the next one gets 9.
    result->type = MediaInsertType::Video;
    runTask(clock, media->openMediaInsertDialog());
    EXPECT_EQ(state->document()->rawSegments().back()["type"], "video");
    EXPECT_EQ(state->document()->rawSegments().back()["index"], 9);
}

TEST_F(ArticleReaderMediaTest, InsertedByFallsBackToUnknown)
{
    // Index, inserter and time are passed in, which makes the result fully predictable.
    // ordered_json keeps insertion order, so the comparison pins the order of the keys as well as
    // their values, and the missing media id and file name leave no keys.
    const ordered_json segment = ArticleReaderMedia::buildMediaSegment(
        {.type = MediaInsertType::Video, .url = u"u"_s, .youtubeUrl = u" https://y.be/x "_s}, 2, u"unknown"_s,
        u"2026-01-01T10:00:00.000"_s);
    EXPECT_EQ(segment.dump(),
        R"({"type":"video","index":2,"url":"u","inserted_by":"unknown","inserted_at":"2026-01-01T10:00:00.000","youtubeUrl":"https://y.be/x"})");
}

TEST_F(ArticleReaderMediaTest, ANewThumbnailIsSentAtOnceWithoutTheOldOnes)
{
    open(editor({{"id", "5"}}));
    // Sorted by index the segments run 0, 3, 7, which puts the paragraph at position 2 although it
    // stands second in the raw content.
    ASSERT_TRUE(state->editableDocument()->replaceText(2, u"жаңа"_s, u"5"_s)); // unsaved edits go along (sorted by index)
    result = MediaInsertResult {.type = MediaInsertType::Thumbnail, .url = u" https://x.kz/new.png "_s};
    // With so bare a reply, the picture addresses and the text checked below can only come from
    // what was sent, so the save must merge them in.
    reply = ArticleModel {.id = u"a1"_s, .title = u"Т"_s}; // no content, no pictures
    runTask(clock, media->openMediaInsertDialog());
    settle();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(sent[0].contentJson.contains(u"THUMBNAIL"_s));
    EXPECT_TRUE(sent[0].contentJson.contains(u"жаңа"_s));
    EXPECT_EQ(sent[0].thumbnailUrl, u"https://x.kz/new.png"_s);
    EXPECT_EQ(sent[0].coverImageUrl, u"https://x.kz/new.png"_s);
    EXPECT_EQ(state->article()->thumbnailUrl, u"https://x.kz/new.png"_s);
    EXPECT_EQ(state->article()->coverImageUrl, u"https://x.kz/new.png"_s);
    EXPECT_EQ(textsOf(state->segments()), QStringList {u"жаңа"_s});
    EXPECT_FALSE(state->isSaving());
    EXPECT_EQ(messages, QStringList {ArticleReaderTexts::thumbnailSaved});
}

TEST_F(ArticleReaderMediaTest, AFailedThumbnailChangeLeavesTheDocumentAsItWas)
{
    open(editor({{"id", "5"}}));
    const QString before = state->document()->toContentJson();
    fails = true;
    // Called directly, without the dialog. The full JSON is compared with its earlier form because
    // the old thumbnails must still be there after the failure, and the document must not count as
    // edited either.
    runTask(clock, media->applyArticleThumbnail({.type = MediaInsertType::Thumbnail, .url = u"https://x.kz/n.png"_s}));
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(state->document()->toContentJson(), before);
    EXPECT_FALSE(state->hasPendingChanges());
    EXPECT_FALSE(state->isSaving());
    EXPECT_EQ(messages, QStringList {ArticleReaderTexts::thumbnailFailed});
}

} // namespace
} // namespace article_reader_media_test
