/*
 * Pins the text and access helpers behind a lesson page: splitting rich text into blocks, decoding
 * entities, info card labels, player card sizes, comment times and the choice of enrolment state.
 * The helpers are called directly with plain values, and where time matters `now` is passed in, so
 * results do not depend on when the tests run. The larger tests are tables whose rows carry a
 * name; SCOPED_TRACE prints it on failure and EXPECT lets the remaining rows still run. Expected
 * texts are compared whole, so a change of wording, spacing or rounding fails here.
 */
#include "app/controllers/courses/lesson_access_rules.h"
#include "app/controllers/courses/lesson_page_text.h"
#include "tests/support/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace lesson_page_text_test {
namespace {

using lessonPageText::Block;

// Two newlines side by side split a block, two with blanks between them do not, and three with
// blanks between them do. An opening p with an attribute, or one in upper case, goes without
// leaving a break, so the words around it join.
TEST(LessonRichText, TurnsSimpleHtmlIntoHeadingsAndParagraphs)
{
    const struct {
        const char *name;
        QString html;
        // The leading bool marks a heading. An empty list means there is nothing to show, as for
        // markup that holds blanks alone.
        QList<Block> blocks;
    } rows[] = {
        {"headingAndTwoParagraphs", u"<h2>Кіріспе</h2><p>бір</p><p>екі</p>"_s,
            {{true, u"Кіріспе"_s}, {false, u"бір"_s}, {false, u"екі"_s}}},
        {"paragraphWithAttributeJoinsWithoutBreak", u"бір<p class=\"a\">екі</p>"_s, {{false, u"бірекі"_s}}},
        {"blankLineBetweenBreaksDoesNotSplit", u"бір\n   \nекі"_s, {{false, u"бір\n   \nекі"_s}}},
        {"threeBreaksWithBlanksSplit", u"бір\n \n \nекі"_s, {{false, u"бір"_s}, {false, u"екі"_s}}},
        {"starredPieceIsHeading", u"**Негізгі** ой**\n\nмәтін"_s, {{true, u"Негізгі ой"_s}, {false, u"мәтін"_s}}},
        {"hashesAndTheirBlanksGo", u"###   Тақырып"_s, {{true, u"Тақырып"_s}}},
        {"lineBreakTagsKeepSingleBreaks", u"бір<br>екі<br />үш"_s, {{false, u"бір\nекі\nүш"_s}}},
        {"imagesAndLinksAreRemoved", u"<a href=\"x\">сілтеме</a><img src=\"p.png\"/>"_s, {{false, u"сілтеме"_s}}},
        {"upperCaseTagsAreNotBreaks", u"бір<P>екі"_s, {{false, u"бірекі"_s}}},
        {"blankText", u"  <p> </p>  "_s, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lessonPageText::richTextBlocks(row.html), row.blocks);
    }
}

// The order of decoding is visible in the first two rows: &amp;lt; stops at &lt;, so the ampersand
// is decoded after the other named entities, while &amp;#1179; goes on to қ, so numeric references
// come after the ampersand.
TEST(LessonRichText, DecodesEntitiesInOrderAndLeavesReferencesThatNameNoCharacter)
{
    const struct {
        const char *name;
        QString text;
        // Equal to `text` where a reference must stay: zero, the surrogate range (57343 is 0xDFFF,
        // its last value), anything past 0x10FFFF, and digits too long to parse.
        QString shown;
    } rows[] = {
        {"escapedNamedEntityStaysEscaped", u"&amp;lt;"_s, u"&lt;"_s},
        {"escapedNumericReferenceIsDecoded", u"&amp;#1179;"_s, u"қ"_s},
        {"decimal", u"&#1179;"_s, u"қ"_s},
        {"hexadecimal", u"&#x49A;"_s, u"Қ"_s},
        {"named", u"&nbsp;&quot;&apos;&ldquo;&rdquo;&lsquo;&rsquo;&ndash;&mdash;&hellip;&gt;"_s,
            u" \"'\"\"''–—…>"_s},
        {"outsideTheBasicPlane", u"&#x1F600;"_s, u"😀"_s},
        {"surrogateStays", u"&#xD800;"_s, u"&#xD800;"_s},
        {"decimalSurrogateStays", u"&#57343;"_s, u"&#57343;"_s},
        {"zeroStays", u"&#0;"_s, u"&#0;"_s},
        {"pastUnicodeStays", u"&#x110000;"_s, u"&#x110000;"_s},
        {"tooLongToParseStays", u"&#99999999999999999999;"_s, u"&#99999999999999999999;"_s},
        {"unknownNamedStays", u"&laquo;"_s, u"&laquo;"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lessonPageText::decodeHtmlEntities(row.text), row.shown);
    }
    // Decoding happens after the tags go, so an escaped tag shows as text.
    EXPECT_EQ(lessonPageText::processRichText(u"&lt;p&gt;"_s), u"<p>"_s);
}

TEST(LessonInfoCard, ShowsWholeMinutesAndTheKind)
{
    // Seconds are rounded to the nearest minute: 90 / 60 is 1.5 and gives 2, while 89 / 60 is just
    // under 1.5 and gives 1.
    EXPECT_EQ(lessonPageText::durationText(90), u"2 минут"_s);
    EXPECT_EQ(lessonPageText::durationText(89), u"1 минут"_s);
    EXPECT_EQ(lessonPageText::durationText(0), u"0 минут"_s);
    // An unknown duration gives no text at all, unlike a known duration of zero.
    EXPECT_EQ(lessonPageText::durationText(std::nullopt), std::nullopt);
    EXPECT_EQ(lessonPageText::typeText(u"Video"_s), u"Видео"_s);
    EXPECT_EQ(lessonPageText::typeText(u"VIDEO"_s), u"Видео"_s);
    EXPECT_EQ(lessonPageText::typeText(u"Audio"_s), u"Аудио"_s);
    // A kind that is not video in some letter case falls back to the audio label, and so does a
    // missing one.
    EXPECT_EQ(lessonPageText::typeText(u"Pdf"_s), u"Аудио"_s);
    EXPECT_EQ(lessonPageText::typeText(std::nullopt), u"Аудио"_s);
}

// The first flag wins over the other two. The second then sets the upper bound to 260, and the
// third lowers the minimum from 180 to 64 in both remaining states.
TEST(LessonPlayerPanel, TakesTheBoundsOfTheFirstStateThatHolds)
{
    using lessonPageText::CardBounds;
    using lessonPageText::playerCardBounds;
    EXPECT_EQ(playerCardBounds(true, true, true), (CardBounds {220, 440}));
    EXPECT_EQ(playerCardBounds(false, true, false), (CardBounds {180, 260}));
    EXPECT_EQ(playerCardBounds(false, true, true), (CardBounds {64, 260}));
    EXPECT_EQ(playerCardBounds(false, false, true), (CardBounds {64, 72}));
    EXPECT_EQ(playerCardBounds(false, false, false), (CardBounds {180, 420}));
}

// The zone is given explicitly, so the instant is the same whatever zone the test machine is set
// to.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc());
}

