/*
 * Walks the running program through its course, article and book-editing pages, reached at the end
 * through visitLearningAndWriting. A step presses widgets found by object name, waits for the page
 * to change, and then checks either what the window shows or which requests reached the test back
 * end. The steps share one window and one signed-in account, so the order matters: enrolment comes
 * first, then the editor's work, then the reader's return. A failed ASSERT leaves the function it
 * stands in and no other, which is why callers ask HasFatalFailure before going on. Widgets are
 * mostly looked up again by name, because pages may rebuild them.
 */
#include "app/controllers/courses/course_texts.h"
#include "app/models/segments/inline_span.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/journey_wave_steps.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"
#include "tools/stand_in/stand_in_courses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <vector>

using namespace std::chrono_literals;

using namespace journeySteps;

namespace {

// Gives an empty string both when nothing of that name is shown and when the widget is not a
// button. A wait that compares the result with a label therefore keeps polling while the page is
// still being built.
QString buttonText(JourneyDriver &journey, const QString &name)
{
    const auto *button = qobject_cast<QAbstractButton *>(journey.visible(name));
    return button ? button->text() : QString();
}

// Every text the shown widget's labels and script-aware texts show.
QString textsIn(QWidget *widget)
{
    // Null is accepted because callers pass the result of visible() straight in. Several of these
    // calls stand after an ASSERT's <<, which gtest evaluates on failure alone, when the page in
    // question may well be missing.
    if (!widget)
        return {};
    QStringList texts;
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        // isVisible() is false for a child whose parent is hidden, so texts on hidden pages inside
        // the widget stay out of the result.
        if (child->isVisible()) {
            const QString shown = JourneyDriver::shownText(child);
            if (!shown.isEmpty())
                texts.append(shown);
        }
    }
    return texts.join(u'\n');
}

// The files of that suffix under the reader's HOME, so a step can tell which one it made.
QSet<QString> filesUnderHome(const QString &suffix)
{
    // QDir::Hidden matters for folders as well as files: without it the iterator would not go down
    // into dot folders such as .local, where programs keep their data on Linux.
    QSet<QString> files;
    QDirIterator found(
        QDir::homePath(), {QStringLiteral("*.") + suffix}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext())
        files.insert(found.next());
    return files;
}

// A file of the suffix under HOME that was not there before, whole (its start and end as its format writes them);
// empty when none.
QString newFileUnderHome(
    const QSet<QString> &before, const QString &suffix, const QByteArray &start, const QByteArray &end)
{
    // Runs again at each poll of a wait. A file still being written lacks its end mark, so it is
    // passed over now and read afresh at the next poll. The set has no order: with two new files,
    // either may be returned.
    for (const QString &file : filesUnderHome(suffix)) {
        QFile reading(file);
        if (before.contains(file) || !reading.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = reading.readAll();
        // The size floor refuses a file that has little more than its start and end marks. The end
        // is compared after trimming, since a line break may follow the last mark, as after %%EOF
        // in a PDF.
        if (bytes.startsWith(start) && bytes.size() > 1000 && bytes.trimmed().endsWith(end))
            return file;
    }
    return {};
}

// Ends on the profile page with the sign-in button shown, which is the first thing signIn presses,
// so the two can be called one after the other. It can stop half way on a failed ASSERT; callers
// check for that before they sign in.
void signOut(JourneyDriver &journey)
{
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("profile-menu-logout")));
    journey.click(journey.waitForWidget(QStringLiteral("confirm-accept")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the profile to offer signing in"),
        [&] { return journey.visible(QStringLiteral("profile-login")) != nullptr; }));
}

} // namespace

// Has to start on the profile page while nobody is signed in, because it waits for that page's
// sign-in button. Success is read from the profile's name label, which must equal the username
// exactly; a login form that merely closes does not count.
void journeySteps::signIn(JourneyDriver &journey, const QString &username, const QString &password)
{
    journey.click(journey.waitForWidget(QStringLiteral("profile-login")));
    journey.typeInto(journey.waitForWidget(QStringLiteral("login-username-field")), username);
    journey.typeInto(journey.waitForWidget(QStringLiteral("login-password-field")), password);
    journey.click(journey.waitForWidget(QStringLiteral("login-submit-button")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the profile to greet ") + username, [&] {
        const auto *name = qobject_cast<QLabel *>(journey.visible(QStringLiteral("profile-name")));
        return name && name->text() == username;
    }));
}

