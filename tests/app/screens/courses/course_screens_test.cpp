/*
 * Drives the course list and the course page with a hand-stepped clock and one fake that stands
 * behind both. The fixture turns FakeCoursePage's methods into the sources and openers the screens
 * ask for; a test sets the fake's public fields, presses a widget, steps the clock and reads
 * labels or the fake's records. The fake copies its answer when it is called and hands it over a
 * second later for lists, courses and enrollment status, so a field must be set before the action
 * that triggers the load. The snack bar clock is shared by the whole process and is put back after
 * each test.
 */
#include "app/platform/http/http_error.h"
#include "app/screens/courses/course_detail_screen.h"
#include "app/screens/courses/my_courses_screen.h"
#include "app/widgets/courses/course_dialogs.h"
#include "app/widgets/courses/course_list_card.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace course_screens_test {
namespace {

// Looks at the object tree and not at visibility, so hidden labels count too. No match gives an
// empty list, which differs from a list with one empty text; tests use that to tell a missing
// label from a blank one.
QStringList labelTexts(const QWidget *root, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>(name))
        texts << label->text();
    return texts;
}

// A course with one lesson that can be played and one still processing. It sets no sections,
// description, picture or enrollment terms; tests that need those add them.
Course fixtureCourse()
{
    Course course;
    course.courseId = u"c1"_s;
    course.title = u"Абай жолы"_s;
    course.lessonCount = 12;
    // Minutes: 125 is shown as 2 hours 5 minutes on the list card.
    course.duration = 125;
    course.instructorName = u"A"_s;
    CourseContent ready;
    ready.contentId = u"l1"_s;
    ready.title = u"Кіріспе"_s;
    ready.contentType = u"Video"_s;
    // Copied after the shared fields are filled, so the two lessons differ only in id and upload
    // state.
    CourseContent busy = ready;
    busy.contentId = u"l2"_s;
    busy.uploadStatus = u"processing"_s;
    course.standaloneContents = {ready, busy};
    return course;
}

// The services and openers behind both screens; answers come on the next turn of the fake clock.
class FakeCoursePage {
public:
    explicit FakeCoursePage(FakeClock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<QList<Course>> myCourses()
    {
        // Taken before the wait: changing `list` while a load is under way affects the next load,
        // not this one.
        const std::optional<QList<Course>> answer = list;
        co_await m_clock.delay(1s);
        // The failure comes only after the delay, so the screen goes through its loading state
        // first, as with a real request.
        if (!answer) // what the transport throws with no network
            throw HttpError(
                HttpError::Kind::Network, u"GET https://api.zelmora.test/api/Course/my-courses: Qt network error 3"_s);
        co_return *answer;
    }

    QCoro::Task<std::optional<Course>> course(QString)
    {
        // Counted at the start of a load, not when its answer arrives.
        ++courseLoads;
        const Course answer = served;
        co_await m_clock.delay(1s);
        co_return answer;
    }

    QCoro::Task<QList<CourseComment>> comments() { co_return QList<CourseComment> {}; }

    QCoro::Task<EnrollmentStatusResponse> status()
    {
        // Same rule as for the list: a test changes `nextStatus` before the action that asks for
        // it again.
        const EnrollmentStatusResponse answer = nextStatus;
        co_await m_clock.delay(1s);
        co_return answer;
    }

    QCoro::Task<bool> enroll(std::optional<QString> password)
    {
        // Keeps the optional as it came, so a missing password stays distinct from an empty one.
        passwords << password;
        co_return true;
    }

    // Throws after giving the clock a turn, so the caller meets the failure in its awaited task
    // and not in the call that starts it.
    QCoro::Task<bool> refuse()
    {
        co_await m_clock.delay(0ms);
        throw std::runtime_error("Exception: тыйым");
    }

    QCoro::Task<std::optional<UserModel>> user()
    {
        co_return signedIn ? std::optional(UserModel {.id = u"u"_s}) : std::nullopt;
    }

    QCoro::Task<bool> loggedIn() { co_return signedIn; }

    QCoro::Task<> opened() { co_return; }

    QCoro::Task<std::optional<bool>> signIn()
    {
        // The flag is set before the answer, so a caller that asks loggedIn() or user() after the
        // sign-in already sees the new state.
        ++signIns;
        signedIn = true;
        co_return true;
    }

    // Three cases in one field: a filled list, an empty list for the empty note, and no value for
    // a network failure.
    std::optional<QList<Course>> list = QList<Course> {};
    Course served = fixtureCourse();
    EnrollmentStatusResponse nextStatus;
    bool signedIn = false;
    int courseLoads = 0;
    int signIns = 0;
    QList<std::optional<QString>> passwords;
    QList<LessonPlayerOpening> lessons;
    QStringList openedCourses;

private:
    FakeClock &m_clock;
};

class CourseScreensTest : public testing::Test {
protected:
    CourseScreensTest() { SnackBarHost::setClock(&clock); }
    // Waits still pending run out while the fake and the clock exist, and only then does the snack
    // bar host leave this clock. The other order would keep the host pointing at a destroyed
    // member for the next test.
    ~CourseScreensTest() override
    {
        clock.runOut();
        SnackBarHost::setClock(&programClock());
    }

