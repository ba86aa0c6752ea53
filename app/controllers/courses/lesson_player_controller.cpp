/*
 * Takes the lesson player from play information to a ready audio or video player, and turns a
 * failed run into page state and a report. initState starts the user lookup and the first run side
 * by side; both may raise m_hasAccess. A run releases the old players, loads the resume entry,
 * asks for play information, checks access, chooses an address and opens the player. A step that
 * cannot go on throws, and the run's single catch passes the failure to handleRunFailure. Waits
 * may outlast the page, so steps check mounted(), and update() is silent after dispose().
 */
#include "app/controllers/courses/lesson_player_controller.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/courses/course_failure_text.h"
#include "app/controllers/courses/lesson_playback_failure.h"
#include "app/controllers/courses/lesson_player_texts.h"
#include "app/controllers/courses/lesson_progress_tracker.h"
#include "app/controllers/courses/lesson_stream_check.h"
#include "app/platform/players/media_player_error.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/media/media_playback_headers.h"
#include "app/services/media/media_stream_access_probe.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"
#include "app/utils/network/openable_media_url.h"
#include "app/utils/network/url_encoding.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Blank text counts as absent, so the address search moves on to its next source.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

LessonPlayerController::LessonPlayerController(Sources sources, Clock &clock, LessonPlayerOpening opening)
    : m_sources(std::make_shared<Sources>(std::move(sources)))
    , m_clock(clock)
    , m_opening(std::move(opening))
    , m_streamCheck(m_sources, clock)
    , m_progress(*this, m_sources)
{
    // Set before the first run so the page can already tell video from audio; a missing type
    // counts as not video.
    m_playAsVideo = m_opening.content.contentType.value_or(QString()).toLower() == u"video"_s;
    m_hasAccess = m_opening.hasAccess;
}

LessonPlayerController::~LessonPlayerController()
{
    dispose();
}

void LessonPlayerController::update()
{
    if (mounted())
        emit changed();
}

void LessonPlayerController::initState()
{
    if (m_started)
        return;
    m_started = true;
    // Both tasks call shared_from_this(), so a shared_ptr must already own the controller at this
    // point. Later runs go through initializePlayer(), because a second initState() does nothing.
    GlobalErrorHandler::startGuarded(loadCurrentUser());
    GlobalErrorHandler::startGuarded(initializePlayer());
}

void LessonPlayerController::dispose()
{
    if (m_disposed)
        return;
    // The last save comes first, while the controller still counts as mounted and the sources are
    // not yet disposed.
    syncPlaybackProgress(m_position, true);
    m_disposed = true;
    m_playerSubscriptions.clear();
    // The member is emptied before its player is disposed, so code running during the disposal
    // finds no player.
    if (std::shared_ptr<VideoPlayer> video = std::exchange(m_video, nullptr))
        GlobalErrorHandler::startGuarded(video->dispose());
    m_videoControlsReady = false;
    if (std::shared_ptr<AudioPlayer> audio = std::exchange(m_audio, nullptr))
        GlobalErrorHandler::startGuarded(audio->dispose());
    closeRelays();
    if (m_sources->dispose)
        m_sources->dispose();
}

QCoro::Task<> LessonPlayerController::loadCurrentUser()
{
    const auto keep = shared_from_this();
    std::optional<UserModel> user;
    try {
        QCoro::Task<std::optional<UserModel>> loading = m_sources->currentUser();
        user = co_await std::move(loading);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Қолданушы дерегін жүктеу сәтсіз: "_s + QString::fromUtf8(error.what());
        co_return;
    }
    m_currentUser = std::move(user);
    // The server's grant is included because the run may pass its access check before this answer
    // arrives: with no access at opening, a grant and an ordinary user, the result stays true
    // instead of being overwritten with false.
    m_hasAccess = m_accessGrantedByServer || m_opening.hasAccess
        || (m_currentUser && (m_currentUser->isAdmin() || m_currentUser->isEditor()));
    update();
}

