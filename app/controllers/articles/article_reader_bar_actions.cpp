/*
 * Flips an article's like and save marks, builds and copies its share link, and reports these
 * actions to the sinks handed in at construction. A tap runs through toggle(): the mark changes in
 * memory, the device write is awaited, and then the action memory and server calls are started
 * without waiting for them. Shares go through trackBottomAction(), which uses the same
 * startBottomActionWrites() but can add a recommendation event. The article is read from the
 * reading progress at the moment of the action; without one, the toggles and the tracking do
 * nothing.
 */
#include "app/controllers/articles/article_reader_bar_actions.h"

#include "app/controllers/articles/article_reading_progress.h"
#include "app/controllers/articles/article_share_texts.h"
#include "app/platform/desktop/clipboard.h"
#include "app/services/error_reporting/global_error_handler.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>

namespace {

using ToggleOnServer = std::function<QCoro::Task<std::optional<bool>>(QString articleId, bool value)>;

// Takes the task and its label by value, so both live in this coroutine until the task ends. A
// std::exception ends here as a log line; anything else thrown still passes on to the caller's
// guard.
QCoro::Task<> actionsQuietly(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[ArticleReaderBarActions]" << what << "failed:" << error.what();
    }
}

// The server's answer is not used: the device keeps the reader's mark. A refusal is only noted.
QCoro::Task<> sendToggle(ToggleOnServer toggle, QString articleId, bool value, QString what)
{
    QCoro::Task<std::optional<bool>> sending = toggle(articleId, value);
    const std::optional<bool> answer = co_await std::move(sending);
    // No value means there is no answer to compare; an answer equal to the wanted value is silent.
    // Asking for true and getting false is logged as a refusal.
    if (!answer)
        qInfo().noquote() << "[ArticleReaderBarActions] the server did not confirm the" << what << "of" << articleId;
    else if (*answer != value)
        qWarning().noquote() << "[ArticleReaderBarActions] the server refused the" << what << "of" << articleId
                             << "; the device keeps its mark";
}

// The writes of one bottom action, from copies, so that they run whether or not the reader is still open.
void startBottomActionWrites(const ArticleReaderSinks &sinks, const QString &articleId, const QString &title,
    const QString &action, const ordered_json &metadata, const QString &reason,
    std::optional<RecommendationEventValues> event)
{
    // An empty sink skips its write. The two writes are separate tasks, so one that fails while
    // running does not stop the other.
    if (sinks.recordLocalAction)
        GlobalErrorHandler::startGuarded(
            actionsQuietly(sinks.recordLocalAction(action, articleId, title, metadata, reason), u"action memory"_s));
    // Needs both the event values and a sink. The toggles pass no values, so a like or save adds
    // no recommendation event.
    if (event && sinks.trackEvent)
        GlobalErrorHandler::startGuarded(actionsQuietly(sinks.trackEvent(articleId, u"article"_s, action, metadata,
                                                            ArticleReaderBarActions::kBottomActionsSource, *event),
            u"recommendation event"_s));
}

} // namespace

// The progress and the clipboard are kept as references and must outlive this object; the sinks
// and the origin are its own.
ArticleReaderBarActions::ArticleReaderBarActions(ArticleReadingProgress &progress, ArticleReaderSinks sinks,
    Clipboard &clipboard, QString siteOrigin, QObject *parent)
    : QObject(parent)
    , m_progress(progress)
    , m_sinks(std::move(sinks))
    , m_clipboard(clipboard)
    , m_siteOrigin(std::move(siteOrigin))
{
}

// toggle() inverts the marks as they stand, so the stored ones have to arrive here before the
// first tap.
void ArticleReaderBarActions::setActionState(bool liked, bool saved)
{
    m_liked = liked;
    m_saved = saved;
    m_actionStateLoaded = true;
    emit marksChanged();
}

QCoro::Task<> ArticleReaderBarActions::toggleLike()
{
    return toggle(Mark::Like);
}

QCoro::Task<> ArticleReaderBarActions::toggleSaved()
{
    return toggle(Mark::Save);
}