    // Returned without being shown; the test calls show() itself and can then catch the loading
    // state before any time passes.
    std::unique_ptr<MyCoursesScreen> makeList()
    {
        MyCoursesController::Sources sources;
        sources.myCourses = [this] { return fake.myCourses(); };
        auto screen = std::make_unique<MyCoursesScreen>(std::move(sources), [this](QWidget *, Course course) {
            fake.openedCourses << course.courseId;
            return fake.opened();
        });
        screen->resize(430, 800);
        return screen;
    }

    // Shows the page at once. With `passed` set the page has a record to display before the first
    // answer; with nullopt it has to load one.
    std::unique_ptr<CourseDetailScreen> makeDetail(std::optional<Course> passed)
    {
        CourseDetailController::Sources sources;
        sources.courseById = [this](QString id) { return fake.course(std::move(id)); };
        sources.comments = [this](QString) { return fake.comments(); };
        sources.enrollmentStatus = [this](QString) { return fake.status(); };
        sources.enroll = [this](QString, std::optional<QString> password) { return fake.enroll(std::move(password)); };
        // Like, unlike and both favorite calls share this refusal, so none of them can succeed in
        // these tests.
        sources.like = [this](QString) { return fake.refuse(); };
        sources.unlike = sources.like;
        sources.favorite = sources.like;
        sources.unfavorite = sources.like;
        sources.currentUser = [this] { return fake.user(); };
        sources.isLoggedIn = [this] { return fake.loggedIn(); };
        CourseDetailScreen::Openers openers;
        openers.openLesson = [this](QWidget *, LessonPlayerOpening opening) {
            fake.lessons << opening;
            return fake.opened();
        };
        openers.openSignIn = [this](QWidget *) { return fake.signIn(); };
        auto screen = std::make_unique<CourseDetailScreen>(
            clock, std::move(sources), std::move(openers), u"c1"_s, std::move(passed));
        screen->resize(430, 900);
        screen->show();
        return screen;
    }

    // Twice the fake's one-second delay, so loads started now or by work finishing at once are
    // answered within one call.
    void settle() { clock.advance(2s); }

    // Gives a null string when no bar is up, so a missing message fails as a text comparison and
    // not as a crash.
    QString snackText(QWidget *screen) const
    {
        SnackBar *bar = SnackBarHost::of(screen)->current();
        return bar ? bar->content().message : QString();
    }