namespace {

// The text a shown segment (or list of them) shows in its styled paragraphs.
QString segmentText(QWidget *segment)
{
    // Joins the paragraphs with line breaks, and gives an empty string for a null segment, so
    // callers may pass visible() directly even while the page is being redrawn.
    QStringList parts;
    if (segment) {
        // Named, not cast: the paragraph widget has no meta-object of its own.
        for (QWidget *paragraph : segment->findChildren<QWidget *>(QStringLiteral("segment-paragraph"))) {
            // The height test leaves out paragraphs that the layout has given no room. The cast is
            // unchecked, so the object name segment-paragraph must belong to RichParagraph widgets
            // alone.
            if (paragraph->isVisible() && paragraph->height() > 0)
                parts.append(spanText({static_cast<RichParagraph *>(paragraph)->span()}));
        }
    }
    return parts.join(u'\n');
}

} // namespace

// Returns the name and not the widget, as the reader may make its segments again between this call
// and the next use. An empty result means no segment fits yet, which the waits treat as a reason
// to poll again.
QString journeySteps::longParagraphSegment(JourneyDriver &journey)
{
    for (QWidget *segment : journey.visibleWithPrefix(QStringLiteral("reader-segment-"))) {
        // Two tests: more than 40 characters rules out headings and short lines, and more than 20
        // pixels of visible region rules out a segment that is scrolled away or shows just a
        // sliver at the edge.
        if (segmentText(segment).size() > 40 && segment->visibleRegion().boundingRect().height() > 20)
            return segment->objectName();
    }
    return {};
}

// Sends the double-click event alone, without the press and release a real mouse makes first.
// sendEvent delivers it at once, so the widget's handler has run by the time this returns.
void journeySteps::doubleClick(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(
        QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

namespace {

// The ASSERT ends this helper and not its caller. A caller that goes on without asking
// HasFatalFailure would search for its widgets on the wrong page.
void openHomeTab(JourneyDriver &journey)
{
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));
}

// Follows one course from the home page through enrolment to its lesson and back, then finds it
// among the profile's own courses. The same bar button first enrols and later starts the lesson,
// so its text, and not its presence, tells which state the course is in. Needs an account that has
// not yet enrolled in this course, and ends on the home tab.
void visitCourse(JourneyDriver &journey, BackendStandIn &backEnd)
{
    const QString summary = QStringLiteral("home-summary-course_") + StandInCourses::kCourseId;
    journey.beginStep(QStringLiteral("5. the home page's book summaries list the server's course; its page opens"));
    openHomeTab(journey);
    QWidget *section = journey.waitForWidget(QStringLiteral("home-media-section"));
    ASSERT_TRUE(section);
    journey.reveal(section);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server's course among the home page's book summaries"), [&] {
        return journey.visible(summary) != nullptr;
    })) << textsIn(journey.visible(QStringLiteral("home-media-section"))).toStdString();
    ASSERT_TRUE(journey.revealAndClick(summary));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("course-detail-screen")));
    // The button may be on the page before the enrolment state is known, so the wait is for its
    // label.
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
    // Exactly one request: a second one would mean that a single confirmation enrolled twice.
    // EXPECT records the failure and lets the rest of the visit run.
    EXPECT_EQ(backEnd.requests("POST", QStringLiteral("/api/CourseEnrollment/enroll")).size(), 1u);

    journey.beginStep(QStringLiteral("5. the course's lesson opens and shows its text; back to the home page"));
    journey.click(journey.waitForWidget(QStringLiteral("course-bar-button")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("lesson-player-screen")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the lesson's text on its page"), [&] {
        return textsIn(journey.visible(QStringLiteral("lesson-intro"))).contains(StandInCourses::kLessonWords);
    })) << textsIn(journey.visible(QStringLiteral("lesson-player-screen"))).left(400).toStdString();
    // What counts is that the variable exists, not its value: setting it to 0 still chooses the
    // branch that expects working sound.
    if (qEnvironmentVariableIsSet("ZELMORA_JOURNEY_SOUND")) {
        // The player above the text is ready with the lesson: its title and its time, not an empty card.
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the lesson's player to show the lesson"), [&] {
            return JourneyDriver::shownText(journey.visible(QStringLiteral("lesson-player-title")))
                       .contains(QStringLiteral("бірінші бөлім"))
                && journey.visible(QStringLiteral("lesson-player-time"));
        })) << journey.visibleNames(QStringLiteral("lesson-")).join(u' ').toStdString();
    } else {
        // No sound output on this machine: the player says so, its buttons whole within the panel.
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the lesson's player to say no sound output was found"), [&] {
            QWidget *panel = journey.visible(QStringLiteral("lesson-player-panel"));
            QWidget *retry = journey.visible(QStringLiteral("lesson-error-retry"));
            // The panel and the button are tested before mapTo, which needs a real ancestor to map
            // into. The point mapped is the button's bottom edge: a button at y 150 with height 40
            // gives 190, which fits a panel 200 high and fails in one 180 high.
            return JourneyDriver::shownText(journey.visible(QStringLiteral("lesson-error-message")))
                       .contains(QStringLiteral("құрылғы табылмады"))
                && panel && retry && retry->mapTo(panel, QPoint(0, retry->height())).y() <= panel->height();
        })) << journey.visibleNames(QStringLiteral("lesson-")).join(u' ').toStdString();
    }
    journey.screenshot(QStringLiteral("step-5-lesson.png"));
    journey.click(journey.waitForWidget(QStringLiteral("lesson-player-back")));
    // Both halves are needed. Qt can count a page as visible while another lies over it, so seeing
    // the course page does not prove that the lesson has closed.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the course page again"), [&] {
        return journey.visible(QStringLiteral("course-detail-screen"))
            && !journey.visible(QStringLiteral("lesson-player-screen"));
    }));
    journey.click(journey.waitForWidget(QStringLiteral("course-detail-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page with no course over it"), [&] {
        return journey.visible(QStringLiteral("homePage")) && !journey.visible(QStringLiteral("course-detail-screen"));
    }));

    journey.beginStep(QStringLiteral("5. the profile's own courses list the course enrolled in"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("profile-menu-purchased")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("my-courses-screen")));
    // The card's name carries the course's id, so another course in the list would not satisfy
    // this.
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("course-card-") + StandInCourses::kCourseId))
        << journey.visibleNames(QStringLiteral("my-courses")).join(u' ').toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("my-courses-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the profile with no course list over it"),
        [&] { return !journey.visible(QStringLiteral("my-courses-screen")); }));
    openHomeTab(journey);
}

