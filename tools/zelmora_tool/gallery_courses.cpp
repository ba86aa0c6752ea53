/*
 * Builds course, lesson and dialog widgets in a requested state by handing their controllers
 * canned answers in place of services. A state enum picks the fixture data and the source lambdas,
 * the screen is built over them and started, and only then are tabs, section heads or buttons
 * driven to reach the look wanted. The answers are coroutines that finish at once, fail, or wait
 * on one shared signal. Those waits stay suspended until endWaits() fires the signal, so it
 * belongs after the last lesson page has been drawn. The dialogs come back without a parent, and
 * the caller takes them over.
 */
#include "gallery_courses.h"

#include "app/controllers/courses/lesson_playback_failure.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/courses/course_detail_screen.h"
#include "app/screens/courses/lesson_player_screen.h"
#include "app/screens/courses/my_courses_screen.h"
#include "app/widgets/courses/course_dialogs.h"
#include "app/widgets/courses/lesson_error_details_dialog.h"
#include "app/widgets/kit/pressable.h"
#include "offline_media.h"

#include <QAction>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QTimeZone>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace galleryCourses {

namespace {

// Takes minutes but stores seconds: 12 becomes 720, and 0 stands for an upload that has no length
// yet. It shares its name with the public lesson() below; the argument types tell the two apart.
CourseContent lesson(const QString &id, const QString &title, int minutes, const QString &type = u"Video"_s)
{
    CourseContent content;
    content.contentId = id;
    content.title = title;
    content.contentType = type;
    content.duration = minutes * 60;
    return content;
}

// The flag changes the id as well as the contents, so the two variants never pass for the same
// course. The counters are set by hand and aren't derived from the lists: lessonCount says 12
// while four lessons are listed.
Course fixtureCourse(bool sections)
{
    Course course;
    course.courseId = sections ? u"abai-sections"_s : u"abai"_s;
    course.title = u"Абай шығармашылығы"_s;
    course.shortDescription = u"Ақынның өлеңдері мен қара сөздеріне шолу"_s;
    course.description = u"Курс Абай Құнанбайұлының өмірі мен шығармашылығын таныстырады: өлеңдері, аудармалары "
                         u"және қара сөздері сабақтан сабаққа талданады."_s;
    course.instructorName = u"Айгүл Серікқызы"_s;
    course.studentCount = 148;
    course.lessonCount = 12;
    course.duration = 125;
    course.rating = 4.8;
    // Two lessons are left unfinished on purpose, one pending and one processing, so the list
    // shows both upload states beside ordinary lessons.
    CourseContent waiting = lesson(u"l3"_s, u"Аудармалар"_s, 0);
    waiting.uploadStatus = u"pending"_s;
    CourseContent processing = lesson(u"l4"_s, u"Қара сөздер"_s, 0, u"Audio"_s);
    processing.uploadStatus = u"processing"_s;
    course.standaloneContents = {lesson(u"l1"_s, u"Кіріспе"_s, 12), lesson(u"l2"_s, u"Ақынның балалық шағы"_s, 25),
        waiting, processing};
    if (sections) {
        // Replaces the four standalone lessons with a single one instead of adding to them. The
        // processing lesson moves into the first section, so that state still appears in the
        // sectioned course.
        course.standaloneContents = QList<CourseContent> {lesson(u"l1"_s, u"Кіріспе"_s, 12)};
        CourseSection poems;
        poems.sectionId = u"s1"_s;
        poems.title = u"Өлеңдер"_s;
        poems.description = u"Табиғат пен махаббат лирикасы"_s;
        poems.contents = QList<CourseContent> {lesson(u"p1"_s, u"Күз"_s, 18, u"Audio"_s), processing};
        CourseSection words;
        words.sectionId = u"s2"_s;
        words.title = u"Қара сөздер"_s;
        words.contents = QList<CourseContent> {lesson(u"w1"_s, u"Бірінші сөз"_s, 20)};
        course.sections = QList<CourseSection> {poems, words};
    }
    return course;
}

// Times are counted back from now, so the comments stay three hours and 45 days old whenever the
// gallery runs. The second comment has no rating set, which covers the case of a comment without
// one.
QList<CourseComment> fixtureComments()
{
    const QDateTime now = QDateTime::currentDateTime();
    CourseComment first;
    first.commentId = 1;
    first.userName = u"Дана"_s;
    first.content = u"Өте пайдалы курс, әсіресе қара сөздерді талдау бөлімі ұнады."_s;
    first.rating = 5;
    first.createdAt = now.addSecs(-3 * 3600);
    CourseComment second;
    second.commentId = 2;
    second.userName = u"ерлан"_s;
    second.content = u"Сабақтар түсінікті, рақмет!"_s;
    second.createdAt = now.addDays(-45);
    return {first, second};
}

// Gives the server's answer behind the bottom bar. Enroll sets only the open flag; Pending,
// Approved and Rejected set hasEnrolled together with the matching status.
EnrollmentStatusResponse statusFor(Detail state)
{
    EnrollmentStatusResponse status;
    switch (state) {
    case Detail::Enroll:
        status.isEnrollmentOpen = true;
        break;
    case Detail::Pending:
        status.hasEnrolled = true;
        status.status = EnrollmentStatus::pending;
        break;
    case Detail::Approved:
        status.hasEnrolled = true;
        status.status = EnrollmentStatus::approved;
        break;
    case Detail::Rejected:
        status.hasEnrolled = true;
        status.status = EnrollmentStatus::rejected;
        break;
    // Leaves the response untouched: no access, no enrolment and no open flag are set here. It
    // needs its own case, since the default branch would grant access.
    case Detail::Unavailable:
        break;
    // Covers StandaloneLessons, SectionLessons, Comments and Start. A new Detail value without a
    // case of its own lands here too and is drawn as a learner with access.
    default:
        status.hasAccess = true;
        break;
    }
    return status;
}

// The failure is thrown inside the coroutine, so it is kept in the returned task and surfaces
// where the controller awaits it, not at the call that starts it.
QCoro::Task<QList<Course>> answerList(List state)
{
    if (state == List::Failure)
        throw std::runtime_error("Серверге қосылу мүмкін болмады");
    if (state == List::Empty)
        co_return QList<Course> {};
    // The variants are built by copying and then clearing fields. The third course is copied from
    // the second after its instructor was reset, so it lacks an instructor as well as a lesson
    // count, while the second lacks only the instructor.
    Course second = fixtureCourse(false);
    second.courseId = u"tili"_s;
    second.title = u"Қазақ тілінің грамматикасы: сөз таптары және сөйлем құрылысы"_s;
    second.lessonCount = 8;
    second.duration = 45;
    second.instructorName.reset();
    Course third = second;
    third.courseId = u"tarih"_s;
    third.title = u"Қазақ хандығының тарихы"_s;
    third.lessonCount.reset();
    third.duration = 120;
    co_return QList<Course> {fixtureCourse(false), second, third};
}

// The course is taken by value so that the coroutine frame holds its own copy and doesn't depend
// on the lambda that passed it in.
QCoro::Task<std::optional<Course>> answerCourse(Course course)
{
    co_return course;
}

QCoro::Task<QList<CourseComment>> answerComments()
{
    co_return fixtureComments();
}

QCoro::Task<EnrollmentStatusResponse> answerStatus(Detail state)
{
    co_return statusFor(state);
}

// Serves enrolling, liking and the login question alike, so pressing those buttons in a drawn page
// gets a plain refusal.
QCoro::Task<bool> answerFalse()
{
    co_return false;
}

QCoro::Task<std::optional<UserModel>> answerUser()
{
    co_return UserModel {.id = u"u1"_s};
}

QCoro::Task<> openNothing()
{
    co_return;
}

QCoro::Task<std::optional<bool>> signInNothing()
{
    co_return std::nullopt;
}

// One flag drives the password field, the two window lines and the approval note together; without
// it the model carries only the course line.
EnrollmentDialogModel dialogModel(bool withBoxes)
{
    EnrollmentDialogModel model;
    model.courseLine = u"Сіз тіркелудесіз: Абай шығармашылығы"_s;
    model.asksPassword = withBoxes;
    if (withBoxes) {
        model.windowLines = {u"Басталуы: 2026-03-02 09:05"_s, u"Аяқталуы: 2026-04-01 18:00"_s};
        model.needsApproval = true;
    }
    return model;
}

} // namespace

