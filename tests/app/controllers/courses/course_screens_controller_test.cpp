/*
 * Drives the course detail page and the list of the user's courses through fake sources on a clock
 * moved by hand, after checking the plain formatting functions on their own. A test scripts an
 * answer, starts a controller task and runs the clock until that task ends. Sources copy their
 * script when called, so a later change affects the next call and not the one in flight. What the
 * detail controller asks of its page lands in one log, which the tests compare in order.
 */
#include "app/controllers/courses/course_detail_controller.h"
#include "app/controllers/courses/course_formatting.h"
#include "app/controllers/courses/my_courses_controller.h"
#include "app/platform/http/http_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace course_screens_controller_test {
namespace {

// Playable by default: published and with no upload status. Tests change one of the two to keep a
// lesson out of the playlist.
CourseContent lesson(const QString &id, int order, bool published = true, std::optional<QString> upload = {})
{
    CourseContent content;
    content.contentId = id;
    content.title = id;
    content.orderIndex = order;
    content.isPublished = published;
    content.contentType = u"Video"_s;
    content.uploadStatus = std::move(upload);
    return content;
}

Course courseNamed(const QString &id, const QString &title = u"Абай жолы"_s)
{
    Course course;
    course.courseId = id;
    course.title = title;
    return course;
}

QStringList ids(const QList<CourseContent> &contents)
{
    QStringList out;
    for (const CourseContent &content : contents)
        out << content.contentId;
    return out;
}

TEST(CourseFormatting, SummaryAndDurationInTheCatalogueUnits)
{
    struct Case {
        std::optional<int> lessons;
        std::optional<int> minutes;
        std::optional<QString> instructor;
        QString expected;
    };
    // Hours and minutes come from dividing by 60: 125 gives 2 and 5, 120 drops the zero minutes
    // and 45 drops the zero hours. Zero lessons and an empty instructor count as missing, and with
    // no part left the general caption is used.
    const Case cases[] = {
        {12, 125, u"A"_s, u"12课时 • 2小时5分钟 • A"_s},
        {std::nullopt, 45, std::nullopt, u"45分钟"_s},
        {std::nullopt, 120, std::nullopt, u"2小时"_s},
        {std::nullopt, 90, std::nullopt, u"1小时30分钟"_s},
        {0, std::nullopt, u""_s, u"课程详情"_s},
        {std::nullopt, std::nullopt, std::nullopt, u"课程详情"_s},
    };
    for (const Case &c : cases) {
        Course course;
        course.lessonCount = c.lessons;
        course.duration = c.minutes;
        course.instructorName = c.instructor;
        EXPECT_EQ(CourseFormatting::summary(course), c.expected) << c.expected.toStdString();
    }
}

TEST(CourseFormatting, CommentDatesCountWholeUnitsUpToThirtyDays)
{
    // Passed in as the present moment, so the expected texts do not depend on when the test runs.
    const QDateTime now(QDate(2026, 5, 20), QTime(12, 0), Qt::LocalTime);
    struct Case {
        QDateTime createdAt;
        QString expected;
    };
    // Units are cut, not rounded: 3 hours and 50 seconds still reads as 3 hours. Day 30 is the
    // last one counted, day 31 becomes a date, and moments in the future read as just now.
    const Case cases[] = {
        {now.addDays(-30), u"30 күн бұрын"_s},
        {now.addDays(-31), now.addDays(-31).date().toString(u"yyyy-MM-dd"_s)},
        {now.addSecs(-59), u"Жаңа ғана"_s},
        {now.addSecs(3600), u"Жаңа ғана"_s},
        {now.addDays(40), u"Жаңа ғана"_s},
        {now.addSecs(-3 * 3600 - 50), u"3 сағат бұрын"_s},
        {now.addSecs(-5 * 60), u"5 минут бұрын"_s},
        // Its own date, not the local one: 01:00 at +09:00 is the day before in UTC and in Almaty.
        {QDateTime(QDate(2026, 3, 3), QTime(1, 0), Qt::OffsetFromUTC, 9 * 3600), u"2026-03-03"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CourseFormatting::commentDate(c.createdAt, now), c.expected) << c.createdAt.toString().toStdString();
    EXPECT_EQ(
        CourseFormatting::windowTime(QDateTime(QDate(2026, 3, 2), QTime(9, 5), Qt::LocalTime)), u"2026-03-02 09:05"_s);
}

TEST(CourseFormatting, PlaylistTakesStandaloneLessonsByOrderThenSectionsAndSkipsUnready)
{
    Course course = courseNamed(u"c1"_s);
    // Sorted by order this leaves s1 and s2: draft is unpublished and busy is still processing.
    course.standaloneContents = {lesson(u"s2"_s, 2), lesson(u"draft"_s, 0, false), lesson(u"s1"_s, 1),
        lesson(u"busy"_s, 3, true, u"processing"_s)};
    CourseSection late;
    late.orderIndex = 5;
    // Its order of 0 does not move it forward, because sections are sorted first: section 5 comes
    // after section 0 whatever its lessons say.
    late.contents = {lesson(u"late"_s, 0)};
    CourseSection first;
    first.orderIndex = 0;
    first.contents = {lesson(u"b"_s, 2), lesson(u"a"_s, 1)};
    course.sections = {late, first};
    EXPECT_EQ(
        ids(CourseFormatting::playablePlaylist(course)), (QStringList {u"s1"_s, u"s2"_s, u"a"_s, u"b"_s, u"late"_s}));
    // The record itself keeps its order.
    EXPECT_EQ(course.standaloneContents->first().contentId, u"s2"_s);
    EXPECT_TRUE(CourseFormatting::playablePlaylist(std::nullopt).isEmpty());
}

// The services behind the page: every answer comes a second later, as scripted when the call was made.
class FakeCourseSources {
public:
    explicit FakeCourseSources(FakeClock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<std::optional<Course>> courseById(QString id)
    {
        ++courseCalls;
        // Copied before the wait, so a test can script the next answer while this one is in
        // flight. Reading the member after the delay would mix the two.
        const std::optional<Course> answer = course;
        const bool fails = courseFails;
        co_await m_clock.delay(1s);
        if (fails) // as the transport fails offline
            throw HttpError(HttpError::Kind::Network, u"GET https://api.test/api/Course/c1: Qt network error 3"_s);
        // An id that does not match the script stands for a course the server does not know.
        if (!answer || answer->courseId != id)
            co_return std::nullopt;
        co_return answer;
    }

    QCoro::Task<QList<CourseComment>> comments(QString)
    {
        const QList<CourseComment> answer = commentList;
        co_await m_clock.delay(1s);
        co_return answer;
    }

    QCoro::Task<EnrollmentStatusResponse> status(QString)
    {
        ++statusCalls;
        const std::optional<EnrollmentStatusResponse> answer = nextStatus;
        co_await m_clock.delay(1s);
        // An unset status is a failed request, not an empty answer.
        if (!answer)
            throw std::runtime_error("status failed");
        co_return *answer;
    }

    QCoro::Task<bool> enroll(QString, std::optional<QString> password)
    {
        // Recorded before the wait, so refused attempts are listed as well.
        passwords.push_back(password);
        const std::optional<QString> failure = enrollFailure;
        co_await m_clock.delay(1s);
        if (failure)
            throw std::runtime_error(failure->toStdString());
        co_return true;
    }

    // Serves like, unlike, favorite and unfavorite; the name recorded is what tells them apart.
    QCoro::Task<bool> toggle(QString name)
    {
        toggles << name;
        const std::optional<QString> failure = toggleFailure;
        co_await m_clock.delay(1s);
        if (failure)
            throw std::runtime_error(failure->toStdString());
        co_return true;
    }

    QCoro::Task<std::optional<UserModel>> user()
    {
        const std::optional<UserModel> answer = currentUser;
        // Waits on the clock with no delay, unlike the one second of the course sources.
        co_await m_clock.delay(0ms);
        co_return answer;
    }

    QCoro::Task<bool> loggedIn()
    {
        // Read from currentUser as well, so an unset user makes a guest for both questions.
        const bool answer = currentUser.has_value();
        co_await m_clock.delay(0ms);
        co_return answer;
    }

    std::optional<Course> course;
    bool courseFails = false;
    QList<CourseComment> commentList;
    std::optional<EnrollmentStatusResponse> nextStatus;
    std::optional<QString> enrollFailure;
    std::optional<QString> toggleFailure;
    std::optional<UserModel> currentUser;
    int courseCalls = 0;
    int statusCalls = 0;
    // An entry without a value is an enrolment sent with no password, which differs from sending
    // an empty one.
    QList<std::optional<QString>> passwords;
    QStringList toggles;

private:
    // Held by reference: the clock has to outlive this object and its pending calls.
    FakeClock &m_clock;
};

// What the page was asked to do, in order.
struct PageLog {
    // Prompts, dialogs, notices and tab switches share this list, so their relative order can be
    // checked. Opened lessons are not in it and are kept in opened.
    QStringList events;
    QList<CourseNotice> notices;
    std::optional<LessonPlayerOpening> opened;
    std::optional<EnrollmentDialogModel> dialog;
};

// A free coroutine with its argument by value keeps the answer in its own frame. The page
// callbacks are plain lambdas that return its task, so no coroutine depends on a lambda's
// captures.
QCoro::Task<bool> answerPrompt(bool signIn)
{
    co_return signIn;
}

QCoro::Task<std::optional<QString>> answerDialog(std::optional<QString> typed)
{
    co_return typed;
}

QCoro::Task<> openNothing()
{
    co_return;
}

class CourseDetailControllerTest : public testing::Test {
protected:
    // Runs while clock, fake and log still exist, so waits left over from the test resume before
    // the members they use are destroyed.
    ~CourseDetailControllerTest() override { clock.runOut(); }

    // Builds a controller over the fake sources and a page that writes to the log. passed is the
    // record the page already has, empty when it knows the id alone. The callbacks keep a pointer
    // to the fixture and read its answers when called, so a test may change signInAnswer or
    // typedPassword after this.
    std::unique_ptr<CourseDetailController> make(std::optional<Course> passed, QString id = u"c1"_s)
    {
        CourseDetailController::Sources sources;
        sources.courseById = [this](QString courseId) { return fake.courseById(std::move(courseId)); };
        sources.comments = [this](QString courseId) { return fake.comments(std::move(courseId)); };
        sources.enrollmentStatus = [this](QString courseId) { return fake.status(std::move(courseId)); };
        sources.enroll = [this](QString courseId, std::optional<QString> password) {
            return fake.enroll(std::move(courseId), std::move(password));
        };
        sources.like = [this](QString) { return fake.toggle(u"like"_s); };
        sources.unlike = [this](QString) { return fake.toggle(u"unlike"_s); };
        sources.favorite = [this](QString) { return fake.toggle(u"favorite"_s); };
        sources.unfavorite = [this](QString) { return fake.toggle(u"unfavorite"_s); };
        sources.currentUser = [this] { return fake.user(); };
        sources.isLoggedIn = [this] { return fake.loggedIn(); };
        auto controller
            = std::make_unique<CourseDetailController>(std::move(sources), clock, std::move(id), std::move(passed));
        CourseDetailController::Page page;
        page.promptSignIn = [this](QString action) {
            log.events << u"prompt:"_s + action;
            return answerPrompt(signInAnswer);
        };
        page.askEnrollment = [this](EnrollmentDialogModel dialog) {
            log.events << u"dialog"_s;
            log.dialog = dialog;
            return answerDialog(typedPassword);
        };
        page.openLesson = [this](LessonPlayerOpening opening) {
            log.opened = opening;
            return openNothing();
        };
        page.notify = [this](CourseNotice notice) {
            log.events << u"notice:"_s + notice.text;
            log.notices << notice;
        };
        page.showLessons = [this] { log.events << u"lessons"_s; };
        controller->setPage(std::move(page));
        return controller;
    }

    static EnrollmentStatusResponse openStatus()
    {
        EnrollmentStatusResponse status;
        status.isEnrollmentOpen = true;
        status.canEnroll = true;
        return status;
    }

    FakeClock clock;
    FakeCourseSources fake {clock};
    PageLog log;
    bool signInAnswer = false;
    std::optional<QString> typedPassword = u""_s;
};

TEST_F(CourseDetailControllerTest, AnUnknownCourseKeepsThePassedRecordElseSaysItIsNotFound)
{
    auto withRecord = make(courseNamed(u"gone"_s, u"Ескі атау"_s), u"gone"_s);
    // The passed record can be shown at once, so there is no loading state. It also survives the
    // load below, in which the server answers with no course.
    EXPECT_FALSE(withRecord->isLoading());
    runTask(clock, withRecord->loadCourseDetail());
    ASSERT_TRUE(withRecord->course());
    EXPECT_EQ(withRecord->course()->title, u"Ескі атау"_s);
    EXPECT_TRUE(withRecord->error().isEmpty());

    auto without = make(std::nullopt, u"gone"_s);
    EXPECT_TRUE(without->isLoading());
    runTask(clock, without->loadCourseDetail());
    EXPECT_FALSE(without->isLoading());
    EXPECT_EQ(without->error(), u"Курс табылмады"_s);

    fake.courseFails = true;
    auto failing = make(std::nullopt);
    runTask(clock, failing->loadCourseDetail());
    EXPECT_EQ(failing->error(),
        u"Курс мәліметін жүктеу қатесі: Серверге қосылу мүмкін болмады. Интернет байланысын тексеріңіз."_s);
}

TEST_F(CourseDetailControllerTest, AFreshCourseReplacesTheRecordThenStatusAndCommentsArriveAndLateAnswersAreDropped)
{
    Course fresh = courseNamed(u"c1"_s, u"Жаңа атау"_s);
    fresh.isLiked = true;
    fake.course = fresh;
    CourseComment comment;
    comment.userName = u"Әлия"_s;
    fake.commentList = {comment};
    fake.nextStatus = openStatus();
    auto controller = make(courseNamed(u"c1"_s));
    runTask(clock, controller->loadCourseDetail());
    EXPECT_EQ(controller->course()->title, u"Жаңа атау"_s);
    EXPECT_TRUE(controller->isLiked());
    EXPECT_EQ(controller->comments().size(), 1);
    // The status is checked after the waits have run out, since the load task is not relied on to
    // have brought it.
    clock.runOut();
    EXPECT_TRUE(controller->enrollmentStatus());

    auto closed = make(std::nullopt);
    closed->initState();
    // Disposed with its requests still a second away. The answers then arrive for a closed page
    // and must change nothing, not even the loading flag.
    closed->dispose();
    clock.runOut();
    EXPECT_TRUE(closed->isLoading());
    EXPECT_FALSE(closed->course());
    EXPECT_TRUE(closed->comments().isEmpty());
}

TEST_F(CourseDetailControllerTest, OnlyOneStatusRequestRunsAtATime)
{
    fake.nextStatus = openStatus();
    auto controller = make(courseNamed(u"c1"_s));
    // QCoro tasks start when they are called, so the first request is already in flight when the
    // second call is made. That call returns without asking the source again.
    QCoro::Task<> first = controller->loadEnrollmentStatus();
    runTask(clock, controller->loadEnrollmentStatus());
    EXPECT_EQ(fake.statusCalls, 1);
    runTask(clock, std::move(first));
    EXPECT_TRUE(controller->enrollmentStatus());
    // A failed reload keeps the status.
    fake.nextStatus.reset();
    runTask(clock, controller->loadEnrollmentStatus());
    // The count shows that the reload did go out, so the status kept below is the old one and not
    // the sign of a skipped request.
    EXPECT_EQ(fake.statusCalls, 2);
    EXPECT_TRUE(controller->enrollmentStatus());
}

TEST_F(CourseDetailControllerTest, AGuestsHeartAsksForSignInAndASignInReloadsThePageBeforeItsMessage)
{
    fake.course = courseNamed(u"c1"_s);
    // Accepting the prompt reloads the course, one call, and does not send the like on the user's
    // behalf.
    signInAnswer = true;
    auto controller = make(courseNamed(u"c1"_s));
    runTask(clock, controller->toggleLike());
    EXPECT_EQ(fake.courseCalls, 1);
    EXPECT_TRUE(fake.toggles.isEmpty());
    EXPECT_EQ(log.events, (QStringList {u"prompt:Ұнату"_s, u"notice:Сәтті кірдіңіз! Енді жалғастыра аласыз"_s}));
    EXPECT_EQ(log.notices.last().tone, CourseNotice::Tone::Success);
    EXPECT_EQ(log.notices.last().duration, 4s);
}

TEST_F(CourseDetailControllerTest, LikeAndFavouriteFlipOnlyOnTheServersYes)
{
    fake.currentUser = UserModel {.id = u"u1"_s};
    auto controller = make(courseNamed(u"c1"_s));
    runTask(clock, controller->toggleLike());
    EXPECT_TRUE(controller->isLiked());
    EXPECT_EQ(log.notices.last().text, u"Ұнатылды"_s);
    runTask(clock, controller->toggleFavorite());
    runTask(clock, controller->toggleFavorite());
    EXPECT_EQ(fake.toggles, (QStringList {u"like"_s, u"favorite"_s, u"unfavorite"_s}));
    EXPECT_FALSE(controller->isFavorited());
    EXPECT_EQ(log.notices.last().text, u"Таңдаулыдан алынды"_s);

    // Both Exception prefixes are removed before the text is shown. The heart stays liked, since
    // the call that failed was an unlike.
    fake.toggleFailure = u"Exception: Exception: серверде ақау"_s;
    runTask(clock, controller->toggleLike());
    EXPECT_TRUE(controller->isLiked());
    EXPECT_EQ(log.notices.last().text, u"Әрекет сәтсіз: серверде ақау"_s);
    EXPECT_EQ(log.notices.last().tone, CourseNotice::Tone::Error);
    fake.toggleFailure = u"Please login first"_s;
    runTask(clock, controller->toggleLike());
    EXPECT_EQ(log.notices.last().text, u"Әрекет сәтсіз: Жүйеге кіру қажет"_s);
}

TEST_F(CourseDetailControllerTest, TheBarShowsTheFirstRuleThatHolds)
{
    auto status = [](bool open, bool enrolled, bool access, std::optional<EnrollmentStatus> state,
                      std::optional<QString> message = {}) {
        EnrollmentStatusResponse s;
        s.isEnrollmentOpen = open;
        s.hasEnrolled = enrolled;
        s.hasAccess = access;
        s.status = state;
        s.message = std::move(message);
        return s;
    };
    struct Case {
        std::optional<EnrollmentStatusResponse> status;
        QStringList roles;
        QString text;
        CourseBarButton::Kind kind;
    };
    // The rows show which rule wins. An editor starts learning even with no status loaded, an
    // admin does so where others would see the enrol button, access beats an open enrolment, and a
    // pending request hides the enrol button while the window is open. When nothing applies, the
    // server's message is used if there is one, else the fixed text.
    const Case cases[] = {
        {std::nullopt, {}, u"Әзірге қолжетімсіз"_s, CourseBarButton::Kind::Unavailable},
        {std::nullopt, {u"Editor"_s}, u"Оқуды бастау"_s, CourseBarButton::Kind::Start},
        {status(true, false, false, {}), {}, u"Тіркелу"_s, CourseBarButton::Kind::Enroll},
        {status(true, false, false, {}), {u"admin"_s}, u"Оқуды бастау"_s, CourseBarButton::Kind::Start},
        {status(true, false, true, {}), {}, u"Оқуды бастау"_s, CourseBarButton::Kind::Start},
        {status(true, true, false, EnrollmentStatus::pending), {}, u"Тексерілуде"_s, CourseBarButton::Kind::Pending},
        {status(false, true, false, EnrollmentStatus::approved), {}, u"Расталды"_s, CourseBarButton::Kind::Approved},
        {status(false, true, false, EnrollmentStatus::rejected), {}, u"Тіркелу қабылданбады"_s,
            CourseBarButton::Kind::Rejected},
        {status(false, false, false, {}, u"Жабық"_s), {}, u"Жабық"_s, CourseBarButton::Kind::Unavailable},
        {status(false, false, false, {}), {}, u"Әзірге қолжетімсіз"_s, CourseBarButton::Kind::Unavailable},
    };
    for (const Case &c : cases) {
        fake.nextStatus = c.status;
        // A row without roles runs as a guest, not as a user with an empty role list.
        fake.currentUser = c.roles.isEmpty() ? std::nullopt : std::optional(UserModel {.id = u"u"_s, .roles = c.roles});
        // Each row gets a new controller, because a failed status request keeps the earlier
        // status, and a row without one could inherit it from a row before.
        auto controller = make(courseNamed(u"c1"_s));
        runTask(clock, controller->loadCurrentUser());
        runTask(clock, controller->loadEnrollmentStatus());
        const CourseBarButton button = controller->barButton();
        EXPECT_EQ(button.text, c.text);
        EXPECT_EQ(button.kind, c.kind) << c.text.toStdString();
    }
}

TEST_F(CourseDetailControllerTest, LessonsOpenWithThePlaylistAndAnEmptyOneSwitchesToTheLessonsTab)
{
    Course course = courseNamed(u"c1"_s);
    course.coverUrl = u"https://example.kz/cover.png"_s;
    course.standaloneContents = {lesson(u"s2"_s, 2), lesson(u"s1"_s, 1), lesson(u"draft"_s, 3, false)};
    CourseSection section;
    section.contents = {lesson(u"x"_s, 0)};
    course.sections = {section};
    auto controller = make(course);
    runTask(clock, controller->startLearning());
    ASSERT_TRUE(log.opened);
    EXPECT_EQ(log.opened->content.contentId, u"s1"_s);
    EXPECT_EQ(ids(log.opened->contents), (QStringList {u"s1"_s, u"s2"_s, u"x"_s}));
    EXPECT_EQ(log.opened->initialIndex, 0);
    EXPECT_EQ(log.opened->thumbnailUrl, u"https://example.kz/cover.png"_s);
    EXPECT_FALSE(log.opened->hasAccess);

    runTask(clock, controller->playContent(lesson(u"draft"_s, 3, false), true));
    EXPECT_EQ(log.opened->content.contentId, u"draft"_s);
    // The draft opens when asked for directly, but it is left out of the playlist and so has no
    // index.
    EXPECT_FALSE(log.opened->initialIndex);

    Course empty = courseNamed(u"c2"_s);
    empty.standaloneContents = {lesson(u"busy"_s, 0, true, u"processing"_s), lesson(u"draft"_s, 1, false)};
    // Clears the opening from the first half, or the check that nothing opened would see it.
    log = {};
    auto nothing = make(empty, u"c2"_s);
    runTask(clock, nothing->startLearning());
    EXPECT_FALSE(log.opened);
    EXPECT_EQ(log.events, (QStringList {u"lessons"_s, u"notice:Қолжетімді сабақ әзірге жоқ."_s}));
    EXPECT_EQ(log.notices.last().duration, 4s);
}

TEST_F(CourseDetailControllerTest, TheEnrolmentDialogShowsTheWindowInLocalTime)
{
    Course course = courseNamed(u"c1"_s);
    // Given in UTC and expected as the same local 09:05, so the check holds in whatever time zone
    // the machine uses.
    course.enrollmentEndUtc = QDateTime(QDate(2026, 3, 2), QTime(9, 5), Qt::LocalTime).toUTC();
    course.requireEnrollmentApproval = true;
    fake.nextStatus = openStatus();
    auto controller = make(course);
    runTask(clock, controller->loadEnrollmentStatus());
    const EnrollmentDialogModel endOnly = controller->enrollmentDialog();
    EXPECT_EQ(endOnly.courseLine, u"Сіз тіркелудесіз: Абай жолы"_s);
    EXPECT_TRUE(endOnly.asksPassword);
    // With one end of the window missing, its line is replaced by a sentence: a missing start
    // reads as starting now, a missing end as having no deadline. With neither set there are no
    // lines.
    EXPECT_EQ(endOnly.windowLines, (QStringList {u"Аяқталуы: 2026-03-02 09:05"_s, u"Тіркелу қазір басталады"_s}));
    EXPECT_TRUE(endOnly.needsApproval);

    // make takes the course by value, so editing it here leaves the first controller as it was.
    course.enrollmentEndUtc.reset();
    course.enrollmentStartUtc = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::LocalTime);
    course.requireEnrollmentApproval = false;
    auto startOnly = make(course);
    EXPECT_EQ(startOnly->enrollmentDialog().windowLines,
        (QStringList {u"Басталуы: 2026-01-01 00:00"_s, u"Аяқталу мерзімі жоқ"_s}));
    EXPECT_FALSE(startOnly->enrollmentDialog().asksPassword);
    course.enrollmentStartUtc.reset();
    EXPECT_TRUE(make(course)->enrollmentDialog().windowLines.isEmpty());
}

TEST_F(CourseDetailControllerTest, EnrolmentAsksAGuestToSignInAndSendsATrimmedPassword)
{
    fake.nextStatus = openStatus();
    auto guest = make(courseNamed(u"c1"_s));
    runTask(clock, guest->loadEnrollmentStatus());
    // signInAnswer is false, so the guest turns the prompt down and nothing else happens: no
    // dialog, no request.
    runTask(clock, guest->handleEnrollment());
    EXPECT_EQ(log.events, (QStringList {u"prompt:Тіркелу"_s}));
    EXPECT_TRUE(fake.passwords.isEmpty());

    log = {};
    fake.currentUser = UserModel {.id = u"u1"_s};
    // Three spaces trim to nothing, and the request then goes out with no password rather than an
    // empty one.
    typedPassword = u"   "_s;
    auto learner = make(courseNamed(u"c1"_s));
    runTask(clock, learner->loadEnrollmentStatus());
    // Scripted after the first status load, so that the reload after enrolling is the one that
    // gets the pending answer.
    EnrollmentStatusResponse waiting = openStatus();
    waiting.hasEnrolled = true;
    waiting.status = EnrollmentStatus::pending;
    fake.nextStatus = waiting;
    runTask(clock, learner->handleEnrollment());
    ASSERT_EQ(fake.passwords.size(), 1);
    EXPECT_FALSE(fake.passwords[0]);
    // One load for the guest, one for the learner and one reload after the enrolment.
    EXPECT_EQ(fake.statusCalls, 3);
    EXPECT_EQ(log.events,
        (QStringList {
            u"dialog"_s, u"notice:Тіркелу жіберілуде..."_s, u"notice:Тіркелу сәтті өтті! Әкімші растауын күтіңіз"_s}));
    EXPECT_EQ(learner->barButton().text, u"Тексерілуде"_s);

    typedPassword = u"  құпия  "_s;
    fake.enrollFailure = u"Exception: Тіркелу құпиясөзі қате. Қайталап көріңіз."_s;
    runTask(clock, learner->submitEnrollment(u"құпия"_s));
    EXPECT_EQ(fake.statusCalls, 3);
    EXPECT_EQ(log.notices.last().text, u"Тіркелу құпиясөзі қате. Қайталап көріңіз."_s);
    EXPECT_EQ(log.notices.last().tone, CourseNotice::Tone::Error);
    EXPECT_EQ(log.notices.last().duration, 3s);
}

TEST_F(CourseDetailControllerTest, ClosedEnrolmentOffersNoButtonAndAPressSaysWhy)
{
    EnrollmentStatusResponse closed;
    closed.canEnroll = true; // the server's window alone decides
    fake.nextStatus = closed;
    fake.currentUser = UserModel {.id = u"u1"_s};
    auto controller = make(courseNamed(u"c1"_s));
    runTask(clock, controller->loadEnrollmentStatus());
    EXPECT_FALSE(controller->canEnroll());
    EXPECT_NE(controller->barButton().kind, CourseBarButton::Kind::Enroll);
    runTask(clock, controller->handleEnrollment());
    EXPECT_EQ(log.events, (QStringList {u"notice:Бұл курсқа тіркелу мүмкін емес"_s}));
    EXPECT_EQ(log.notices.last().tone, CourseNotice::Tone::Warning);
}

class MyCoursesControllerTest : public testing::Test {
protected:
    ~MyCoursesControllerTest() override { clock.runOut(); }

    QCoro::Task<QList<Course>> answer()
    {
        // Copied when the load starts, so the next list can be scripted at once; unset means the
        // request fails.
        const std::optional<QList<Course>> next = nextList;
        co_await clock.delay(1s);
        if (!next)
            throw std::runtime_error("Failed to get purchased courses: 500");
        co_return *next;
    }

    std::unique_ptr<MyCoursesController> make()
    {
        MyCoursesController::Sources sources;
        sources.myCourses = [this] { return answer(); };
        sources.dispose = [this] { ++disposals; };
        return std::make_unique<MyCoursesController>(std::move(sources));
    }

    FakeClock clock;
    // Starts as an empty list, a successful answer with no courses, and not as unset, which would
    // be a failure.
    std::optional<QList<Course>> nextList = QList<Course> {};
    int disposals = 0;
};

TEST_F(MyCoursesControllerTest, LoadsThenKeepsTheLastListWhenAReloadFails)
{
    auto controller = make();
    EXPECT_TRUE(controller->isLoading());
    nextList = QList<Course> {courseNamed(u"a"_s), courseNamed(u"b"_s)};
    runTask(clock, controller->load());
    EXPECT_FALSE(controller->isLoading());
    EXPECT_EQ(controller->courses().size(), 2);
    EXPECT_FALSE(controller->error());

    nextList.reset();
    runTask(clock, controller->load());
    EXPECT_EQ(controller->error(), u"Курстар тізімі алынбады: 500"_s);
    EXPECT_EQ(controller->courses().size(), 2);

    // An empty list is scripted so that a late answer, if applied, would show as 0 courses instead
    // of 2.
    nextList = QList<Course> {};
    QCoro::Task<> late = controller->load();
    // Set as soon as the load starts, with the old error cleared, before the clock moves.
    EXPECT_TRUE(controller->isLoading());
    EXPECT_FALSE(controller->error());
    controller->dispose();
    runTask(clock, std::move(late));
    // The answer came after dispose, so the loading flag is left set and the two courses stay.
    EXPECT_TRUE(controller->isLoading());
    EXPECT_EQ(controller->courses().size(), 2);
    EXPECT_EQ(disposals, 1);
}

} // namespace
} // namespace course_screens_controller_test