// Changes the account for the steps that follow. The home page's editor button is the proof that
// the program has taken up the editor's rights, beyond the name shown on the profile.
void signInAsTheEditor(JourneyDriver &journey)
{
    journey.beginStep(QStringLiteral("5. the site's editor signs in: the home page offers the article editor"));
    signOut(journey);
    if (testing::Test::HasFatalFailure())
        return;
    signIn(journey, StandInCatalogue::kEditorUsername, StandInCatalogue::kEditorPassword);
    if (testing::Test::HasFatalFailure())
        return;
    openHomeTab(journey);
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("home-editor-button")));
}

// Needs the editor signed in and the home page shown. The text goes in as a JSON list of segments,
// is applied to the preview, and is then sent; the request's body is compared with what was typed.
// Ends back on the home page.
void writeAnArticle(JourneyDriver &journey, BackendStandIn &backEnd)
{
    journey.beginStep(QStringLiteral("5. the editor writes an article: a title and its text, sent to the server"));
    const QString title = QStringLiteral("Жазушының күнделігі");
    const QString words = QStringLiteral("Бүгін далада жаңбыр жауды, біз кітап оқыдық.");
    journey.click(journey.waitForWidget(QStringLiteral("home-editor-button")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("article-editor-screen")));
    journey.typeInto(journey.waitForWidget(QStringLiteral("article-editor-title")), title);
    journey.click(journey.waitForWidget(QStringLiteral("article-editor-content")));
    auto *field = journey.waitFor<QPlainTextEdit>(QStringLiteral("article-content-field"));
    ASSERT_TRUE(field);
    field->setFocus();
    // Both values go in through one arg() call, which fills %1 and %2 in a single pass. They are
    // put into the JSON unescaped, so neither may contain a quotation mark or a backslash. The
    // insertion happens at the cursor, so the list is valid JSON only if the field was empty.
    field->insertPlainText(QStringLiteral(R"([{"index":0,"type":"heading","level":1,"text":"%1"},)"
                                          R"({"index":1,"type":"paragraph","text":"%2"}])")
                               .arg(title, words));
    journey.click(journey.waitForWidget(QStringLiteral("article-content-apply")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the preview to show the article's text"), [&] {
        return segmentText(journey.visible(QStringLiteral("article-editor-preview"))).contains(words);
    })) << textsIn(journey.visible(QStringLiteral("article-editor-screen"))).left(600).toStdString();
    journey.screenshot(QStringLiteral("step-5-article-editor.png"));
    journey.click(journey.waitForWidget(QStringLiteral("article-editor-send")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server to receive the article"),
        [&] { return !backEnd.requests("POST", QStringLiteral("/api/Articles")).empty(); }));
    // back() is the latest article request, and the wait above has made sure there is one.
    const QByteArray sent = backEnd.requests("POST", QStringLiteral("/api/Articles")).back().body;
    EXPECT_TRUE(QString::fromUtf8(sent).contains(title) && QString::fromUtf8(sent).contains(words))
        << sent.toStdString();
    // Once sent, the form empties for the next article.
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the editor's title field to empty"), [&] {
        const auto *field = qobject_cast<QLineEdit *>(journey.visible(QStringLiteral("article-editor-title")));
        return field && field->text().isEmpty();
    }));
    journey.click(journey.waitForWidget(QStringLiteral("article-editor-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page with no editor over it"), [&] {
        return journey.visible(QStringLiteral("homePage")) && !journey.visible(QStringLiteral("article-editor-screen"));
    }));
}