// The state is captured by value because the lambda lives on inside the screen's controller after
// this function has returned.
QWidget *list(List state, QWidget *page)
{
    MyCoursesController::Sources sources;
    sources.myCourses = [state] { return answerList(state); };
    auto *screen = new MyCoursesScreen(std::move(sources), [](QWidget *, Course) { return openNothing(); }, page);
    screen->start();
    return screen;
}

QWidget *detail(Detail state, QWidget *page)
{
    // Static, so that the clock outlives this call and whatever screens were given it.
    static SystemClock clock;
    const Course course = fixtureCourse(state == Detail::SectionLessons);
    CourseDetailController::Sources sources;
    sources.courseById = [course](QString) { return answerCourse(course); };
    sources.comments = [](QString) { return answerComments(); };
    sources.enrollmentStatus = [state](QString) { return answerStatus(state); };
    sources.enroll = [](QString, std::optional<QString>) { return answerFalse(); };
    sources.like = [](QString) { return answerFalse(); };
    // The four like and favourite actions share one answer. These copies must be made before
    // sources is moved into the screen below.
    sources.unlike = sources.like;
    sources.favorite = sources.like;
    sources.unfavorite = sources.like;
    sources.currentUser = [] { return answerUser(); };
    sources.isLoggedIn = [] { return answerFalse(); };
    CourseDetailScreen::Openers openers;
    openers.openLesson = [](QWidget *, LessonPlayerOpening) { return openNothing(); };
    openers.openSignIn = [](QWidget *) { return signInNothing(); };
    auto *screen = new CourseDetailScreen(clock, std::move(sources), std::move(openers), course.courseId, course, page);
    screen->start();
    if (state == Detail::Comments)
        screen->setCurrentTab(CourseDetailScreen::CommentsTab);
    // Sections are reached through the widget tree by object name. findChild returns a single
    // match, so one head is pressed even though the fixture has two sections; if none is found the
    // page is left as it is.
    if (state == Detail::SectionLessons) {
        if (auto *head = screen->findChild<Pressable *>(u"course-section-head"_s))
            head->press();
    }
    return screen;
}

