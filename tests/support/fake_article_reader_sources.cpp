/*
 * Wires the article reader's sources to one shared Backend, which both scripts the answers and
 * records the questions. Delay and answer are copied when a source is called, so changing the
 * Backend later affects the next call but not one already waiting. Small helpers build articles
 * and segment documents and turn segments back into text for comparison.
 */
#include "tests/support/fake_article_reader_sources.h"

using namespace Qt::StringLiterals;

namespace fake_article_reader {

QCoro::Task<> done()
{
    co_return;
}

QString paragraphs(std::initializer_list<QString> texts)
{
    // Indexes follow the order of the texts: "a" and "b" become paragraphs with index 0 and 1
    // inside "segments". No texts give an empty array, not a missing key.
    ordered_json list = ordered_json::array();
    int index = 0;
    for (const QString &text : texts)
        list.push_back({{"type", "paragraph"}, {"index", index++}, {"text", text.toStdString()}});
    return QString::fromStdString(ordered_json {{"segments", list}}.dump());
}

ArticleModel article(const QString &id, std::optional<QString> content, const QString &title)
{
    return ArticleModel {.id = id, .title = title, .contentJson = std::move(content)};
}

QStringList textsOf(const QList<Segment> &segments)
{
    QStringList texts;
    for (const Segment &segment : segments)
        texts << EditableSegmentsDocument::plainTextOf(segment);
    return texts;
}

ArticleReaderState::Sources sourcesFor(Clock &clock, std::shared_ptr<Backend> backend)
{
    ArticleReaderState::Sources sources;
    sources.loadCachedArticle = [&clock, backend](QString) {
        ++backend->cacheReads;
        return answerAfter(clock, backend->cacheDelay, backend->cached);
    };
    sources.fetchArticle = [&clock, backend](QString) {
        ++backend->fetches;
        // The fetch is counted before its outcome is chosen, so failed fetches count too. The
        // failure comes after the same delay as an answer would.
        return backend->remoteFails ? failAfter<std::optional<ArticleModel>>(clock, backend->remoteDelay)
                                    : answerAfter(clock, backend->remoteDelay, backend->remote);
    };
    sources.fetchFirstPage = [&clock, backend](int take) {
        backend->pageTakes << take;
        return answerAfter(clock, 0ms, backend->firstPage);
    };
    sources.findSnapshotArticle = [&clock, backend](QString) {
        ++backend->snapshotReads;
        return answerAfter(clock, 0ms, backend->snapshot);
    };
    sources.cacheArticle = [&clock, backend](ArticleModel record) {
        backend->cachedWrites << record;
        return done();
    };
    sources.recordRead = [&clock, backend](QString id) {
        backend->readMarks << id;
        return done();
    };
    sources.trackOpen = [&clock, backend](ArticleModel, QString source) {
        backend->openSources << source;
        return done();
    };
    sources.currentUser = [&clock, backend] { return answerAfter(clock, backend->userDelay, backend->user); };
    // The local user is none whatever the Backend holds; only currentUser follows the script.
    sources.localUser = [&clock] { return answerAfter(clock, 0ms, std::optional<UserModel> {}); };
    sources.readActionFlags
        = [&clock, backend](QString) { return answerAfter(clock, backend->flagsDelay, backend->flags); };
    sources.revocationGeneration = [backend] { return backend->revocations; };
    sources.listenRevocations = [backend](std::function<void()> listener) {
        // There is one slot, so a later listener replaces an earlier one. The count rises before
        // the listener runs, so a listener that reads revocationGeneration finds the new value: 1
        // on the first revocation.
        backend->revoke = [backend, listener] {
            ++backend->revocations;
            listener();
        };
        // Clearing revoke also drops the reference that the Backend holds to itself through the
        // stored lambda.
        return Subscription([backend] { backend->revoke = nullptr; });
    };
    sources.dispose = [] {};
    return sources;
}

} // namespace fake_article_reader