// Takes a book that already has its tile on the home page, exports it as a PDF, changes a
// paragraph, sends the book, and opens it once more to see that the change was kept. The book
// stays changed afterwards, for later steps too.
void exportAndEditABook(JourneyDriver &journey, BackendStandIn &backEnd, const QString &bookId)
{
    journey.beginStep(QStringLiteral("5. the editor exports a downloaded book as a PDF: the file is made"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("home-book-") + bookId));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("wordViewerScreen")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("a paragraph of the book in the reader"),
        [&] { return !longParagraphSegment(journey).isEmpty(); }));
    // Must be taken before the export starts; a PDF finished before the snapshot would count as an
    // old file and the wait would never find it.
    const QSet<QString> pdfsBefore = filesUnderHome(QStringLiteral("pdf"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-export-pdf")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("document-export-dialog")));
    journey.click(journey.waitForWidget(QStringLiteral("export-confirm")));
    QString pdf;
    // The condition also stores the path, which the log line below prints. The 60 seconds are
    // multiplied by kPaceFactor, so a sanitized build gets 240.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("a new PDF under the reader's folder"),
        [&] { return !(pdf = newFileUnderHome(pdfsBefore, QStringLiteral("pdf"), "%PDF-", "%%EOF")).isEmpty(); }, 60s));
    journey.screenshot(QStringLiteral("step-5-book-export.png"));
    std::printf("[journey] the book's PDF: %s (%lld bytes)\n", qPrintable(pdf), QFileInfo(pdf).size());

    journey.beginStep(QStringLiteral("5. the editor changes a paragraph of the book: it is kept and sent"));
    // Paragraphs are edited in place in scroll mode.
    journey.click(journey.waitForWidget(QStringLiteral("reader-mode-scroll")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("reader-scroll")));
    QString segmentName;
    // Waits for the page dock to go as well, so the name is taken from the scrolling reader and
    // not from the paged one while it is being replaced.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("a paragraph of the book in the scrolling reader"), [&] {
        segmentName = longParagraphSegment(journey);
        return !segmentName.isEmpty() && !journey.visible(QStringLiteral("reader-page-dock"));
    }));
    QWidget *segment = journey.waitForWidget(segmentName);
    ASSERT_TRUE(segment);
    // Kept for the last check of this function, which prints it if the reopened book lacks the
    // change.
    const QString before = segmentText(segment);
    // The leading space separates the addition from the sentence before it. The checks search for
    // the trimmed words, so they do not depend on how that space is kept or drawn.
    const QString added = QStringLiteral(" Редактор түзетті.");
    journey.reveal(segment);
    doubleClick(journey.waitForWidget(segmentName));
    auto *field = journey.waitFor<QPlainTextEdit>(QStringLiteral("book-inline-editor-field"));
    ASSERT_TRUE(field);
    // textCursor() returns a copy: moving it changes nothing in the field until setTextCursor puts
    // it back. Without this the words would go in wherever the editor had placed its cursor.
    QTextCursor end = field->textCursor();
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);
    field->insertPlainText(added);
    journey.click(journey.waitForWidget(QStringLiteral("book-inline-editor-save")));
    // The inline editor must be gone too, so that the text found is the book's own paragraph after
    // saving.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the paragraph to show the change"), [&] {
        return !journey.visible(QStringLiteral("book-inline-editor"))
            && segmentText(journey.visible(segmentName)).contains(added.trimmed());
    })) << segmentText(journey.visible(segmentName)).toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("book-submit-button")));
    const QString uploadPath = QStringLiteral("/api/Books/") + bookId + QStringLiteral("/content");
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server to receive the edited book"),
        [&] { return !backEnd.requests("POST", uploadPath).empty(); }));
    // The submit button stands for unsent changes, so its going is the program's sign that it has
    // taken the server's answer.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the changes to count as sent"),
        [&] { return !journey.visible(QStringLiteral("book-submit-button")); }));
    bool uploaded = false;
    // Held in a named vector because the loop below runs over a member of its last element; a
    // range-for does not keep a temporary alive through such a member.
    const std::vector<StandInRequest> uploads = backEnd.requests("POST", uploadPath);
    // The upload has several parts, and the paragraph must be in the one named segments; the same
    // words in another part would not do.
    for (const StandInRequest::Part &part : uploads.back().parts)
        uploaded = uploaded || (part.name == u"segments" && QString::fromUtf8(part.content).contains(added.trimmed()));
    EXPECT_TRUE(uploaded) << "the edited paragraph in the upload";
    journey.screenshot(QStringLiteral("step-5-book-edited.png"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page again"), [&] {
        return journey.visible(QStringLiteral("homePage")) && !journey.visible(QStringLiteral("wordViewerScreen"));
    }));

    journey.beginStep(QStringLiteral("5. the edited book opens again with the change kept"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("home-book-") + bookId));
    // Searches the shown segments and not just segmentName, so the check does not rest on the
    // paragraph having the same name after reopening.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the changed paragraph in the reader"), [&] {
        for (QWidget *shown : journey.visibleWithPrefix(QStringLiteral("reader-segment-"))) {
            if (segmentText(shown).contains(added.trimmed()))
                return true;
        }
        return false;
    })) << before.toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page again"), [&] {
        return journey.visible(QStringLiteral("homePage")) && !journey.visible(QStringLiteral("wordViewerScreen"));
    }));
}