QWidget *enrollmentDialog(bool withBoxes)
{
    auto *dialog = new CourseEnrollmentDialog(dialogModel(withBoxes));
    // A dialog is a top-level window by default. Plain widget flags let it be placed inside a
    // gallery page, and they are set before it is first shown because changing a window's flags
    // hides it.
    dialog->setWindowFlags(Qt::Widget);
    return dialog;
}

QWidget *signInPrompt()
{
    auto *dialog = new CourseSignInPrompt(u"Ұнату"_s);
    dialog->setWindowFlags(Qt::Widget);
    return dialog;
}

namespace {

QCoro::Task<std::optional<ContentPlayModel>> noPlayInfo()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<MediaProgressEntry>> noProgress()
{
    co_return std::nullopt;
}

QCoro::Task<> nothingDone()
{
    co_return;
}

QCoro::Task<HttpHeaders> noHeaders()
{
    co_return HttpHeaders {};
}

QCoro::Task<EnrollmentStatusResponse> noStatus()
{
    co_return EnrollmentStatusResponse {};
}

QCoro::Task<bool> notSent()
{
    co_return false;
}

// A wait that lasts until the gallery is done, so a look can show a page still waiting. A public signal: a private
// one reaches a queued waiter with a null tag argument.
QAction &neverSignalled()
{
    static auto *never = new QAction; // never destroyed: it would outlive the application object
    return *never;
}

// The co_await makes this a coroutine even though it has no co_return: it can only end by
// exception, so no T is ever made up. As every instance waits on the same action, one trigger
// releases them together.
template<typename T>
QCoro::Task<T> never()
{
    co_await qCoro(&neverSignalled(), &QAction::triggered);
    throw std::runtime_error("never answered");
}

// Differs from noPlayInfo(), which has no answer at all: here an answer arrives whose raw JSON
// denies access. Only raw is filled in.
QCoro::Task<std::optional<ContentPlayModel>> deniedPlayInfo()
{
    ContentPlayModel info;
    info.raw = ordered_json {{"hasAccess", false}};
    co_return info;
}

QCoro::Task<std::optional<UserModel>> noUser()
{
    co_return std::nullopt;
}

QCoro::Task<EnrollmentStatusResponse> answerStatus(EnrollmentStatusResponse status)
{
    co_return status;
}

QCoro::Task<QList<ContentComment>> answerComments(QList<ContentComment> comments)
{
    co_return comments;
}

QCoro::Task<bool> enrolNothing()
{
    co_return false;
}

// Packs the picture into a data URL, so the thumbnail travels inside the string and needs no file
// or download.
QString lessonPicture()
{
    QImage image(640, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 640, 300);
    sky.setColorAt(0, QColor(0x2F, 0x65, 0x4B));
    sky.setColorAt(1, QColor(0xE0, 0xB8, 0x5A));
    // A QImage starts with undefined pixels; filling the whole rectangle first is what gives each
    // one a value.
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(480, 90), 60, 60);
    // The painter must let go of the image before it is saved. The buffer then writes the PNG
    // straight into the byte array encoded below.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
}