// Units are cut, not rounded: 61 minutes reads as 1 hour, and 6 days 23 hours as 6 days. A time
// ahead of `now` reads like one under a minute old.
TEST(LessonCommentTime, CountsWholeUnitsThenShowsTheDate)
{
    const QDateTime now = utc(2025, 6, 10, 12);
    const struct {
        const char *name;
        QDateTime time;
        QString shown;
    } rows[] = {
        {"ahead", now.addSecs(300), u"Жаңа ғана"_s},
        {"fiftyNineSeconds", now.addSecs(-59), u"Жаңа ғана"_s},
        {"oneMinute", now.addSecs(-60), u"1 минут бұрын"_s},
        {"sixtyOneMinutes", now.addSecs(-61 * 60), u"1 сағат бұрын"_s},
        {"twentyThreeHours", now.addSecs(-(23 * 3600 + 59 * 60)), u"23 сағат бұрын"_s},
        {"sixDaysTwentyThreeHours", now.addSecs(-(6 * 86400 + 23 * 3600)), u"6 күн бұрын"_s},
        {"eightDays", utc(2025, 6, 2, 11), u"2025-06-02"_s},
        // The date as parsed, not moved into another zone.
        {"offsetKept", QDateTime(QDate(2024, 5, 3), QTime(23, 30), QTimeZone(5 * 3600)),
            u"2024-05-03"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lessonAccess::formatCommentTime(row.time, now), row.shown);
    }
    // An empty name has no first letter and gets a question mark. A lower-case first letter is
    // raised, also outside Latin.
    EXPECT_EQ(lessonAccess::avatarLetter(QString()), u"?"_s);
    EXPECT_EQ(lessonAccess::avatarLetter(u"әлия"_s), u"Ә"_s);
}