// Undoes signInAsTheEditor, so that later steps run in the reader's account. The editor button has
// to disappear from the home page, which shows that the rights went with the account.
void signInAsTheReaderAgain(JourneyDriver &journey)
{
    journey.beginStep(QStringLiteral("5. the reader signs in again in place of the editor"));
    signOut(journey);
    if (testing::Test::HasFatalFailure())
        return;
    signIn(journey, StandInCatalogue::kUsername, StandInCatalogue::kPassword);
    if (testing::Test::HasFatalFailure())
        return;
    openHomeTab(journey);
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the article editor's button to go with the editor"),
        [&] { return !journey.visible(QStringLiteral("home-editor-button")); }));
}

} // namespace

namespace journeySteps {

// Runs the steps in their fixed order and stops at the first fatal failure, since a later step
// would start from the wrong page or account. HasFatalFailure covers the whole current test, so a
// fatal failure from before this call stops it after the first step too; failed EXPECTs do not.
void visitLearningAndWriting(JourneyDriver &journey, BackendStandIn &backEnd, StandInCatalogue &catalogue)
{
    // Runs in the account signed in on entry, before the editor takes its place, so the enrolment
    // belongs to the reader.
    visitCourse(journey, backEnd);
    if (testing::Test::HasFatalFailure())
        return;
    // Writing, editing and exports are the site's editor's: the editor signs in, then the reader again.
    signInAsTheEditor(journey);
    if (testing::Test::HasFatalFailure())
        return;
    writeAnArticle(journey, backEnd);
    if (testing::Test::HasFatalFailure())
        return;
    // The book downloaded from its bookshelf card; the restart opens it again.
    exportAndEditABook(journey, backEnd, catalogue.bookIds().at(2));
    if (testing::Test::HasFatalFailure())
        return;
    signInAsTheReaderAgain(journey);
}

} // namespace journeySteps