// Covers three shapes of comment: liked by the reader, without likes, and without a user name. The
// first two keep their age (25 minutes, three days) on every run, while the third has a fixed
// date.
QList<ContentComment> lessonComments()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ContentComment first;
    first.commentId = u"k1"_s;
    first.userName = u"Дәурен"_s;
    first.content = u"Өте пайдалы сабақ, рақмет! Абайдың балалық шағы туралы көбірек білгім келеді."_s;
    first.createdAt = now.addSecs(-25 * 60);
    first.likeCount = 4;
    first.isLiked = true;
    ContentComment second;
    second.commentId = u"k2"_s;
    second.userName = u"айгерім"_s;
    second.content = u"Қара сөздердің қайсысынан бастаған дұрыс?"_s;
    second.createdAt = now.addSecs(-3 * 86400);
    second.likeCount = 0;
    ContentComment third;
    third.commentId = u"k3"_s;
    third.content = u"Бейне анық, дыбысы жақсы."_s;
    third.createdAt = QDateTime(QDate(2025, 3, 4), QTime(9, 5), QTimeZone::utc());
    third.likeCount = 1;
    return {first, second, third};
}

// Starts from sources that answer with nothing and changes only what the state needs: the play
// answer, the user, the enrolment flags and the comments.
LessonPlayerController::Sources lessonSources(Lesson state)
{
    LessonPlayerController::Sources sources;
    // A range test that relies on the order of the Lesson enum: the five Access values must stay
    // next to each other, from AccessGranted to AccessGuest.
    const bool denied = state >= Lesson::AccessGranted && state <= Lesson::AccessGuest;
    if (state == Lesson::Loading)
        sources.playInfo = [](QString, QString) { return never<std::optional<ContentPlayModel>>(); };
    else if (denied)
        sources.playInfo = [](QString, QString) { return deniedPlayInfo(); };
    else
        sources.playInfo = [](QString, QString) { return noPlayInfo(); };
    const bool guest = state == Lesson::AccessGuest || state == Lesson::CommentsGuest;
    // Two lambdas have different types even with equal signatures, so both are wrapped in
    // std::function to give the conditional one common type.
    sources.currentUser = guest ? std::function([] { return noUser(); }) : std::function([] { return answerUser(); });
    sources.authToken = [] { return noToken(); };
    EnrollmentStatusResponse status;
    // At most one of the three flags is true. AccessForm gives access no, enrolled no, open yes;
    // AccessClosed leaves all three false, and so does AccessGuest, which differs from it by
    // having no user.
    status.hasAccess = state == Lesson::AccessGranted;
    status.hasEnrolled = state == Lesson::AccessEnrolled;
    status.status = EnrollmentStatus::pending;
    status.isEnrollmentOpen = state == Lesson::AccessForm;
    status.enrollmentStartUtc = QDateTime(QDate(2025, 9, 1), QTime(6, 0), QTimeZone::utc());
    status.enrollmentEndUtc = QDateTime(QDate(2025, 9, 30), QTime(6, 0), QTimeZone::utc());
    sources.enrollmentStatus = [status](QString) { return answerStatus(status); };
    sources.loadProgress = [](QString, QString) { return noProgress(); };
    sources.saveProgress = [](MediaProgressUpdate) { return nothingDone(); };
    sources.trackEvent = [](LessonPlayerEvent) { return nothingDone(); };
    sources.reportError = [](LessonErrorReport) { return notSent(); };
    sources.playbackHeaders = [](QUrl, std::optional<QString>, QString) { return noHeaders(); };
    sources.preflightClient = [] { return std::make_unique<offlineMedia::OfflineClient>(); };
    // Copies the factory and not a client, so preflight and probe each get an object of their own.
    sources.probeClient = sources.preflightClient;
    // Hands the source address straight back as the relay's address, so there is no relay for
    // closeRelay to shut.
    sources.openRelay = [](QUrl source, HttpHeaders) { return std::optional(source); };
    sources.closeRelay = [](QUrl) {};
    sources.videoPlayers = offlineMedia::stillVideoPlayers();
    sources.sanitize = [](const QString &text) { return text; };
    sources.primaryBaseUrl = u"https://api.zelmora.kz"_s;
    const QList<ContentComment> comments = state == Lesson::CommentsEmpty ? QList<ContentComment>() : lessonComments();
    sources.discussion.comments = [comments](QString) { return answerComments(comments); };
    // Posting never completes by itself, which is what holds the page in its sending state for
    // CommentsSending. The other discussion actions finish at once.
    sources.discussion.addComment = [](QString, QString) { return never<ContentComment>(); };
    sources.discussion.likeComment = [](QString) { return nothingDone(); };
    sources.discussion.unlikeComment = sources.discussion.likeComment;
    sources.discussion.enroll = [](QString, std::optional<QString>) { return enrolNothing(); };
    return sources;
}

} // namespace

