/*
 * Runs one article generation job at a time: it starts the job, polls its status and raises
 * notices for new articles and for the end. A start answer that is still running leads to polling;
 * any other goes straight to the summary. Each answer is compared with the stored status and the
 * announced keys and count, so listeners hear only of news. Clearing raises a generation number,
 * which makes answers still on their way drop out. The static helpers turn statuses, errors and
 * quotas into what is shown.
 */
#include "app/controllers/profile/profile_ai_generation.h"

#include "app/controllers/profile/profile_ai_texts.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

bool isSuccessWord(const QString &status)
{
    // The match is exact, so case and surrounding spaces matter.
    return status == u"completed"_s || status == u"done"_s || status == u"success"_s;
}

QString trimmedOrEmpty(const std::optional<QString> &text)
{
    // Makes none, empty and blank text equal, which the comparisons and key choices below rely on.
    return text.value_or(QString()).trimmed();
}

} // namespace

ProfileAiGeneration::ProfileAiGeneration(Clock &clock, Sources sources, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sources(std::move(sources))
{
}

ProfileAiGeneration::~ProfileAiGeneration() = default;

void ProfileAiGeneration::setArticleCount(int count)
{
    // The count is fixed while busy, because notices use it as the denominator when the server
    // gives no total.
    if (isBusy() || count == m_articleCount)
        return;
    m_articleCount = count;
    emit changed();
}

QCoro::Task<> ProfileAiGeneration::start()
{
    if (m_starting)
        co_return;
    // The object may be destroyed or cleared during the await. The pointer detects the first, the
    // generation number the second.
    QPointer self = this;
    const quint64 generation = m_generation;
    m_starting = true;
    m_errorText.reset();
    m_summaryShown = false;
    m_announcedCount = 0;
    m_announcedKeys.clear();
    emit changed();
    try {
        QCoro::Task<ArticleAiStartResult> starting = m_sources.start(m_articleCount);
        const ArticleAiStartResult result = co_await std::move(starting);
        // The pointer must be tested first, since reading m_generation needs a living object.
        if (!self || generation != m_generation)
            co_return;
        m_starting = false;
        m_jobId = result.jobId;
        m_status = result.status;
        m_statusTime = m_clock.nowLocal();
        // Articles already in the start answer become the baseline, so the first poll does not
        // announce them as new.
        prepareAnnouncements(result.status);
        emit changed();
        if (!result.jobId.trimmed().isEmpty() && result.status.isRunning()) {
            startPolling();
        } else {
            stopPolling();
            // No poll has announced these articles one by one, so the summary is forced even when
            // some were created.
            emitCompletionSummary(result.status, true);
            emit statsReloadRequested();
        }
    } catch (const AuthRequiredException &error) {
        if (!self || generation != m_generation)
            co_return;
        m_starting = false;
        // This message is shown as it is, without the "start failed" prefix other failures get.
        m_errorText = error.message();
        emit changed();
        emit noticeRaised({error.message(), ProfileAiNotice::Tone::Failure});
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        // A UserError carries its own text for the reader, which is preferred to what().
        const auto *userError = dynamic_cast<const UserError *>(&error);
        const QString message = errorMessage(
            userError ? userError->message() : QString::fromUtf8(error.what()), ProfileAiTexts::startFailed);
        m_starting = false;
        m_errorText = message;
        emit changed();
        emit noticeRaised({message, ProfileAiNotice::Tone::Failure});
    }
}

void ProfileAiGeneration::startPolling()
{
    // Cancelling first keeps a second call from leaving two timers at work.
    stopPolling();
    m_pollTimer = m_clock.periodic(kPollInterval, [this] { GlobalErrorHandler::startGuarded(poll()); });
    // Asks at once, so the first answer does not wait for the timer.
    GlobalErrorHandler::startGuarded(poll());
}

void ProfileAiGeneration::stopPolling()
{
    m_pollTimer.cancel();
}

void ProfileAiGeneration::clear()
{
    // A start or poll now suspended holds the old number and will return without touching the
    // cleared state.
    ++m_generation;
    stopPolling();
    m_starting = false;
    m_jobId.reset();
    m_status.reset();
    m_errorText.reset();
    m_statusTime.reset();
    m_announcedCount = 0;
    m_announcedKeys.clear();
    emit changed();
}

// Polls are not serialised: each answer is handled as it arrives, and the announced keys and the summary flag
// keep an overlapping answer from repeating anything.
QCoro::Task<> ProfileAiGeneration::poll()
{
    const QString id = trimmedOrEmpty(m_jobId);
    if (id.isEmpty())
        co_return;
    QPointer self = this;
    const quint64 generation = m_generation;
    try {
        QCoro::Task<std::optional<ArticleAiJobStatus>> fetching = m_sources.fetchStatus(id);
        const std::optional<ArticleAiJobStatus> fetched = co_await std::move(fetching);
        // An answer of none leaves the last known status in place, and the timer asks again.
        if (!self || generation != m_generation || !fetched)
            co_return;
        // Must be read before m_status is replaced. Afterwards a finishing answer would look as if
        // the job had already ended, and the summary would never come.
        const bool wasTerminal = m_status && m_status->isTerminal();
        if (didStatusChange(m_status, *fetched)) {
            m_status = *fetched;
            m_errorText.reset();
            // Records when the status last changed, not when it was last polled.
            m_statusTime = m_clock.nowLocal();
            emit changed();
        }
        // Runs for the final answer too, so its articles are announced before the summary.
        announceNewArticles(*fetched);
        if (!wasTerminal && fetched->isTerminal()) {
            stopPolling();
            if (!m_summaryShown) {
                m_summaryShown = true;
                emitCompletionSummary(*fetched, false);
                emit statsReloadRequested();
            }
        }
    } catch (const AuthRequiredException &error) {
        // A failed poll raises no notice and leaves the timer running, so a later poll can still
        // succeed.
        if (self && generation == m_generation) {
            m_errorText = error.message();
            emit changed();
        }
    } catch (const std::exception &error) {
        if (self && generation == m_generation) {
            const auto *userError = dynamic_cast<const UserError *>(&error);
            m_errorText = errorMessage(
                userError ? userError->message() : QString::fromUtf8(error.what()), ProfileAiTexts::pollFailed);
            emit changed();
        }
    }
}

void ProfileAiGeneration::prepareAnnouncements(const ArticleAiJobStatus &status)
{
    // Later growth is measured from here: with 2 created at the start, a poll that reports 3 means
    // one new article.
    m_announcedCount = status.createdCount.value_or(0);
    m_announcedKeys.clear();
    for (const ArticleAiGeneratedArticle &article : status.articles)
        if (const std::optional<QString> key = articleKey(article))
            m_announcedKeys.insert(*key);
}

void ProfileAiGeneration::announceNewArticles(const ArticleAiJobStatus &status)
{
    QList<ArticleAiGeneratedArticle> fresh;
    for (const ArticleAiGeneratedArticle &article : status.articles) {
        const std::optional<QString> key = articleKey(article);
        // An article without id, link or title cannot be recognised again, so it gets no notice of
        // its own. The count check below can still report it.
        if (!key || m_announcedKeys.contains(*key))
            continue;
        // Inserting inside the loop also drops an article listed twice in the same answer.
        m_announcedKeys.insert(*key);
        fresh.append(article);
    }
    // Fresh articles of one answer share their number.
    const qint64 n = status.createdCount.value_or(std::clamp<qint64>(m_announcedCount + 1, 0, 999999));
    for (const ArticleAiGeneratedArticle &article : fresh) {
        ProfileAiNotice notice {readyText(n, status.totalCount, m_articleCount, 1, article.title)};
        // An id wins over a link. With neither, the notice keeps its default action.
        if (!trimmedOrEmpty(article.id).isEmpty()) {
            notice.action = ProfileAiNotice::Action::OpenArticle;
            notice.target = trimmedOrEmpty(article.id);
        } else if (!trimmedOrEmpty(article.url).isEmpty()) {
            notice.action = ProfileAiNotice::Action::CopyLink;
            notice.target = trimmedOrEmpty(article.url);
        }
        emit noticeRaised(notice);
    }
    if (const std::optional<qint64> created = status.createdCount) {
        if (m_announcedCount < *created) {
            const qint64 added = *created - m_announcedCount;
            // Covers articles that were counted but not listed. From 2 announced to 5 created, 3
            // were added; if only one was listed, one extra notice speaks of all 3, and if 3 were
            // listed there is none.
            if (fresh.size() < added)
                emit noticeRaised({readyText(*created, status.totalCount, m_articleCount, added)});
            m_announcedCount = *created;
        } else if (*created < m_announcedCount) {
            // Follows a falling count down, so a move from 5 to 3 and then to 4 is seen as one
            // added article.
            m_announcedCount = *created;
        }
    } else {
        // Without a server count, the listed articles are the only measure of progress.
        m_announcedCount += fresh.size();
    }
}

void ProfileAiGeneration::emitCompletionSummary(const ArticleAiJobStatus &status, bool forceSummary)
{
    // Any other ending gives a warning with its status text, whether or not the summary is forced.
    if (!isSuccessWord(status.status)) {
        emit noticeRaised({ProfileAiTexts::summaryPrefix + statusText(status), ProfileAiNotice::Tone::Warning});
        return;
    }
    const qint64 created = status.createdCount.value_or(0);
    const qint64 total = status.totalCount.value_or(m_articleCount);
    // With nothing created there was nothing to announce, so the plain "finished" text is still
    // shown.
    if (!forceSummary && created != 0)
        return; // each article was announced on its own
    const QString text = created < 1
        ? ProfileAiTexts::finished
        : ProfileAiTexts::finished + u": "_s + QString::number(created) + u'/' + QString::number(total);
    emit noticeRaised({text});
}

QString ProfileAiGeneration::statusText(const std::optional<ArticleAiJobStatus> &status)
{
    if (!status)
        return ProfileAiTexts::statusUnknown;
    const QString &word = status->status;
    if (word == u"queued"_s)
        return ProfileAiTexts::statusQueued;
    if (word == u"pending"_s)
        return ProfileAiTexts::statusPending;
    if (word == u"running"_s || word == u"in_progress"_s || word == u"processing"_s)
        return ProfileAiTexts::statusRunning;
    if (isSuccessWord(word))
        return ProfileAiTexts::statusDone;
    if (word == u"failed"_s || word == u"error"_s)
        return ProfileAiTexts::statusFailed;
    if (word == u"cancelled"_s || word == u"canceled"_s)
        return ProfileAiTexts::statusCancelled;
    // A word not known here is shown as the server sent it.
    return word;
}

QRgb ProfileAiGeneration::statusColor(const std::optional<ArticleAiJobStatus> &status)
{
    if (!status)
        return 0xFF485F52;
    const QString &word = status->status;
    if (isSuccessWord(word))
        return 0xFF388E3C;
    if (word == u"failed"_s || word == u"error"_s || word == u"cancelled"_s || word == u"canceled"_s)
        return 0xFFD32F2F;
    // Queued, running and unrecognised statuses share this colour.
    return 0xFF2F654B;
}

std::optional<QString> ProfileAiGeneration::progressLabel(const ArticleAiJobStatus &status)
{
    // Needs both numbers. If either is missing, the created count alone is used, and without that
    // there is no label.
    if (status.completedCount && status.totalCount) {
        QString label = ProfileAiTexts::donePrefix + QString::number(*status.completedCount) + u'/'
            + QString::number(*status.totalCount);
        if (status.createdCount)
            label += ProfileAiTexts::createdInfix + QString::number(*status.createdCount);
        return label;
    }
    if (status.createdCount)
        return ProfileAiTexts::createdPrefix + QString::number(*status.createdCount);
    return std::nullopt;
}

bool ProfileAiGeneration::didStatusChange(
    const std::optional<ArticleAiJobStatus> &before, const ArticleAiJobStatus &after)
{
    if (!before)
        return true;
    // Messages are compared trimmed, so none and blank are equal. Articles are compared only by
    // how many there are; new ones in a list of the same length are still found by their keys.
    return before->status != after.status || before->progress != after.progress
        || trimmedOrEmpty(before->message) != trimmedOrEmpty(after.message) || before->totalCount != after.totalCount
        || before->completedCount != after.completedCount || before->createdCount != after.createdCount
        || before->failedCount != after.failedCount || before->articles.size() != after.articles.size();
}

std::optional<QString> ProfileAiGeneration::articleKey(const ArticleAiGeneratedArticle &article)
{
    // The prefixes keep the kinds apart, so an id and a title with the same text never collide.
    // Titles are the last resort and ignore case.
    if (const QString id = trimmedOrEmpty(article.id); !id.isEmpty())
        return u"id:"_s + id;
    if (const QString url = trimmedOrEmpty(article.url); !url.isEmpty())
        return u"url:"_s + url;
    if (const QString title = trimmedOrEmpty(article.title).toLower(); !title.isEmpty())
        return u"title:"_s + title;
    return std::nullopt;
}

QString ProfileAiGeneration::readyText(
    qint64 n, std::optional<qint64> total, int articleCount, qint64 added, const std::optional<QString> &title)
{
    // A missing or zero total falls back to the requested article count.
    const qint64 denominator = total && *total >= 1 ? *total : articleCount;
    const QString fraction = QString::number(n) + u'/' + QString::number(denominator);
    const QString shownTitle = title ? SegmentTagUtils::sanitizePreviewText(*title).trimmed() : QString();
    // A title that is blank after cleaning falls through to the forms without one.
    if (!shownTitle.isEmpty())
        return ProfileAiTexts::readyPrefix + shownTitle + u" ("_s + fraction + u')';
    if (added < 2)
        return ProfileAiTexts::readyShortPrefix + fraction + ProfileAiTexts::readyShortSuffix;
    // For 3 added, 5 created and a total of 10, this gives the number 3 followed by 5/10.
    return ProfileAiTexts::readyShortPrefix + QString::number(added) + ProfileAiTexts::readyManyInfix + fraction + u')';
}

QString ProfileAiGeneration::errorMessage(const QString &failure, const QString &prefix)
{
    QString text = failure.trimmed();
    if (text.startsWith(u"Exception:"_s))
        text = text.mid(10).trimmed();
    if (text.isEmpty())
        return prefix;
    // The limit applies to the failure text alone; the dots and the prefix come on top.
    if (text.size() > kMaxErrorLength)
        text = text.left(kMaxErrorLength) + u"..."_s;
    return prefix + u". "_s + text;
}

std::optional<ProfileAiGeneration::QuotaUse> ProfileAiGeneration::quotaUse(
    std::optional<qint64> limit, std::optional<qint64> remaining)
{
    // A limit below 1 would break the division and give the second clamp bounds in the wrong
    // order.
    if (!limit || !remaining || *limit < 1)
        return std::nullopt;
    // Limit 10 with 3 remaining gives 0.7 and 7 used. The clamps hold odd server values in range:
    // 12 remaining gives 0, and -2 remaining gives 1.0 and 10 used.
    const double fraction = std::clamp(double(*limit - *remaining) / double(*limit), 0.0, 1.0);
    return QuotaUse {fraction, std::clamp<qint64>(*limit - *remaining, 0, *limit)};
}