    // Before `fake`, which keeps a reference to it.
    FakeClock clock;
    FakeCoursePage fake {clock};
};

TEST_F(CourseScreensTest, MyCoursesShowsCardsTheEmptyNoteAndAFailureWithItsReloadButton)
{
    fake.list = QList<Course> {fixtureCourse()};
    auto screen = makeList();
    screen->show();
    // Checked before settle(): the list answer is still a second away.
    EXPECT_TRUE(screen->findChild<QWidget *>(u"my-courses-loading"_s));
    settle();
    auto *card = screen->findChild<CourseListCard *>(u"course-card-c1"_s);
    ASSERT_TRUE(card);
    EXPECT_EQ(labelTexts(card, u"course-card-summary"_s), QStringList {u"12课时 • 2小时5分钟 • A"_s});
    EXPECT_TRUE(card->picture()->showsPlaceholder());
    card->press();
    EXPECT_EQ(fake.openedCourses, QStringList {u"c1"_s});

    // From here on loads fail. The field is read when the refresh starts, so it has to be cleared
    // first.
    fake.list.reset();
    screen->pull()->refresh();
    settle();
    // The thrown text names the request and an error number, and the label shows neither. Joining
    // the texts also catches a second error label, since its text would be appended.
    EXPECT_EQ(labelTexts(screen.get(), u"my-courses-error"_s).join(QString()),
        u"Курстарды жүктеу мүмкін болмады: Серверге қосылу мүмкін болмады. Интернет байланысын тексеріңіз."_s);
    // Put right before the click, because the reload copies its answer as soon as it is called.
    fake.list = QList<Course> {};
    auto *reload = screen->findChild<QPushButton *>(u"my-courses-reload"_s);
    ASSERT_TRUE(reload);
    reload->click();
    settle();
    EXPECT_EQ(labelTexts(screen.get(), u"my-courses-empty"_s), QStringList {u"Сізде әзірге курс жоқ"_s});
}

TEST_F(CourseScreensTest, TheDetailShowsThePassedRecordOnTheLessonsTabAndItsHeaderCollapsesToTheToolbar)
{
    auto screen = makeDetail(fixtureCourse());
    // No clock step yet: the tab and the lessons come from the passed record alone.
    EXPECT_EQ(screen->currentTab(), CourseDetailScreen::LessonsTab);
    EXPECT_TRUE(screen->findChild<QWidget *>(u"course-lesson-l1"_s));
    // Two lessons but one status label, the one for the lesson being processed.
    EXPECT_EQ(labelTexts(screen.get(), u"course-lesson-status"_s).size(), 1);
    EXPECT_EQ(screen->headerHeight(), 250);
    // The header shrinks by at most 250 - 64 = 186, and 400 is well past that, so it must stop at
    // the toolbar height.
    screen->scrollArea()->verticalScrollBar()->setValue(400);
    EXPECT_EQ(screen->headerHeight(), 64);

    auto *row = screen->findChild<Pressable *>(u"course-lesson-l1"_s);
    ASSERT_TRUE(row);
    row->press();
    ASSERT_EQ(fake.lessons.size(), 1);
    EXPECT_EQ(fake.lessons[0].content.contentId, u"l1"_s);
    EXPECT_EQ(fake.lessons[0].initialIndex, 0);
    // A lesson still processing opens nothing.
    screen->findChild<Pressable *>(u"course-lesson-l2"_s)->press();
    EXPECT_EQ(fake.lessons.size(), 1);

    settle();
    auto *bar = screen->findChild<QPushButton *>(u"course-bar-button"_s);
    ASSERT_TRUE(bar);
    // The default enrollment status opens nothing, so the button explains that and stays disabled;
    // the enrollment test below turns it on through `isEnrollmentOpen`.
    EXPECT_EQ(bar->text(), u"Әзірге қолжетімсіз"_s);
    EXPECT_FALSE(bar->isEnabled());

    screen->setCurrentTab(CourseDetailScreen::CommentsTab);
    EXPECT_EQ(labelTexts(screen.get(), u"course-no-comments"_s), QStringList {u"Әзірге пікір жоқ"_s});
}

// Enter once pressed "Болдырмау", the first button of each dialog.
void pressEnter(QWidget *target)
{
    // Both events go to the same pointer, so the press must not destroy `target` on the spot; a
    // deferred delete is fine, as sendEvent does not run the posted ones.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST_F(CourseScreensTest, AGuestsHeartOpensThePromptWhereEnterSignsInAndTheSignInReloadsThePage)
{
    auto screen = makeDetail(fixtureCourse());
    settle();
    // Read after the first load has been counted, so the check below measures only the reload that
    // follows signing in.
    const int loads = fake.courseLoads;
    screen->findChild<GlassIconButton *>(u"course-detail-like"_s)->click();
    clock.advance(0ms);
    // Searched from the window, since a dialog need not be a child of the page itself.
    auto *prompt = screen->window()->findChild<CourseSignInPrompt *>();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(labelTexts(prompt, u"course-sign-in-text"_s), QStringList {u"Ұнату үшін алдымен жүйеге кіріңіз"_s});
    pressEnter(prompt);
    settle();
    EXPECT_EQ(fake.signIns, 1);
    EXPECT_EQ(fake.courseLoads, loads + 1);
    EXPECT_EQ(snackText(screen.get()), u"Сәтті кірдіңіз! Енді жалғастыра аласыз"_s);
}

TEST_F(CourseScreensTest, TheEnrolButtonOpensTheDialogWithAHiddenFieldWhereEnterSendsThePassword)
{
    fake.signedIn = true;
    fake.nextStatus.isEnrollmentOpen = true;
    // The approval flag goes into both the served and the passed record; otherwise the load
    // answered in settle() would replace it with a course that lacks it.
    Course course = fixtureCourse();
    course.requireEnrollmentApproval = true;
    fake.served = course;
    auto screen = makeDetail(course);
    settle();
    auto *bar = screen->findChild<QPushButton *>(u"course-bar-button"_s);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(), u"Тіркелу"_s);
    bar->click();
    clock.advance(0ms);
    auto *dialog = screen->window()->findChild<CourseEnrollmentDialog *>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->passwordField());
    EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog->findChild<QWidget *>(u"course-enrollment-approval"_s));
    EXPECT_FALSE(dialog->findChild<QWidget *>(u"course-enrollment-window"_s));
    EXPECT_EQ(dialog->focusWidget(), dialog->passwordField());
    // Only the outer spaces may be dropped: the value sent keeps the space between the two words.
    dialog->passwordField()->setText(u"  кілт сөз "_s);
    // The status to be read after enrolling, set before Enter because the reload copies it on
    // being called.
    fake.nextStatus.hasEnrolled = true;
    fake.nextStatus.status = EnrollmentStatus::pending;
    pressEnter(dialog->passwordField());
    settle();
    ASSERT_EQ(fake.passwords.size(), 1);
    EXPECT_EQ(fake.passwords[0], u"кілт сөз"_s);
    // Looked up again instead of using `bar`, as the button may have been rebuilt with the new
    // status.
    EXPECT_EQ(screen->findChild<QPushButton *>(u"course-bar-button"_s)->text(), u"Тексерілуде"_s);
}