// Prepares the opening, switches motion off, builds and starts the screen, then steers it to the
// look asked for. Steps that depend on the live controller or its child widgets come after
// start().
QWidget *lesson(Lesson state, QWidget *page)
{
    static SystemClock clock;
    LessonPlayerOpening opening;
    opening.courseId = u"abai"_s;
    opening.courseTitle = u"Абай шығармашылығы"_s;
    opening.content = lesson(u"l1"_s, u"Кіріспе: ақынның өмірі мен заманы"_s, 12);
    opening.content.thumbnailUrl = lessonPicture();
    opening.content.textContent
        = u"<h2>Сабақ жоспары</h2><p>Бұл сабақта Абай Құнанбайұлының өскен ортасы, алған білімі және ақын ретінде "
          u"қалыптасуы қарастырылады.</p><p>Сабақ соңында «Қара сөздердің» алғашқы үзінділерін оқимыз "
          u"&ndash; дайын болыңыз&hellip;</p>"_s;
    opening.course = fixtureCourse(false);
    // The arrow reaches into the optional course, so the assignment above has to come first.
    opening.course->requireEnrollmentApproval = state == Lesson::AccessForm;
    // For Error the address stays unset, and lessonSources() gives no play information for that
    // state either, so the player is left without anything to play.
    if (state != Lesson::Error)
        opening.content.videoUrl = u"https://media.zelmora.kz/lessons/intro.mp4"_s;
    // A still picture: the player panel takes its height at once, and the setting comes back with the page.
    const bool reduced = ReduceMotion::isEnabled();
    ReduceMotion::setEnabled(true);
    auto *screen = new LessonPlayerScreen(clock, [state] { return lessonSources(state); }, std::move(opening), page);
    QObject::connect(screen, &QObject::destroyed, [reduced] { ReduceMotion::setEnabled(reduced); });
    screen->start();
    // The comments looks keep the player small, as a reader who scrolled would.
    if (state == Lesson::Minimized || state >= Lesson::CommentsEmpty)
        screen->controller().minimize();
    if (state == Lesson::FullVideo) {
        // The lesson picture is decoded on a worker.
        for (int round = 0; round < 20; ++round) {
            // waitForDone() lets the workers finish, and processEvents() then delivers what they
            // queued for this thread. That delivery may start more work, hence the repeats; the
            // limit of 20 keeps the loop from running on forever.
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }
    // Another test on enum order: the comments states must remain the last ones in Lesson, or
    // other looks would open on this tab.
    if (state >= Lesson::CommentsEmpty)
        screen->setCurrentTab(LessonPlayerScreen::CommentsTab);
    // The text goes in before the click so that there is a comment to send. The resulting request
    // waits in never() until endWaits().
    if (state == Lesson::CommentsSending) {
        if (auto *field = screen->findChild<QPlainTextEdit *>(u"lesson-comment-field"_s))
            field->setPlainText(u"Келесі сабақ қашан шығады?"_s);
        if (auto *send = screen->findChild<QPushButton *>(u"lesson-comment-send"_s))
            send->click();
    }
    return screen;
}

// Feeds fixed values to the real report builder, including a set time of 09:05:07.123, so the text
// doesn't change from run to run. The two nullopt entries show how absent values are reported.
QWidget *lessonErrorDetails()
{
    const QString details = lessonPlaybackFailure::buildErrorDetails(
        {u"abai"_s, u"l1"_s, u"Кіріспе"_s, u"Video"_s, u"https://media.zelmora.kz/lessons/intro.mp4"_s, std::nullopt,
            std::nullopt, u"https://media.zelmora.kz/..."_s,
            u"status=200, type=video/mp4, length=90000; range=200"_s,
            u"resume+2ms → playInfo+340ms → access+341ms → url+342ms"_s},
        u"Exception: RANGE_UNSUPPORTED"_s, u"#0 LessonPlayerController step videoPreflight"_s,
        QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7, 123)));
    auto *dialog = new LessonErrorDetailsDialog(details);
    dialog->setWindowFlags(Qt::Widget);
    return dialog;
}

void endWaits()
{
    // The waits resume at the signal and end with "never answered"; a wait whose page went first went with it.
    neverSignalled().trigger();
    // Resumption is queued, so the trigger alone doesn't run the waiting coroutines; this pass
    // delivers it and lets them unwind.
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, because a general pass can leave them for an event
    // loop to handle. It comes second so that objects released during the unwinding are included.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace galleryCourses