// Shows the new mark first and takes it back if the device write throws. After the wait, members
// are touched again only in the failure path, behind the self check; the rest works on local
// copies.
QCoro::Task<> ArticleReaderBarActions::toggle(Mark mark)
{
    const std::optional<ArticleModel> &article = m_progress.article();
    const QString id = article ? article->id.trimmed() : QString();
    if (id.isEmpty())
        co_return;
    const bool isLike = mark == Mark::Like;
    const bool old = isLike ? m_liked : m_saved;
    const bool value = !old;
    (isLike ? m_liked : m_saved) = value;
    emit marksChanged();

    // Everything the steps after the device write need is copied now: the reader may close meanwhile.
    const QString trigger = isLike ? u"like"_s : u"save"_s;
    // The three names differ on the way back: taking a like away gives trigger "like", action
    // "dislike" and reason "tap_unlike", while taking a save away gives "save", "unsave" and
    // "tap_unsave".
    const QString action = isLike ? (value ? u"like"_s : u"dislike"_s) : (value ? u"save"_s : u"unsave"_s);
    const QString reason = u"tap_"_s + (value ? QString() : u"un"_s) + trigger;
    ordered_json extra = ordered_json::object();
    extra["value"] = value;
    const ordered_json metadata = m_progress.buildActionMetadata(trigger, extra);
    const ArticleReaderSinks sinks = m_sinks;
    const QString title = article->title;
    QPointer self = this;
    try {
        // The device sink is called without a check for emptiness: an empty std::function throws
        // std::bad_function_call, a std::exception, so the mark is put back like after any failed
        // write.
        const auto &storeLocally = isLike ? sinks.setLikedLocal : sinks.setSavedLocal;
        QCoro::Task<> storing = storeLocally(id, title, value, metadata);
        co_await std::move(storing);
        // Reached only after the device write succeeded, so a mark that was not kept is neither
        // remembered as an action nor sent to the server.
        startBottomActionWrites(sinks, id, title, action, metadata, reason, std::nullopt);
        const ToggleOnServer &toggleOnServer = isLike ? sinks.toggleLike : sinks.toggleSave;
        if (toggleOnServer)
            GlobalErrorHandler::startGuarded(actionsQuietly(
                sendToggle(toggleOnServer, id, value, isLike ? u"like"_s : u"save"_s), u"server toggle"_s));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[ArticleReaderBarActions] the" << trigger << "was not kept:" << error.what();
        // The log line above needs only locals; from here on members are used, which is valid only
        // while the object still exists.
        if (!self)
            co_return;
        (isLike ? m_liked : m_saved) = old;
        emit marksChanged();
    }
}

// Does not wait, so the article and the metadata are read at once, in the caller's own turn.
void ArticleReaderBarActions::trackBottomAction(const QString &trigger, const QString &action,
    const ordered_json &extra, const QString &reason, Recommendation recommendation)
{
    const std::optional<ArticleModel> &article = m_progress.article();
    const QString id = article ? article->id.trimmed() : QString();
    if (id.isEmpty())
        return;
    const ordered_json metadata = m_progress.buildActionMetadata(trigger, extra);
    std::optional<RecommendationEventValues> event;
    // The best percentage and the reading time are taken now, as values, so later reading does not
    // change the event.
    if (recommendation == Recommendation::Log)
        event = RecommendationEventValues {
            .percent = m_progress.bestPercent(), .reason = reason, .seconds = m_progress.readSeconds()};
    startBottomActionWrites(m_sinks, id, article->title, action, metadata, reason, event);
}

// Joins origin, path and id: the id "a/b" becomes "a%2Fb" and stays one segment. The origin has no
// trailing slash because the path brings its own leading one.
QString ArticleReaderBarActions::shareLink() const
{
    const std::optional<ArticleModel> &article = m_progress.article();
    // The id is one path segment: a reserved character in it must not end the path or start a query.
    const QString id = article ? QString::fromLatin1(QUrl::toPercentEncoding(article->id)) : QString();
    QString link = m_siteOrigin + kArticlePath + id;
    if (m_progress.useZaze())
        link += u"?tote=1"_s;
    return link;
}

void ArticleReaderBarActions::copyLink()
{
    // The share is recorded only once the clipboard has taken the link; a failed copy shows the
    // error and leaves no trace in the action memory or the events.
    if (!m_clipboard.setText(shareLink())) {
        emit snackRequested(ArticleShareTexts::linkCopyFailed, true);
        return;
    }
    ordered_json extra = ordered_json::object();
    extra["shareTarget"] = "link";
    trackBottomAction(u"share"_s, u"share"_s, extra, u"share_copy_link"_s);
    emit snackRequested(ArticleShareTexts::linkCopied, false);
}

// Keeps scheme, host and port and drops the rest, so "https" with host:8080/app?x=1 keeps just the
// scheme and host:8080. A base without a scheme, such as "host/app", parses as a bare path, has no
// host and gives an empty string.
QString ArticleReaderBarActions::siteOrigin(const QString &baseUrl)
{
    const QUrl url(baseUrl.trimmed());
    if (url.host().isEmpty())
        return {};
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::StripTrailingSlash);
}
