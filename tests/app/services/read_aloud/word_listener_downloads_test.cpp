#include "app/services/downloads/download_manager.h"
#include "app/services/read_aloud/word_listener_downloads.h"
#include "tests/app/services/downloads/download_harness.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The narration listener over a real download manager that reaches the back-end stand-in.
class WordListenerDownloadsTest : public testing::Test, public DownloadHarness {
protected:
    // The harness is a base class, so its api and clock exist before the manager is built from
    // them. No token and no known book are supplied, so the downloads have to work from the book
    // id alone.
    WordListenerDownloadsTest()
        : downloads(DownloadManager::Dependencies {
            .api = api,
            .clock = clock,
            .makeClient = clients(),
            .readToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            .supportPath = [this]() { return supportTask(); },
            .findBook = [](QString) -> QCoro::Task<std::optional<BookModel>> { co_return std::nullopt; },
        })
    {
    }

    QCoro::Task<std::optional<QString>> supportTask() const
    {
        const std::optional<QString> path = supportPath();
        co_return path;
    }

    // There is one subscription member, so a second listener's subscription takes the place of the
    // first one's, while the progress list goes on growing across both. The manager, clock and
    // player log are shared too, which lets a second listener meet the files the first one
    // fetched.
    std::unique_ptr<WordListener> makeListener(const QString &bookId)
    {
        auto listener = std::make_unique<WordListener>(bookId,
            wordListenerDependencies(
                downloads, clock, FakeAudioPlayer::factory(playerLog), [this] { return supportTask(); }));
        subscription = listener->onDownloadProgress([this](const DownloadProgress &p) { progress.push_back(p); });
        return listener;
    }

    DownloadManager downloads;
    std::shared_ptr<FakeAudioPlayer::Log> playerLog = std::make_shared<FakeAudioPlayer::Log>();
    std::vector<DownloadProgress> progress;
    Subscription subscription;
};

TEST_F(WordListenerDownloadsTest, MissingFilesAreFetchedThroughTheManagerAndThenPlayed)
{
    // Both routes have to be set before initialize, which is what triggers the requests.
    StandInAnswer timeline;
    timeline.body = R"({"segments":[{"index":0,"start":0,"end":1.5},{"index":1,"start":1.5,"end":4}]})";
    StandInAnswer audio;
    audio.body = "ID3 narration";
    standIn.route("GET", u"/uploads/b1/timeline.json"_s, timeline);
    standIn.route("GET", u"/uploads/b1/audio_book.mp3"_s, audio);

    const std::unique_ptr<WordListener> listener = makeListener(u"b1"_s);
    EXPECT_TRUE(run(listener->initialize()));
    clock.advance(0ms); // progress reaches its listeners on the next turn

    EXPECT_EQ(readFile(bookDir(u"b1"_s) + u"/audio/audio_book.mp3"_s), "ID3 narration");
    ASSERT_EQ(listener->timeline().size(), 2);
    EXPECT_EQ(listener->timeline().at(1).endTime, 4.0);
    EXPECT_TRUE(playerLog->calls.contains(u"setFile audio_book.mp3"_s)) << playerLog->calls.join(u", "_s).toStdString();
    // The manager's own progress passes through between the listener's first and last report.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), DownloadProgress {0.01});
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(),
        [](const DownloadProgress &p) { return p.progress > 0.01 && p.progress < 1.0; }));
    EXPECT_EQ(progress.back(), (DownloadProgress {.progress = 1.0, .isComplete = true}));

    // Present files are not fetched again by the next listener.
    const std::size_t requests = standIn.requests().size();
    const std::unique_ptr<WordListener> again = makeListener(u"b1"_s);
    EXPECT_TRUE(run(again->initialize()));
    EXPECT_EQ(standIn.requests().size(), requests);
}

TEST_F(WordListenerDownloadsTest, ANarrationTheServerDoesNotHaveIsAnErrorAndPlaysNothing)
{
    // No route exists for this book, so neither of its files can be fetched.
    const std::unique_ptr<WordListener> listener = makeListener(u"b2"_s);
    EXPECT_FALSE(run(listener->initialize()));
    clock.advance(0ms);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(progress.back().hasError);
    const QString message = progress.back().errorMessage.value_or(QString());
    // Either wording passes, as the test fixes only that the failure is reported with a message,
    // not which step noticed it.
    EXPECT_TRUE(message.startsWith(u"Download failed: "_s) || message == u"Unable to obtain audio file"_s)
        << message.toStdString();
    EXPECT_FALSE(playerLog->calls.contains(u"play"_s));
}

} // namespace