// Once the reload button's own click deleted it, and every answer of the course page closed the section opened.
TEST_F(CourseScreensTest, TheReloadButtonOutlivesItsClickAndAnOpenedSectionStaysOpenThroughTheAnswers)
{
    fake.list.reset();
    auto list = makeList();
    list->show();
    settle();
    // QPointer turns null when the button is destroyed, which makes the moment of deletion visible
    // to the checks.
    QPointer<QPushButton> reload = list->findChild<QPushButton *>(u"my-courses-reload"_s);
    ASSERT_TRUE(reload);
    reload->click();
    // click() is still a member call on this button; deleting it inside its own handler would
    // return into a dead object.
    EXPECT_FALSE(reload.isNull()); // gone only on the next turn
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(reload.isNull());

    Course course = fixtureCourse();
    CourseSection section;
    section.sectionId = u"s1"_s;
    section.title = u"Бірінші бөлім"_s;
    section.contents = course.standaloneContents;
    course.sections = QList<CourseSection> {section};
    fake.served = course;
    auto screen = makeDetail(course);
    // Finds the tile afresh on each call, because a rebuild of the column replaces it and an old
    // pointer would be dangling.
    const auto lessons = [&] {
        QWidget *tile = screen->findChild<QWidget *>(u"course-section-s1"_s);
        return tile ? tile->findChild<QWidget *>(u"course-section-lessons"_s) : nullptr;
    };
    ASSERT_TRUE(lessons());
    // isHidden() tells whether the lessons themselves were hidden, whatever the state of their
    // parents.
    EXPECT_TRUE(lessons()->isHidden());
    screen->findChild<QWidget *>(u"course-section-s1"_s)->findChild<Pressable *>(u"course-section-head"_s)->press();
    EXPECT_FALSE(lessons()->isHidden());
    settle(); // the fresh record, the comments and the status each rebuild the column
    ASSERT_TRUE(lessons());
    EXPECT_FALSE(lessons()->isHidden());
}

TEST_F(CourseScreensTest, OnlyACourseWithoutADescriptionSaysSo)
{
    // A null and an empty string both answer isEmpty() with true, so only isNull() separates the
    // two cases tried here. The empty one must still produce its label, with blank text.
    for (const QString &description : {QString(), u""_s}) {
        SCOPED_TRACE(description.isNull() ? "absent" : "empty");
        Course course = fixtureCourse();
        course.description = description;
        fake.served = course;
        auto screen = makeDetail(course);
        screen->setCurrentTab(CourseDetailScreen::DescriptionTab);
        EXPECT_EQ(labelTexts(screen.get(), u"course-description"_s),
            QStringList {description.isNull() ? u"Сипаттама жоқ"_s : QString()});
    }
}

TEST_F(CourseScreensTest, WithoutARecordTheDetailLoadsFirst)
{
    // The reverse of the tests with a passed record: nothing but the loading view can be shown
    // until the first answer arrives.
    auto screen = makeDetail(std::nullopt);
    EXPECT_TRUE(screen->findChild<QWidget *>(u"course-detail-loading"_s));
    settle();
    EXPECT_FALSE(screen->findChild<QWidget *>(u"course-detail-loading"_s));
    EXPECT_TRUE(screen->findChild<QWidget *>(u"course-lesson-l1"_s));
}

} // namespace
} // namespace course_screens_test
