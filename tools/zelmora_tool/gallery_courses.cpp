#include "gallery_courses.h"

#include "app/platform/system_clock.h"
#include "app/screens/courses/course_detail_screen.h"
#include "app/screens/courses/lesson_player_screen.h"
#include "app/screens/courses/my_courses_screen.h"
#include "app/widgets/courses/lesson_error_details_dialog.h"
#include "app/controllers/courses/lesson_playback_failure.h"
#include "offline_media.h"
#include "app/widgets/courses/course_dialogs.h"
#include "app/widgets/kit/pressable.h"

#include <QDateTime>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace galleryCourses {

namespace {

CourseContent lesson(const QString &id, const QString &title, int minutes, const QString &type = u"Video"_s)
{
    CourseContent content;
    content.contentId = id;
    content.title = title;
    content.contentType = type;
    content.duration = minutes * 60;
    return content;
}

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
    CourseContent waiting = lesson(u"l3"_s, u"Аудармалар"_s, 0);
    waiting.uploadStatus = u"pending"_s;
    CourseContent processing = lesson(u"l4"_s, u"Қара сөздер"_s, 0, u"Audio"_s);
    processing.uploadStatus = u"processing"_s;
    course.standaloneContents = {lesson(u"l1"_s, u"Кіріспе"_s, 12), lesson(u"l2"_s, u"Ақынның балалық шағы"_s, 25),
        waiting, processing};
    if (sections) {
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
    case Detail::Unavailable:
        break;
    default:
        status.hasAccess = true;
        break;
    }
    return status;
}

QCoro::Task<QList<Course>> answerList(List state)
{
    if (state == List::Failure)
        throw std::runtime_error("Серверге қосылу мүмкін болмады");
    if (state == List::Empty)
        co_return QList<Course> {};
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
    static SystemClock clock;
    const Course course = fixtureCourse(state == Detail::SectionLessons);
    CourseDetailController::Sources sources;
    sources.courseById = [course](QString) { return answerCourse(course); };
    sources.comments = [](QString) { return answerComments(); };
    sources.enrollmentStatus = [state](QString) { return answerStatus(state); };
    sources.enroll = [](QString, std::optional<QString>) { return answerFalse(); };
    sources.like = [](QString) { return answerFalse(); };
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
    if (state == Detail::SectionLessons) {
        if (auto *head = screen->findChild<Pressable *>(u"course-section-head"_s))
            head->press();
    }
    return screen;
}

QWidget *enrollmentDialog(bool withBoxes)
{
    auto *dialog = new CourseEnrollmentDialog(dialogModel(withBoxes));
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

LessonPlayerController::Sources lessonSources()
{
    LessonPlayerController::Sources sources;
    sources.playInfo = [](QString, QString) { return noPlayInfo(); };
    sources.currentUser = [] { return answerUser(); };
    sources.authToken = [] { return noToken(); };
    sources.enrollmentStatus = [](QString) { return noStatus(); };
    sources.loadProgress = [](QString, QString) { return noProgress(); };
    sources.saveProgress = [](MediaProgressUpdate) { return nothingDone(); };
    sources.trackEvent = [](LessonPlayerEvent) { return nothingDone(); };
    sources.reportError = [](LessonErrorReport) { return notSent(); };
    sources.playbackHeaders = [](QUrl, std::optional<QString>, QString) { return noHeaders(); };
    sources.preflightClient = [] { return std::make_unique<offlineMedia::OfflineClient>(); };
    sources.probeClient = sources.preflightClient;
    sources.openRelay = [](QUrl source, HttpHeaders) { return std::optional(source); };
    sources.closeRelay = [](QUrl) {};
    sources.videoPlayers = offlineMedia::stillVideoPlayers();
    sources.sanitize = [](const QString &text) { return text; };
    sources.primaryBaseUrl = u"https://api.zelmora.kz"_s;
    return sources;
}

} // namespace

QWidget *lesson(Lesson state, QWidget *page)
{
    static SystemClock clock;
    LessonPlayerOpening opening;
    opening.courseId = u"abai"_s;
    opening.courseTitle = u"Абай шығармашылығы"_s;
    opening.content = lesson(u"l1"_s, u"Кіріспе: ақынның өмірі мен заманы"_s, 12);
    if (state != Lesson::Error)
        opening.content.videoUrl = u"https://media.zelmora.kz/lessons/intro.mp4"_s;
    auto *screen = new LessonPlayerScreen(clock, [] { return lessonSources(); }, std::move(opening), page);
    screen->start();
    if (state == Lesson::Minimized)
        screen->controller().minimize();
    return screen;
}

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

} // namespace galleryCourses
