#include "app/controllers/courses/course_texts.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/journey_wave_steps.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"
#include "tools/stand_in/stand_in_courses.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QString buttonText(JourneyDriver &journey, const QString &name)
{
    const auto *button = qobject_cast<QAbstractButton *>(journey.visible(name));
    return button ? button->text() : QString();
}

// Every text the shown widget's labels and script-aware texts show.
QString textsIn(QWidget *widget)
{
    if (!widget)
        return {};
    QStringList texts;
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        if (child->isVisible()) {
            const QString shown = JourneyDriver::shownText(child);
            if (!shown.isEmpty())
                texts.append(shown);
        }
    }
    return texts.join(u'\n');
}

void openHomeTab(JourneyDriver &journey)
{
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));
}

void visitCourse(JourneyDriver &journey, BackendStandIn &backEnd)
{
    const QString summary = QStringLiteral("home-summary-course_") + StandInCourses::kCourseId;
    journey.beginStep(QStringLiteral("5. the home page's book summaries list the server's course; its page opens"));
    openHomeTab(journey);
    QWidget *section = journey.waitForWidget(QStringLiteral("home-media-section"));
    ASSERT_TRUE(section);
    journey.reveal(section);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server's course among the home page's book summaries"),
        [&] { return journey.visible(summary) != nullptr; }))
        << textsIn(journey.visible(QStringLiteral("home-media-section"))).toStdString();
    ASSERT_TRUE(journey.revealAndClick(summary));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("course-detail-screen")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the course page to offer enrolment"), [&] {
        return buttonText(journey, QStringLiteral("course-bar-button")) == CourseTexts::enrollAction;
    })) << buttonText(journey, QStringLiteral("course-bar-button")).toStdString();
    journey.screenshot(QStringLiteral("step-5-course-page.png"));

    journey.beginStep(QStringLiteral("5. enrol in the course: the server records it and the page offers to start"));
    journey.click(journey.waitForWidget(QStringLiteral("course-bar-button")));
    journey.click(journey.waitForWidget(QStringLiteral("course-enrollment-confirm")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the course page to offer to start learning"), [&] {
        return buttonText(journey, QStringLiteral("course-bar-button")) == CourseTexts::startLearning;
    })) << buttonText(journey, QStringLiteral("course-bar-button")).toStdString();
    EXPECT_EQ(backEnd.requests("POST", QStringLiteral("/api/CourseEnrollment/enroll")).size(), 1u);

    journey.beginStep(QStringLiteral("5. the course's lesson opens and shows its text; back to the home page"));
    journey.click(journey.waitForWidget(QStringLiteral("course-bar-button")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("lesson-player-screen")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the lesson's text on its page"), [&] {
        return textsIn(journey.visible(QStringLiteral("lesson-intro"))).contains(StandInCourses::kLessonWords);
    })) << textsIn(journey.visible(QStringLiteral("lesson-player-screen"))).left(400).toStdString();
    journey.screenshot(QStringLiteral("step-5-lesson.png"));
    journey.click(journey.waitForWidget(QStringLiteral("lesson-player-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the course page again"), [&] {
        return journey.visible(QStringLiteral("course-detail-screen"))
            && !journey.visible(QStringLiteral("lesson-player-screen"));
    }));
    journey.click(journey.waitForWidget(QStringLiteral("course-detail-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page with no course over it"), [&] {
        return journey.visible(QStringLiteral("homePage")) && !journey.visible(QStringLiteral("course-detail-screen"));
    }));
}

} // namespace

namespace journeySteps {

void visitLearningAndWriting(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue)
{
    Q_UNUSED(catalogue);
    visitCourse(journey, backEnd);
    if (testing::Test::HasFatalFailure())
        return;
}

} // namespace journeySteps