QCoro::Task<> LessonPlayerController::loadEnrollmentStatus()
{
    const auto keep = shared_from_this();
    try {
        QCoro::Task<EnrollmentStatusResponse> loading = m_sources->enrollmentStatus(m_opening.courseId);
        EnrollmentStatusResponse status = co_await std::move(loading);
        // An answer that arrives after dispose() is dropped, and a failed request keeps the
        // earlier status.
        if (mounted()) {
            m_enrollmentStatus = std::move(status);
            update();
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Тіркелу күйін жүктеу қатесі: "_s + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> LessonPlayerController::initializePlayer()
{
    const auto keep = shared_from_this();
    // A second call is dropped, not queued: it returns without waiting for the run in progress.
    if (m_isInitializingPlayer) {
        qDebug().noquote()
            << u"⏭️ Ойнатқыш init әлі жүріп жатыр — қайталама шақыру өткізілді"_s;
        co_return;
    }
    // Set before the first wait, so a call made while this one is suspended already sees it.
    m_isInitializingPlayer = true;
    QCoro::Task<> running = initializePlayerInternal();
    co_await std::move(running); // never throws: a run handles its own failures
    m_isInitializingPlayer = false;
}

void LessonPlayerController::mark(const QString &step)
{
    // Times count from the start of the run, not from the previous step, and are cut to whole
    // milliseconds: 350900 microseconds gives "resume+350ms", and a later step appends " →
    // playInfo+900ms".
    const qint64 elapsedMs = (m_clock.steadyMicros() - m_runStartMicros) / 1000;
    if (!m_initTimeline.isEmpty())
        m_initTimeline += u" → "_s;
    m_initTimeline += step + u"+"_s + QString::number(elapsedMs) + u"ms"_s;
    qDebug().noquote() << u"⏱️ [Init] "_s + step + u": "_s + QString::number(elapsedMs) + u"ms"_s;
}

void LessonPlayerController::closeRelays()
{
    for (QUrl *relay : {&m_videoRelay, &m_audioRelay}) {
        // The member is emptied as its address is handed over, so repeated calls from
        // releasePlayers(), a failed run and dispose() close a relay only once.
        if (!relay->isEmpty() && m_sources->closeRelay)
            m_sources->closeRelay(std::exchange(*relay, QUrl()));
    }
}

QCoro::Task<> LessonPlayerController::releasePlayers()
{
    m_playerSubscriptions.clear();
    m_videoControlsReady = false;
    // Both players move into locals before the first wait. The members are then empty for whatever
    // runs meanwhile, and the locals keep the players alive until their disposal has ended.
    std::shared_ptr<VideoPlayer> video = std::exchange(m_video, nullptr);
    std::shared_ptr<AudioPlayer> audio = std::exchange(m_audio, nullptr);
    closeRelays();
    try {
        if (video)
            co_await video->dispose();
        if (audio)
            co_await audio->dispose();
    } catch (const std::exception &) {
        // a player that fails to let go is dropped all the same
    }
}

QCoro::Task<> LessonPlayerController::initializePlayerInternal()
{
    const auto keep = shared_from_this();
    try {
        // The step is named before its work begins, so a throw inside it shows up under that name
        // in the report; mark() follows only when the work is done.
        m_runStep = u"release"_s;
        m_nestedFailures.clear();
        co_await releasePlayers();
        // A run that outlives its page stops at its next step: it opens no player, no route and sends nothing.
        if (!mounted())
            co_return;
        // The previous run's outcome is cleared only after its players are gone. m_progress must
        // be reset here, ahead of the new resume entry set below.
        m_isLoading = true;
        m_hasError = false;
        m_isAccessDenied = false;
        m_autoAdvanceStarted = false;
        m_accessGrantedByServer = false;
        m_progress.reset();
        m_initTimeline.clear();
        update();
        // The timeline starts after the release, so time spent letting go of old players is not
        // counted.
        m_runStartMicros = m_clock.steadyMicros();

        m_runStep = u"resume"_s;
        QCoro::Task<std::optional<MediaProgressEntry>> resuming
            = m_sources->loadProgress(m_opening.courseId, m_opening.content.contentId);
        std::optional<MediaProgressEntry> resumeEntry = co_await std::move(resuming);
        m_progress.setResumeEntry(std::move(resumeEntry));
        if (!mounted())
            co_return;
        mark(u"resume"_s);

        m_runStep = u"playInfo"_s;
        // Missing play information does not end the run: the access check is skipped and the
        // address comes from the lesson itself.
        const std::optional<ContentPlayModel> info = co_await fetchPlayInfo();
        if (!mounted())
            co_return;
        mark(info ? u"playInfo"_s : u"playInfo(fail)"_s);

        m_runStep = u"access"_s;
        // The const operator[] of the JSON library is undefined for a missing key, so contains()
        // has to come first.
        if (info && info->raw.is_object() && info->raw.contains("hasAccess")) {
            const ordered_json &granted = info->raw["hasAccess"];
            // Only a JSON boolean decides. A missing key, null or the string "false" neither
            // grants nor denies, and m_hasAccess stays as it was.
            if (granted.is_boolean() && !granted.get<bool>()) {
                QString reason;
                // Null is ignored and JSON other than a string is written out, so 42 becomes "42";
                // a blank reason falls back to the fixed text.
                if (const auto found = info->raw.find("accessDenialReason"); found != info->raw.end()) {
                    if (found->is_string())
                        reason = QString::fromStdString(found->get<std::string>()).trimmed();
                    else if (!found->is_null())
                        reason = QString::fromStdString(found->dump()).trimmed();
                }
                // The server's own words, shown only as the sanitiser lets them through.
                throw LessonAccessDeniedException(reason.isEmpty()
                        ? LessonPlayerTexts::noAccess
                        : courseFailure::serverText(reason, LessonPlayerTexts::noAccess));
            }
            if (granted.is_boolean()) {
                m_accessGrantedByServer = true;
                m_hasAccess = true;
            }
        }
        mark(u"access"_s);

        m_runStep = u"url"_s;
        const QString chosen = chooseMediaAddress(info);
        // If the sanitiser returns nothing, the chosen text goes on unchanged.
        const QString address
            = sanitizeNetworkUrl(chosen, m_sources->primaryBaseUrl, RelativeUrl::PrependBase).value_or(chosen);
        m_resolvedMediaUrlForLog = lessonPlaybackFailure::describeMediaUrlForLog(address);
        m_streamCheck.reset();
        mark(u"url"_s);

        const QString type = m_opening.content.contentType.value_or(QString());
        // Compared in lower case, so "AUDIO" matches too. The kind is set and announced before the
        // player opens, so the page can show it during the wait.
        if (type.toLower() == u"audio"_s) {
            m_runStep = u"audioInit"_s;
            m_playAsVideo = false;
            update();
            co_await initializeAudioPlayer(address);
            mark(u"audioReady"_s);
        } else if (type.toLower() == u"video"_s) {
            m_runStep = u"videoInit"_s;
            m_playAsVideo = true;
            update();
            co_await initializeVideoPlayer(address);
            mark(u"videoReady"_s);
        } else {
            // A missing type is an empty string here and ends the run as well.
            throw LessonPlaybackError(LessonPlayerTexts::unsupportedType + type);
        }
        m_isLoading = false;
        update();
    } catch (...) {
        closeRelays(); // a failed run plays nothing
        handleRunFailure(std::current_exception());
    }
}

QCoro::Task<std::optional<ContentPlayModel>> LessonPlayerController::fetchPlayInfo()
{
    const auto keep = shared_from_this();
    // Only a thrown std::exception leads to another attempt; an empty answer is returned at once.
    // Three failures mean pauses of 300 ms and 600 ms, then nullopt straight after the third.
    for (int attempt = 1; attempt <= kPlayInfoAttempts && mounted(); ++attempt) {
        QString failure;
        try {
            QCoro::Task<std::optional<ContentPlayModel>> asking
                = m_sources->playInfo(m_opening.courseId, m_opening.content.contentId);
            std::optional<ContentPlayModel> info = co_await std::move(asking);
            co_return info;
        } catch (const std::exception &error) {
            failure = m_sources->sanitize ? m_sources->sanitize(QString::fromUtf8(error.what()))
                                          : QString::fromUtf8(error.what());
        }
        // The 3 in this text is written out and has to follow kPlayInfoAttempts.
        qDebug().noquote() << u"⚠️ Ойнату дерегін алу сәтсіз (%1/3 әрекет): "_s.arg(
                                  attempt)
                + failure;
        // There is one pause fewer than there are attempts. Raising kPlayInfoAttempts needs
        // another entry in kPlayInfoPauses, or the index runs past the array.
        if (attempt < kPlayInfoAttempts)
            co_await m_clock.delay(kPlayInfoPauses[attempt - 1]);
    }
    co_return std::nullopt;
}

QString LessonPlayerController::chooseMediaAddress(const std::optional<ContentPlayModel> &info) const
{
    const CourseContent &content = m_opening.content;
    const auto log = [](const QString &what, const std::optional<QString> &url) {
        qDebug().noquote() << what + lessonPlaybackFailure::describeMediaUrlForLog(url);
    };
    log(u"  - playUrl: "_s, info ? info->playUrl : std::nullopt);
    log(u"  - videoUrl: "_s, content.videoUrl);
    log(u"  - contentUrl: "_s, content.contentUrl);
    // The order is play address, video address, content address, then a stream address built from
    // the media file identifier. A playUrl of spaces, no videoUrl and a contentUrl of "/a.mp3"
    // give "/a.mp3".
    std::optional<QString> chosen = info && info->playUrl && !info->playUrl->trimmed().isEmpty()
        ? std::optional(info->playUrl->trimmed())
        : std::nullopt;
    if (!chosen)
        chosen = nonBlank(content.videoUrl);
    if (!chosen)
        chosen = nonBlank(content.contentUrl);
    // The identifier is one path segment, never more: the token goes with the stream address it names.
    const QString mediaFileId = content.mediaFileId.value_or(QString()).trimmed();
    // Dots are ordinary characters in a URL path, so percent-encoding does not normally change
    // them, and "/api/MediaFile/../stream" would resolve to "/api/stream".
    if (!chosen && !mediaFileId.isEmpty() && mediaFileId != u"."_s && mediaFileId != u".."_s)
        chosen = m_sources->primaryBaseUrl + u"/api/MediaFile/"_s + encodePathSegment(mediaFileId) + u"/stream"_s;
    if (!chosen) {
        qDebug().noquote() << u"❌ Жарамды медиа URL табылмады"_s;
        throw LessonPlaybackError(LessonPlayerTexts::noMediaAddress);
    }
    log(u"  → chosen: "_s, chosen);
    return *chosen;
}

void LessonPlayerController::requireOpenable(const QString &url) const
{
    if (!openableMediaUrl::isOpenableAddress(url, m_sources->regionalHttpBase)) {
        qDebug().noquote() << u"❌ Медиа URL жарамсыз: "_s + lessonPlaybackFailure::describeMediaUrlForLog(url);
        // Thrown without a status, so the run ends on the error card, with this text after the
        // load-failure prefix.
        throw LessonPlaybackError(LessonPlayerTexts::badAddress);
    }
}

void LessonPlayerController::handleRunFailure(std::exception_ptr error)
{
    const QString text = lessonPlaybackFailure::textForm(error);
    // The report's trace is put together by hand: the step the run was in, then one line for each
    // nested failure.
    QStringList trace {u"#0 LessonPlayerController step "_s + m_runStep};
    for (const QString &nested : std::as_const(m_nestedFailures))
        trace << u"   caused by "_s + nested;
    qDebug().noquote() << u"❌ Ойнатқыш қатесі: "_s + text;
    LessonFailureReportContext context {m_opening.courseId, m_opening.content.contentId, m_opening.content.title,
        m_opening.content.contentType.value_or(QString()), m_opening.content.videoUrl, m_opening.content.contentUrl,
        m_opening.content.mediaFileId, m_resolvedMediaUrlForLog, m_streamCheck.summary(), m_initTimeline};
    m_errorDetails = lessonPlaybackFailure::buildErrorDetails(
        context, text, trace.join(u'\n'), QDateTime::fromMSecsSinceEpoch(m_clock.nowUtcMicros() / 1000).toLocalTime());
    const bool denial = lessonPlaybackFailure::isAccessDenial(error);
    // Exactly one of the two flags ends up set, so the page shows either the enrolment panel or
    // the error card. Both messages are filled in either way.
    m_isAccessDenied = denial;
    m_hasError = !denial;
    m_accessDeniedMessage = lessonPlaybackFailure::denialText(error);
    m_errorMessage = lessonPlaybackFailure::mapErrorToMessage(error, m_sources->sanitize);
    m_isLoading = false;
    m_isPlayerMinimized = false;
    update();
    // The enrolment status is requested after the page has been told of the denial, so the panel
    // need not wait for it. After dispose() no request is made.
    if (denial && mounted())
        GlobalErrorHandler::startGuarded(loadEnrollmentStatus());
}