TEST(LessonAccessPanel, OffersTheFirstCaseThatHolds)
{
    using lessonAccess::GateCase;
    EnrollmentStatusResponse both;
    both.hasAccess = true;
    both.hasEnrolled = true;
    EnrollmentStatusResponse enrolled;
    enrolled.hasEnrolled = true;
    const struct {
        const char *name;
        bool signedIn;
        // No status at all is a different input from a default status, whose access and enrolled
        // flags are unset.
        std::optional<EnrollmentStatusResponse> status;
        bool open;
        GateCase shown;
    } rows[] = {
        {"accessWinsOverEnrolled", true, both, true, GateCase::HasAccess},
        {"accessForAGuestToo", false, both, false, GateCase::HasAccess},
        {"enrolledWinsOverTheForm", true, enrolled, true, GateCase::Enrolled},
        {"formWhileOpen", true, std::nullopt, true, GateCase::Form},
        {"closed", true, EnrollmentStatusResponse {}, false, GateCase::Closed},
        {"guest", false, std::nullopt, true, GateCase::Guest},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lessonAccess::gateCase(row.signedIn, row.status, row.open), row.shown);
    }
    EXPECT_EQ(lessonAccess::closedText(std::nullopt), u"Қазір тіркелу жабық"_s);
    // A message in the status replaces the default closed text.
    EnrollmentStatusResponse withMessage;
    withMessage.message = u"Тіркелу 1 қыркүйекте ашылады"_s;
    EXPECT_EQ(lessonAccess::closedText(withMessage), u"Тіркелу 1 қыркүйекте ашылады"_s);
}

// Both ends of the window are inclusive: a start or an end equal to `now` is open, and one second
// beyond either edge is closed. A course with a start and no end stays open after that start.
TEST(LessonAccessPanel, EnrolmentIsOpenInsideTheCourseWindowUnlessTheStatusSays)
{
    const QDateTime now = utc(2025, 9, 1, 6);
    Course start;
    start.enrollmentStartUtc = now;
    Course ended;
    ended.enrollmentEndUtc = now.addSecs(-1);
    Course window;
    window.enrollmentStartUtc = now.addDays(-1);
    window.enrollmentEndUtc = now;
    Course early;
    early.enrollmentStartUtc = now.addSecs(1);
    // The default status reads as closed, so pairing it with a course that is open by its own
    // window shows which of the two decides.
    EnrollmentStatusResponse closed;
    const struct {
        const char *name;
        std::optional<EnrollmentStatusResponse> status;
        std::optional<Course> course;
        bool open;
    } rows[] = {
        {"noCourse", std::nullopt, std::nullopt, false},
        {"noWindow", std::nullopt, Course {}, false},
        {"startEqualToNow", std::nullopt, start, true},
        {"endEqualToNow", std::nullopt, window, true},
        {"beforeTheStart", std::nullopt, early, false},
        {"afterTheEnd", std::nullopt, ended, false},
        {"statusWins", closed, start, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lessonAccess::isEnrollmentOpen(row.status, row.course, now), row.open);
    }
}

TEST(LessonAccessPanel, WindowLineTakesTheStatusBoundsBeforeTheCourses)
{
    // Midday, so the local date is the same in every zone the tests run in.
    const QDateTime start = utc(2025, 8, 20, 12);
    const QDateTime end = utc(2025, 9, 1, 12);
    // With one bound the label says whether it is the start or the end; with both, the dates form
    // a range.
    EXPECT_EQ(lessonAccess::enrollmentWindowText(std::nullopt, end), u"Тіркелу аяқталуы: 2025-09-01"_s);
    EXPECT_EQ(lessonAccess::enrollmentWindowText(start, std::nullopt), u"Тіркелу басталуы: 2025-08-20"_s);
    EXPECT_EQ(lessonAccess::enrollmentWindowText(start, end), u"Тіркелу мерзімі: 2025-08-20 — 2025-09-01"_s);

    Course course;
    course.enrollmentStartUtc = start;
    course.enrollmentEndUtc = end;
    // The bounds are chosen one by one: this status has just an end, so 5 September comes from it
    // while 20 August is still taken from the course.
    EnrollmentStatusResponse status;
    status.enrollmentEndUtc = utc(2025, 9, 5, 12);
    EXPECT_EQ(lessonAccess::enrollmentWindowLine(status, course), u"Тіркелу мерзімі: 2025-08-20 — 2025-09-05"_s);
    // Without a bound on either side there is no line, rather than a label without a date.
    EXPECT_EQ(lessonAccess::enrollmentWindowLine(EnrollmentStatusResponse {}, std::nullopt), std::nullopt);
    EXPECT_EQ(lessonAccess::enrollmentWindowLine(std::nullopt, Course {}), std::nullopt);
}

} // namespace
} // namespace lesson_page_text_test
