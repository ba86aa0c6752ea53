// A reader's journey through the running program: the host window with App inside, against the loopback back-end
// stand-in with its seeded catalogue. Each run of the program is a process of its own (this program started again
// with one phase), so quitting and starting again is a real restart over the same HOME.
#include "app/models/read_aloud/zelmora_tts_reader_state.h"
#include "app/models/segments/inline_span.h"
#include "app/platform/desktop/keychain_secure_store.h"
#include "app/platform/files/asset_bundle.h"
#include "app/storage/token_store.h"
#include "app/widgets/articles/article_floating_bar.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "app/widgets/reader/reader_scroll_list.h"
#include "app/widgets/reader/reader_tts_mini_player.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/journey_wave_steps.h"
#include "tests/host/journey/private_keyring.h"
#include "tests/support/null_sound_server.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/test_paths.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QApplication>
#include <QAudioDevice>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <tuple>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The main test starts this same binary once for each phase, and the child finds the shared home
// folder and the server's port in these variables. A phase works the running program by widget
// name through JourneyDriver: it looks a widget up, clicks it, then polls a condition until it
// holds, since cards and pages are often made again. Phases hand state on through the home folder
// (the program's preferences and books, and a small file of left-at values) and, where one runs,
// the keyring. So their order matters, and a failed phase ends the journey.
const char *const kHomeVariable = "ZELMORA_JOURNEY_HOME";
const char *const kPortVariable = "ZELMORA_JOURNEY_PORT";
// Set when a Secret Service keeps the session's tokens.
const char *const kKeyringVariable = "ZELMORA_JOURNEY_KEYRING";

// Set when the journey's own sound server gives the program a null output.
const char *const kSoundVariable = "ZELMORA_JOURNEY_SOUND";

int freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// What a phase's run ends with: the program's own quit, or a kill in the middle of a write.
enum class PhaseEnd { Quits, KilledMidWrite };
// The killed phase prints this as a line of its own just before it kills itself, and runPhase
// looks for exactly that line. The text must stay free of line breaks for the comparison to match;
// its [journey] prefix also carries it through the report's filter.
const char *const kKilledMidWrite = "[journey] killed in the middle of the write";

// Runs one phase in a process of its own with `environment`; its gtest output is shown when it fails.
void runPhase(const QString &phase, const QProcessEnvironment &environment, std::chrono::milliseconds limit,
    PhaseEnd end = PhaseEnd::Quits)
{
    // Scaled before its first use, so that the wait and the limit named in the failure message
    // agree.
    limit *= JourneyDriver::kPaceFactor;
    QProcess run;
    run.setProcessEnvironment(environment);
    // One merged stream keeps standard output and error in the order they arrived, so a single
    // readAll() below gets the test output and the log lines together.
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The phase name must be spelled as in its TEST(JourneyPhase, ...): the filter selects that
    // one test in the child, and a name matching none would select nothing to run.
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=JourneyPhase.") + phase});
    // When the program cannot be started the second wait is skipped and `finished` is false. The
    // wait takes whole milliseconds as an int, for example 250000 for a 250 s limit at a pace
    // factor of 1.
    const bool finished = run.waitForStarted() && run.waitForFinished(int(limit.count()));
    // `finished` stays false after this kill, so the checks below do not take a run that ran out
    // of time for a crash of the program.
    if (!finished)
        run.kill();
    // After a kill this waits for the process to be gone, so that the rest of its output is there
    // to read; after a normal end it returns at once.
    run.waitForFinished();
    // The steps and the failures, without the program's own log lines, unless it crashed.
    QStringList report;
    // Read only once the process is over: QProcess has buffered the output until then, and the
    // list holds the run from its first line to its last.
    const QStringList lines = QString::fromUtf8(run.readAll()).split(u'\n');
    // Death by a signal counts as CrashExit, the phase's own SIGKILL included. Asking for
    // `finished` as well leaves out the kill sent above after the time limit.
    const bool killed = finished && run.exitStatus() == QProcess::CrashExit;
    // The marker tells the planned kill from a crash on the way to it: a phase that dies before
    // reaching that point has not printed the line.
    const bool killedMidWrite = killed && lines.contains(QString::fromLatin1(kKilledMidWrite));
    // A planned kill is not reported as a crash. For other crashes the last 40 lines go in
    // unfiltered, log lines included: of 100 lines those from index 60 on, of 10 lines all, since
    // the start is held at 0.
    if (killed && !(end == PhaseEnd::KilledMidWrite && killedMidWrite))
        report.append(QStringLiteral("CRASHED; its last lines:\n")
            + lines.mid(std::max<qsizetype>(0, lines.size() - 40)).join(u'\n'));
    // After a crash these filtered lines follow the raw tail, so the report still holds the steps
    // that led up to it.
    for (const QString &line : lines) {
        // Kept are lines that do not start with a bracket, the journey's own steps, and gtest
        // lines with two spaces after the bracket, such as "[  FAILED  ]". Other bracketed lines
        // are dropped, among them "[ RUN      ]" and the program's log lines of that form.
        if (!line.startsWith(u'[') || line.startsWith(QLatin1String("[journey]"))
            || line.startsWith(QLatin1String("[  ")))
            report.append(line);
    }
    // An ordinary phase passes when it ended in time, by itself and with code 0, which gtest gives
    // only without failures. The killed phase passes only with both the kill and the marker, so a
    // clean exit fails it. This is an EXPECT in a helper, so the caller must ask HasFailure()
    // before going on. Only the last 12000 characters of the report are shown.
    EXPECT_TRUE(end == PhaseEnd::KilledMidWrite
            ? killedMidWrite
            : finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
        << "the " << phase.toStdString() << " run "
        << (finished ? "failed" : "did not finish within " + std::to_string(limit.count() / 1000) + " s") << ":\n"
        << report.join(u'\n').right(12000).toStdString();
}

// A phase runs only when the journey starts it.
bool inJourney()
{
    // Both variables are needed, since a phase needs both the home folder and the port. In a plain
    // run of all tests neither is set and the phases skip themselves.
    return qEnvironmentVariableIsSet(kHomeVariable) && qEnvironmentVariableIsSet(kPortVariable);
}

// Empty outside the journey, which would turn the paths built on it into paths from the root; the
// phases therefore check inJourney() before they use it.
QString journeyHome()
{
    return qEnvironmentVariable(kHomeVariable);
}

// Gives 0 when the variable is missing or not a number; the main test has already made sure that
// the port it passes on is above 0.
int journeyPort()
{
    return qEnvironmentVariableIntValue(kPortVariable);
}

// The book's content answer, held after its first half until the gate opens, so its progress can be seen.
void holdBack(BackendStandIn &backEnd, const StandInCatalogue &catalogue, const QString &bookId,
    std::shared_ptr<StandInGate> gate)
{
    // Callers use this after catalogue.serve() and before the click that asks for the book, so
    // that the held answer is the one the download meets.
    const QString path = StandInCatalogue::segmentsPath(bookId);
    // Starting from a copy of the catalogue's answer keeps whatever else it carries; only the way
    // the body is delivered changes. A path without an answer gives a default one.
    StandInAnswer answer = catalogue.answerFor(path).value_or(StandInAnswer {});
    // Takes the body out and leaves it empty in one step, so the content is in the answer once, as
    // pieces.
    const QByteArray body = std::exchange(answer.body, {});
    // The second half takes all that is left, so an odd size loses nothing: 1001 bytes become 500
    // and 501.
    answer.pieces = {body.left(body.size() / 2), body.mid(body.size() / 2)};
    // A client can only work out a percentage when it knows the whole length, and the tests wait
    // for a progress value strictly between empty and full while half is held.
    answer.announceLength = true;
    // The gate is shared: the answer gets this reference, while the test keeps its own to ask
    // whether the hold was reached and to open it.
    answer.gate = std::move(gate);
    // Pieces count from 0, so piece 1 is the second half: the first goes out and the rest waits at
    // the gate.
    answer.holdAtPiece = 1;
    backEnd.route("GET", path, std::move(answer));
}

// The shown child of that name in the shown widget of that name, looked up afresh: a list may rebuild its cards.
QWidget *shownChild(JourneyDriver &journey, const QString &parentName, const QString &name)
{
    // A null result, from a missing parent or a child not shown, lets callers use this inside a
    // wait and simply be asked again.
    QWidget *parent = journey.visible(parentName);
    if (!parent)
        return nullptr;
    // Several widgets may carry the name, so the hidden ones are passed over instead of taking
    // whichever comes first.
    for (QWidget *child : parent->findChildren<QWidget *>(name)) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

// Text for failure messages only: the object names of the shown widgets, then the shown labels'
// texts in quotes. It accepts null, because a message is often built after the widget in question
// has gone.
QString shownNames(QWidget *parent)
{
    if (!parent)
        return QStringLiteral("nothing");
    QStringList names;
    for (QWidget *child : parent->findChildren<QWidget *>()) {
        if (child->isVisible() && !child->objectName().isEmpty())
            names.append(child->objectName());
    }
    for (QLabel *label : parent->findChildren<QLabel *>()) {
        if (label->isVisible() && !label->text().isEmpty())
            names.append(u'"' + label->text() + u'"');
    }
    return names.join(u' ');
}

// Unlike shownChild() this searches a widget already in hand and does not ask whether the child is
// visible. A null parent gives null, so a failed look-up can be passed straight in.
QWidget *childNamed(QWidget *parent, const QString &name)
{
    return parent ? parent->findChild<QWidget *>(name) : nullptr;
}

// Looked for in the first book of the catalogue after its download, so they must stand in the part
// of that book the reader has loaded on opening.
const QString kFirstChapterWords = QStringLiteral("Адам баласы");

// The text the reader shows: its styled paragraphs (the reading area) or its plain text label, whichever it has.
QString readerText(JourneyDriver &journey)
{
    // Without the reader on screen the text is empty, so a wait for some words goes on until the
    // reader opens.
    QWidget *reader = journey.visible(QStringLiteral("wordViewerScreen"));
    if (!reader)
        return {};
    // Paragraphs come first and labels after them, each on a line of its own, so words are found
    // within one paragraph but not across two. Hidden widgets count too; this is the text the
    // reader has loaded, not only what is in view.
    QStringList parts;
    // Named, not cast: the paragraph widget has no meta-object of its own.
    for (QWidget *paragraph : reader->findChildren<QWidget *>(QStringLiteral("segment-paragraph")))
        parts.append(spanText({static_cast<RichParagraph *>(paragraph)->span()}));
    for (const QLabel *label : reader->findChildren<QLabel *>()) {
        // The title is left out so that a book's name in the header cannot pass for its text.
        if (label->objectName() != QLatin1String("reader-title"))
            parts.append(label->text());
    }
    return parts.join(u'\n');
}

// The text of the segment at that position when the scroll list shows it in its viewport; empty otherwise.
QString segmentInView(JourneyDriver &journey, int position)
{
    auto *list = qobject_cast<ReaderScrollList *>(journey.visible(QStringLiteral("reader-scroll")));
    // Being built is not enough: the list must count the position among those in its viewport. In
    // page mode, without a shown scroll list, the result is empty as well.
    if (!list || !list->visiblePositions().contains(position))
        return {};
    // The item is looked up at each call, so a segment that is not built yet gives an empty text
    // and the caller's wait goes on.
    QWidget *item = list->builtItem(position);
    if (!item)
        return {};
    QStringList parts;
    for (QWidget *paragraph : item->findChildren<QWidget *>(QStringLiteral("segment-paragraph")))
        parts.append(spanText({static_cast<RichParagraph *>(paragraph)->span()}));
    for (const QLabel *label : item->findChildren<QLabel *>())
        parts.append(label->text());
    return parts.join(u'\n');
}

// For failure messages: the positions in the viewport, counted from 0 like those segmentInView()
// takes.
QString inViewPositions(JourneyDriver &journey)
{
    auto *list = qobject_cast<ReaderScrollList *>(journey.visible(QStringLiteral("reader-scroll")));
    if (!list)
        return QStringLiteral("no scroll list");
    QStringList positions;
    for (int position : list->visiblePositions())
        positions.append(QString::number(position));
    return positions.join(u' ');
}

// Declared ahead because segmentsOnPage() needs it before its definition further down.
std::optional<std::pair<int, int>> shownPage(JourneyDriver &journey);

// The segments the page the dock names holds, in book order.
QList<int> segmentsOnPage(JourneyDriver &journey)
{
    QList<int> positions;
    // Page widgets are named by the same number the dock shows, counted from 1: with the dock at 3
    // / 12 the search is within "book-page-3". Without a dock, as in scroll mode, the list is
    // empty.
    const std::optional<std::pair<int, int>> shown = shownPage(journey);
    QWidget *book = shown ? journey.visible(QStringLiteral("book-page-%1").arg(shown->first)) : nullptr;
    if (!book)
        return positions;
    // Anchored at both ends, so only names made of the prefix and a number match:
    // "reader-segment-12" gives 12, while a name with anything after the digits is ignored.
    const QRegularExpression name(QStringLiteral("^reader-segment-(\\d+)$"));
    for (QWidget *segment : book->findChildren<QWidget *>(name)) {
        if (segment->isVisible())
            positions.append(name.match(segment->objectName()).captured(1).toInt());
    }
    // A segment can have more than one matching widget on the page. Sorting must come first, since
    // std::unique only drops neighbours: 4 3 4 becomes 3 4 4 and then 3 4. Callers count on
    // first() being the lowest position.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// For failure messages; an empty list reads "none", so the message does not end in a blank.
QString describe(const QList<int> &positions)
{
    QStringList shown;
    for (int position : positions)
        shown.append(QString::number(position));
    return shown.isEmpty() ? QStringLiteral("none") : shown.join(u' ');
}

// The first article card a home row shows, by its article's identifier; empty when none is shown.
QString homeArticle(JourneyDriver &journey)
{
    // The rows and their cards share the prefix "home-text-", so the row widgets have to be told
    // apart by their longer one. What follows the prefix on a card is the article's identifier,
    // used later to find its page and its list entries.
    for (QWidget *card : journey.visibleWithPrefix(QStringLiteral("home-text-"))) {
        if (!card->objectName().startsWith(QLatin1String("home-text-section-")))
            return card->objectName().mid(int(qstrlen("home-text-")));
    }
    return {};
}

// What the first run leaves for the second to check, kept beside the reader's HOME.
QString leftAtFile()
{
    // In the home folder, which outlives the single processes, and under a name of its own, so it
    // does not meet the files the program writes.
    return journeyHome() + QStringLiteral("/journey-left-at.json");
}

void writeLeftAt(const QString &key, int value)
{
    // The file is read, changed and written whole, so each call keeps the values stored earlier. A
    // missing file or one that does not parse counts as empty, and the first call creates it.
    QFile file(leftAtFile());
    QJsonObject left
        = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    // The same QFile is opened again for writing, which Qt allows only once it is closed.
    file.close();
    left.insert(key, value);
    // Truncating matters when the new text is shorter than the old one, whose end would otherwise
    // stay behind and spoil the JSON. A failure is recorded without ending the phase, as this is a
    // helper.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QJsonDocument(left).toJson()) < 0)
        ADD_FAILURE() << "cannot write " << leftAtFile().toStdString();
}

// None for a missing file, a missing key and a value that is not a number alike. The restart
// asserts on the values it needs, but takes a missing "spokenSegment" to mean that no voice was
// played.
std::optional<int> readLeftAt(const QString &key)
{
    QFile file(leftAtFile());
    const QJsonValue value
        = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object().value(key) : QJsonValue();
    return value.isDouble() ? std::optional<int>(value.toInt()) : std::nullopt;
}

// Every text the widget shows: its styled paragraphs and labels.
QString allText(QWidget *widget)
{
    // Null gives an empty text, so this can build a failure message after the widget has gone.
    // Hidden paragraphs and labels are included.
    if (!widget)
        return {};
    QStringList parts;
    for (QWidget *paragraph : widget->findChildren<QWidget *>(QStringLiteral("segment-paragraph")))
        parts.append(spanText({static_cast<RichParagraph *>(paragraph)->span()}));
    for (const QLabel *label : widget->findChildren<QLabel *>())
        parts.append(label->text());
    return parts.join(u'\n');
}

// The size of the reader's body text: the smallest of the sizes its shown paragraphs set; 0 when none shows.
double readerBodySize(JourneyDriver &journey)
{
    // Headings are set larger than the body, so the smallest size is the body's: from 28, 18 and
    // 22 the result is 18.
    QWidget *reader = journey.visible(QStringLiteral("wordViewerScreen"));
    double smallest = 0;
    if (!reader)
        return smallest;
    for (QWidget *paragraph : reader->findChildren<QWidget *>(QStringLiteral("segment-paragraph"))) {
        // Paragraphs not on screen are passed over, so the size comes from the page in front of
        // the reader.
        if (!paragraph->isVisible())
            continue;
        for (const StyledRun &run : flattenSpans({static_cast<RichParagraph *>(paragraph)->span()})) {
            // 0 stands for "none found yet", so the first size is taken whatever it is. Runs that
            // set no size of their own say nothing about the body and are skipped.
            if (run.style.fontSize && (smallest == 0 || *run.style.fontSize < smallest))
                smallest = *run.style.fontSize;
        }
    }
    return smallest;
}

// One character of the Arabic block, U+0600 to U+06FF, is enough, so mixed text passes and empty
// text does not. The checks use this where the exact Zaze wording does not matter.
bool hasArabicLetters(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

// Zaze, right to left: the page's direction, the first root tab right of the last, and the home shelves' texts in
// Arabic letters. Empty when all hold, else what does not.
QString zazeLayoutMismatch(JourneyDriver &journey)
{
    // Returning the reason instead of a bool lets a wait keep the last one for its message. The
    // checks go from the page as a whole down to its texts, so the first thing wrong is the one
    // reported.
    QWidget *page = journey.visible(QStringLiteral("homePage"));
    if (!page || page->layoutDirection() != Qt::RightToLeft)
        return QStringLiteral("the home page is not right to left");
    QWidget *first = journey.visible(QStringLiteral("home-root-tab-home"));
    QWidget *last = journey.visible(QStringLiteral("home-root-tab-profile"));
    if (!first || !last)
        return QStringLiteral("the root tabs are not shown");
    // Compared in global coordinates, so the result does not depend on which parents the two tabs
    // sit in. Equal positions count as a mismatch too.
    if (first->mapToGlobal(QPoint()).x() <= last->mapToGlobal(QPoint()).x())
        return QStringLiteral("the first root tab is left of the last");
    QStringList texts;
    // When no server book is shown the list stays empty, and the letters check at the end then
    // reports it, so empty shelves cannot pass.
    for (QWidget *card : journey.visibleWithPrefix(QStringLiteral("home-book-stand-in-"))) {
        for (const QLabel *label : card->findChildren<QLabel *>())
            texts.append(label->text());
    }
    // A shelf holds fewer books than columns: right to left, they start at its right edge.
    for (QWidget *card : journey.visibleWithPrefix(QStringLiteral("home-book-stand-in-"))) {
        QWidget *shelf = card->parentWidget();
        // Holds the right edge of the rightmost shown book in the shelf, in the shelf's own
        // coordinates.
        int right = 0;
        // Direct children only, because geometry() is relative to the parent: a nested widget's
        // edge could not be compared with the shelf's width.
        for (QWidget *sibling : shelf->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (sibling->isVisible() && sibling->objectName().startsWith(QLatin1String("home-book-")))
                right = std::max(right, sibling->geometry().right());
        }
        // QRect::right() is one less than x plus width, so a card flush with the edge of a shelf
        // 800 wide ends at 799. The limit of 798 leaves one pixel for rounding; a book ending
        // further left shows that the row did not start at the right.
        if (right < shelf->width() - 2)
            return QStringLiteral("a home shelf's books start at its left edge");
    }
    if (!hasArabicLetters(texts.join(u' ')))
        return QStringLiteral("the home shelves' texts are not in Zaze: ") + texts.join(u'|');
    return {};
}

// The page dock's "Бет N / M", read from its source text (the shown one may be in Zaze); none without the dock.
std::optional<std::pair<int, int>> shownPage(JourneyDriver &journey)
{
    const auto *label = qobject_cast<ZazeText *>(journey.visible(QStringLiteral("reader-page-label")));
    if (!label)
        return std::nullopt;
    // The first number is the page shown and the second the page count, so "Бет 2 / 14" gives 2
    // and 14. A label without that pair gives none, which callers treat like a missing dock.
    const QRegularExpressionMatch page
        = QRegularExpression(QStringLiteral("(\\d+) / (\\d+)")).match(label->sourceText());
    if (!page.hasMatch())
        return std::nullopt;
    return std::pair {page.captured(1).toInt(), page.captured(2).toInt()};
}

// False while no dock is shown, so a wait on it goes on through the moments when the reader is
// being built.
bool onPage(JourneyDriver &journey, int page)
{
    const std::optional<std::pair<int, int>> shown = shownPage(journey);
    return shown && shown->first == page;
}

// For failure messages, where a missing dock has to be told from a wrong page.
QString shownPageText(JourneyDriver &journey)
{
    const std::optional<std::pair<int, int>> shown = shownPage(journey);
    return shown ? QStringLiteral("page %1 of %2").arg(shown->first).arg(shown->second) : QStringLiteral("no dock");
}

// The number after "Нәтиже: " in the search panel; none while it asks for a word.
std::optional<int> searchResultCount(JourneyDriver &journey)
{
    // A missing panel and a status without a number both give none, so a wait for results passes
    // only once a count stands there: "Нәтиже: 12" gives 12.
    const auto *status = qobject_cast<QLabel *>(journey.visible(QStringLiteral("reader-search-status")));
    if (!status)
        return std::nullopt;
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("(\\d+)")).match(status->text());
    return count.hasMatch() ? std::optional<int>(count.captured(1).toInt()) : std::nullopt;
}

// Reads the file on disk and not the program's memory, so the restart calls it before launching,
// while the file still holds what the earlier runs left. A missing file gives an empty object, and
// the checks on its keys then fail one by one.
QJsonObject savedPreferences()
{
    QFile file(journeyHome() + QStringLiteral("/.config/Zelmora/preferences.json"));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// Where the program keeps a downloaded book's content under the reader's HOME.
QString bookFile(const QString &bookId)
{
    // Searches the whole home folder, so the test need not know the exact path. Hidden entries are
    // included because folders such as .config would otherwise be passed over.
    QDirIterator files(journeyHome(), {QStringLiteral("book_segments.json")}, QDir::Files | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // The identifier must be a whole folder name: "/book-1/" does not match a path with
        // "/book-12/". Files on a ".download-" path belong to a download still under way and do
        // not count as the book.
        if (file.contains(u'/' + bookId + u'/') && !file.contains(QLatin1String("/.download-")))
            return file;
    }
    return {};
}

// The book that a kill cuts off half downloaded: the one book of the server the journey has not downloaded before.
QString cutOffBook(const StandInCatalogue &catalogue)
{
    // The other three are used up by the server phase: the third from the bookshelf, the first
    // from a home shelf and the fourth from the home search. This one has to stay untouched there,
    // or its card would offer no download to cut off.
    return catalogue.bookIds().at(1);
}

// True while a download of the book has its working file, the content under a temporary name (the file may still
// hold its first bytes in the program's buffer).
bool halfWritten(const QString &bookId)
{
    QDirIterator files(journeyHome(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // The mark that bookFile() leaves out, so no file counts both as a finished book and as
        // one half written.
        if (file.contains(u'/' + bookId + u'/') && file.contains(QLatin1String("/.download-")))
            return true;
    }
    return false;
}

// The books the program ships, as its bookshelf seed lists them.
QStringList shippedBookIds()
{
    // A missing or unreadable snapshot gives an empty list. Callers must check for that, because
    // std::all_of holds for an empty range.
    QStringList ids;
    const QJsonDocument shelf
        = QJsonDocument::fromJson(AssetBundle::root().load(QStringLiteral("assets/offline/bookshelf_snapshot.json")));
    for (const QJsonValue &book : shelf.object().value(QStringLiteral("books")).toArray())
        ids.append(book[QStringLiteral("id")].toString());
    return ids;
}

// The first words of a placed book's first chapter (the paragraph after its first chapter heading), which the
// reader shows on opening.
QString firstParagraphStart(const QString &bookId)
{
    QFile file(bookFile(bookId));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no content for ") + bookId + u')';
    // Set at the first heading of level 2, so paragraphs before it are skipped and the first one
    // after it is taken.
    bool inChapter = false;
    for (const QJsonValue &segment : QJsonDocument::fromJson(file.readAll()).array()) {
        const QString type = segment[QStringLiteral("type")].toString();
        if (type == QLatin1String("heading") && segment[QStringLiteral("level")].toInt() == 2)
            inChapter = true;
        else if (inChapter && type == QLatin1String("paragraph"))
            return segment[QStringLiteral("text")].toString().left(24);
    }
    // Again a text the reader will not show, so a book without such a paragraph fails the caller's
    // check instead of passing it.
    return QStringLiteral("(no paragraph in ") + bookId + u')';
}

// What the read-aloud dock shows: its mini player's state (named, not cast: it has no meta-object of its own).
ZelmoraTtsReaderState dockState(JourneyDriver &journey)
{
    // Without the player on screen a default state comes back, so this can be asked at any time.
    // The caller gets a copy, which shows the state at that moment and has to be fetched again
    // inside a wait.
    QWidget *player = journey.visible(QStringLiteral("tts-mini-player"));
    return player ? static_cast<ReaderTtsMiniPlayer *>(player)->readerState() : ZelmoraTtsReaderState {};
}

// For failure messages: -1 stands for a value not set. The two free texts go in with one arg()
// call, so a percent sign in the first cannot be taken for the place of the second.
QString describe(const ZelmoraTtsReaderState &state)
{
    return QStringLiteral("phase %1, segment %2, word %3, chunk %4, status \"%5\", error \"%6\"")
        .arg(int(state.phase))
        .arg(state.activeSegmentPosition.value_or(-1))
        .arg(state.activeHighlightIndex.value_or(-1))
        .arg(state.activeChunkIndex)
        .arg(state.statusMessage.value_or(QString()), state.errorMessage.value_or(QString()));
}

// The word the reader shows highlighted as spoken (tinted and underlined), where it stands: its segment, its offset
// in the paragraph, and its text. None while no word is highlighted.
struct SpokenWord {
    // Stays -1 when the paragraph lies in no widget named after a segment.
    int segment = -1;
    // Counted in UTF-16 units from the start of the paragraph, as QString counts.
    int offset = -1;
    QString text;

    // Compares by segment first and by offset within the same segment: (3, 10) comes after (3, 4),
    // and (4, 0) after (3, 90). The same place is not after itself, so a highlight standing still
    // never counts as progress.
    bool isAfter(const SpokenWord &other) const
    {
        return std::tie(segment, offset) > std::tie(other.segment, other.offset);
    }
};

std::optional<SpokenWord> spokenWord(JourneyDriver &journey)
{
    QWidget *reader = journey.visible(QStringLiteral("wordViewerScreen"));
    if (!reader)
        return std::nullopt;
    for (QWidget *paragraph : reader->findChildren<QWidget *>(QStringLiteral("segment-paragraph"))) {
        if (!paragraph->isVisible())
            continue;
        // Starts anew with each paragraph, since the place of a word is kept as a segment and an
        // offset within the paragraph.
        int offset = 0;
        for (const StyledRun &run : flattenSpans({static_cast<RichParagraph *>(paragraph)->span()})) {
            // All three marks are asked for together, because a paragraph underlined by the reader
            // is underlined as well. The restart reads aloud in a book that holds one, and must
            // not take it for the spoken word.
            if (run.style.hasDecoration(TextStyle::Decoration::Underline) && run.style.backgroundColor
                && run.style.decorationColor) {
                // The segment is not known from the paragraph itself; the walk up its parents
                // fills it in, and stops at the reader.
                SpokenWord word {-1, offset, run.text};
                for (QWidget *up = paragraph; up && up != reader; up = up->parentWidget()) {
                    if (up->objectName().startsWith(QLatin1String("reader-segment-"))) {
                        // The third part between dashes, counted from 0: "reader-segment-12"
                        // splits into reader, segment and 12.
                        word.segment = up->objectName().section(u'-', 2).toInt();
                        break;
                    }
                }
                return word;
            }
            // Runs follow each other without gaps, so the sum of the earlier lengths is where the
            // next one starts: after runs of 5 and 1 characters the third is at 6.
            offset += int(run.text.size());
        }
    }
    return std::nullopt;
}

QString describe(const std::optional<SpokenWord> &word)
{
    return word ? QStringLiteral("\"%1\" at %2 in segment %3").arg(word->text).arg(word->offset).arg(word->segment)
                : QStringLiteral("no highlighted word");
}

// The view of the segment at that position on the page the dock names; none when that page does not hold it.
QWidget *segmentOnPage(JourneyDriver &journey, int position)
{
    // The search stays inside the page the dock names, so a copy of the segment on another page is
    // not taken for it. Paging on can therefore change the answer for the same position.
    const std::optional<std::pair<int, int>> shown = shownPage(journey);
    QWidget *book = shown ? journey.visible(QStringLiteral("book-page-%1").arg(shown->first)) : nullptr;
    if (!book)
        return nullptr;
    for (QWidget *segment : book->findChildren<QWidget *>(QStringLiteral("reader-segment-%1").arg(position))) {
        if (segment->isVisible())
            return segment;
    }
    return nullptr;
}

// The styled runs of the segment's shown paragraphs on the page; empty when it shows none.
QList<StyledRun> segmentRuns(JourneyDriver &journey, int position)
{
    QList<StyledRun> runs;
    QWidget *segment = segmentOnPage(journey, position);
    if (!segment)
        return runs;
    // A segment that runs over a page break gives only the part on this page, as the search starts
    // from its view there.
    for (QWidget *paragraph : segment->findChildren<QWidget *>(QStringLiteral("segment-paragraph"))) {
        if (paragraph->isVisible())
            runs.append(flattenSpans({static_cast<RichParagraph *>(paragraph)->span()}));
    }
    return runs;
}

// True when the segment shows text on the page and a line runs under every word of it.
bool drawnUnderlined(JourneyDriver &journey, int position)
{
    // Stays false when the segment is not on the page or shows only blanks. Without it the loop
    // would find nothing to object to and report a line under text that is not there.
    bool words = false;
    for (const StyledRun &run : segmentRuns(journey, position)) {
        // Blank runs are passed over, so a space without a line between two underlined words does
        // not matter.
        if (run.text.trimmed().isEmpty())
            continue;
        if (!run.style.hasDecoration(TextStyle::Decoration::Underline))
            return false;
        words = true;
    }
    return words;
}

// Turns pages on with the dock's next arrow until the page shown holds the segment: a larger text may have moved it
// a page or two on. False when it does not come within three turns.
bool turnToSegment(JourneyDriver &journey, int position)
{
    // The segment is looked for before each turn, so none is made when the page already holds it,
    // and the last line looks once more after the third turn. Only forward turns are made, as a
    // larger text pushes a segment to later pages.
    for (int turn = 0; turn < 3 && !segmentOnPage(journey, position); ++turn) {
        const std::optional<std::pair<int, int>> from = shownPage(journey);
        // On the last page, or without a dock, there is nothing to turn to.
        if (!from || from->first >= from->second)
            return false;
        journey.click(journey.waitForWidget(QStringLiteral("reader-page-next")));
        // Waits for the page's segments as well as its number; looking for the segment on a page
        // still empty would cause one turn too many.
        if (!journey.waitUntil(QStringLiteral("the dock to show page %1 with its segments").arg(from->first + 1),
                [&] { return onPage(journey, from->first + 1) && !segmentsOnPage(journey).isEmpty(); }))
            return false;
    }
    return segmentOnPage(journey, position) != nullptr;
}

// A right click in the middle of the widget, as a mouse opens a context menu (a long press on a touch screen).
void openContextMenu(QWidget *widget)
{
    if (!widget)
        return;
    // The event goes to the innermost child at that point, as a real click would, in that child's
    // own coordinates; Qt passes it on to the parents when the child does not accept it. The
    // global position is for placing the menu.
    const QPoint at = widget->rect().center();
    QWidget *target = widget->childAt(at) ? widget->childAt(at) : widget;
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(widget, at), widget->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
}

// The sheet's card whose labels hold the text, looked up afresh.
QWidget *sheetCardWith(JourneyDriver &journey, const QString &sheetName, const QString &text)
{
    // Null while the sheet or the card is not shown, so it serves as a condition in a wait. The
    // text may stand in several places of the sheet; the first visible card holding it is taken.
    QWidget *sheet = journey.visible(sheetName);
    if (!sheet)
        return nullptr;
    for (QWidget *card : sheet->findChildren<QWidget *>(QStringLiteral("sheet-card"))) {
        if (card->isVisible() && allText(card).contains(text))
            return card;
    }
    return nullptr;
}

} // namespace

// Builds the surroundings the phases share and then runs the four in order, each starting from the
// files the one before left behind. The temporary folders, the sound server, the bus and the
// keyring are locals here, so they outlast every child process and go away at the end of the test,
// also after an early return.
TEST(Journey, AReaderGoesFromAFirstStartOfflineToARestartWithoutTheServer)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // One port for the whole journey: the program is told the same address each time, whether a
    // server listens there or not.
    const int port = freeLoopbackPort();
    ASSERT_GT(port, 0);
    // The phases inherit the environment of the test run, with the entries below added or
    // replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHomeVariable), home.path());
    environment.insert(QString::fromLatin1(kPortVariable), QString::number(port));
    // Qt's offscreen platform draws the window into memory, so the journey needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The desktop a reader has, where scripts/setup installed it: read-aloud plays into a null sound output, and the
    // session's tokens go to a Secret Service on a session bus of the journey's own.
    QTemporaryDir desktopDir;
    // Kept apart from the reader's home folder, which bookFile() and halfWritten() search from top
    // to bottom.
    ASSERT_TRUE(desktopDir.isValid());
    const NullSoundServer sound(desktopDir.filePath(QStringLiteral("sound")));
    // Not having the sound server installed is accepted, and the read-aloud step then takes its
    // shorter way. Installed but without an address is a failure, so a broken set-up does not
    // quietly skip the playback checks.
    ASSERT_TRUE(!sound.installed() || !sound.address().isEmpty())
        << "the journey's sound server did not start: " << sound.failure().toStdString();
    if (!sound.address().isEmpty()) {
        environment.insert(QStringLiteral("PULSE_SERVER"), sound.address());
        // Tells the server phase which way to go in the read-aloud step; it does not look for a
        // sound server itself.
        environment.insert(QString::fromLatin1(kSoundVariable), QStringLiteral("1"));
    }
    // Declared before the keyring, which uses its address: locals are destroyed in reverse order,
    // so the keyring goes before the bus does.
    PrivateSessionBus bus;
    const PrivateKeyring keyring(desktopDir.filePath(QStringLiteral("keyring")), bus.address());
    // The same rule as for the sound server: missing is accepted, installed but not running is
    // not.
    ASSERT_TRUE(!keyring.installed() || keyring.isRunning())
        << "the journey's keyring did not start: " << keyring.failure().toStdString();
    if (keyring.isRunning()) {
        // The address and the flag are set together, so a phase checks tokens in the keyring only
        // when it was pointed at the journey's own bus.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QString::fromLatin1(kKeyringVariable), QStringLiteral("1"));
    }
    // The four runs together stay under seven minutes. The first start runs with the desktop's animations on, so
    // that a page turn shows its curl; the later ones ask for reduced motion, as the test machine's desktop may.
    QProcessEnvironment withMotion = environment;
    // Set on a copy, so only the first phase runs with motion on.
    withMotion.insert(QStringLiteral("ZELMORA_REDUCE_MOTION"), QStringLiteral("0"));
    runPhase(QStringLiteral("OfflineFirstStart"), withMotion, 60s);
    // HasFailure() and not HasFatalFailure(), because runPhase reports with EXPECT. Going on would
    // only pile up failures, since each phase needs what the one before saved.
    if (testing::Test::HasFailure())
        return;
    environment.insert(QStringLiteral("ZELMORA_REDUCE_MOTION"), QStringLiteral("1"));
    runPhase(QStringLiteral("WithTheServer"), environment, 250s);
    if (testing::Test::HasFailure())
        return;
    // Here the kill is the expected end: a phase that quits normally, even without a failed check,
    // counts as failed.
    runPhase(QStringLiteral("KilledMidDownload"), environment, 30s, PhaseEnd::KilledMidWrite);
    if (testing::Test::HasFailure())
        return;
    // Last, since it checks what all the earlier phases left, the half-finished download included.
    runPhase(QStringLiteral("Restart"), environment, 80s);
}

TEST(JourneyPhase, OfflineFirstStart)
{
    if (!inJourney())
        GTEST_SKIP() << "a phase of the journey; Journey.* runs it";
    JourneyDriver journey(journeyHome(), journeyPort());

    journey.beginStep(QStringLiteral("1. first start, no server: the home page shows the offline bundle"));
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 30s));
    // The page can be up before its shelves are filled, so the books get a wait of their own.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the offline bundle's books on the home page"),
        [&] { return journey.visibleWithPrefix(QStringLiteral("home-book-zelmora-")).size() >= 3; }, 10s));
    EXPECT_TRUE(journey.visibleWithPrefix(QStringLiteral("home-book-stand-in-")).isEmpty());
    journey.screenshot(QStringLiteral("step-1-offline-home.png"));

    journey.beginStep(QStringLiteral("1. first start, no server: the day's pick opens its book in the reader"));
    const QStringList shipped = shippedBookIds();
    // The text checks below read each book's file through firstParagraphStart(), so they need the
    // files in place. The test for an empty list comes first, because std::all_of is true for one.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the shipped books placed in the books folder"), [&] {
        return !shipped.isEmpty() && std::all_of(shipped.cbegin(), shipped.cend(), [](const QString &id) {
            return QFileInfo(bookFile(id)).size() > 0;
        });
    }));
    journey.click(journey.waitForWidget(QStringLiteral("home-daily-read")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("wordViewerScreen")))
        << "the day's pick opened " << journey.visibleNames(QStringLiteral("book")).join(u' ').toStdString();
    // Which book the day's pick is does not matter, so the opening words of any shipped book are
    // accepted.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("a shipped book's text in the reader"), [&] {
        return std::any_of(shipped.cbegin(), shipped.cend(),
            [&](const QString &id) { return readerText(journey).contains(firstParagraphStart(id)); });
    })) << readerText(journey).left(300).toStdString();
    journey.screenshot(QStringLiteral("step-1-offline-day-pick.png"));

    journey.beginStep(QStringLiteral("1. first start, no server: a drag turns the page with a curl"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-mode-pages")));
    // Starts from page 1 with at least one page after it, so that the drag has somewhere to turn
    // and page 2 is the expected result.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the first of two or more pages"), [&] {
        const std::optional<std::pair<int, int>> pages = shownPage(journey);
        return pages && pages->first == 1 && pages->second >= 2;
    })) << shownPageText(journey).toStdString();
    // The mouse events go to this layer, while its parent is the view that is photographed and,
    // further down, asked whether a turn is still running.
    QWidget *turnLayer = journey.waitForWidget(QStringLiteral("bookPageTurnLayer"));
    ASSERT_TRUE(turnLayer);
    QWidget *turnView = turnLayer->parentWidget();
    // The picture before the drag, against which both the halfway frame and the page after the
    // turn are compared.
    const QImage firstPage = turnView->grab().toImage();
    // A mouse drag from the right edge of the page to its left, as a hand turns paper; the frame halfway shows
    // the curl.
    const QList<QPointF> drag = [&] {
        // Eleven points, from 0.9 of the layer's width over 0.5 at step 5 to 0.1 at step 10, all
        // at 0.6 of its height.
        QList<QPointF> points;
        for (int step = 0; step <= 10; ++step)
            points.append(QPointF(turnLayer->width() * (0.9 - 0.08 * step), turnLayer->height() * 0.6));
        return points;
    }();
    // The events are sent in quick succession but carry times 30 ms apart, so by their stamps the
    // drag lasts 330 ms from press to release. Code that works out a speed from them sees a steady
    // hand and not a jump.
    ulong stamp = ulong(QDateTime::currentMSecsSinceEpoch());
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, turnLayer->mapToGlobal(at), button, buttons, Qt::NoModifier);
        event.setTimestamp(stamp += 30);
        QApplication::sendEvent(turnLayer, &event);
    };
    // The press takes the first point, which is why the moves begin with the second.
    send(QEvent::MouseButtonPress, drag.first(), Qt::LeftButton, Qt::LeftButton);
    QImage halfway;
    for (int step = 1; step < drag.size(); ++step) {
        // As Qt reports a drag: no button changes with a move, but the left one is still held.
        send(QEvent::MouseMove, drag[step], Qt::NoButton, Qt::LeftButton);
        // 11 / 2 is 5, the point in the middle of the layer. Only there does the loop wait for the
        // picture to change; the condition also keeps the frame it compared, for the checks after
        // the turn.
        if (step == drag.size() / 2) {
            ASSERT_TRUE(journey.waitUntil(QStringLiteral("the curl to follow the drag halfway"), [&] {
                halfway = turnView->grab().toImage();
                return halfway != firstPage;
            }));
        } else {
            // Lets the view handle each move before the next one is sent.
            QCoreApplication::processEvents();
        }
    }
    // By the time of the release the left button is no longer among those held.
    send(QEvent::MouseButtonRelease, drag.last(), Qt::LeftButton, Qt::NoButton);
    // Waits for the number and for the end of the turn, so the picture taken next is the page at
    // rest and not a frame of the animation.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the turn to end on page 2"), [&] {
        return onPage(journey, 2) && !static_cast<BookPageTurnView *>(turnView)->engine().isBusyTurning();
    })) << shownPageText(journey).toStdString();
    const QImage secondPage = turnView->grab().toImage();
    EXPECT_NE(secondPage, firstPage) << "the page turned";
    // The halfway frame already differs from the first page; differing from the second as well
    // shows that it was something in between and not a jump to the next page.
    EXPECT_NE(halfway, secondPage) << "the frame halfway is a curl, not the next page";
    // For a person to look at; nothing depends on whether saving works.
    halfway.save(testPaths::build(QStringLiteral("journey/step-1-curl-halfway.png")));
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));

    journey.beginStep(QStringLiteral("1. first start, no server: every book on the home shelves opens in the reader"));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home shelves again"),
        [&] { return journey.visibleWithPrefix(QStringLiteral("home-book-zelmora-")).size() >= 3; }));
    QStringList shelfBooks;
    // Identifiers are collected and not the cards, since opening a book and coming back may leave
    // these pointers without their widgets. Sorting makes the order the same in each run.
    for (const QWidget *card : journey.visibleWithPrefix(QStringLiteral("home-book-zelmora-")))
        shelfBooks.append(card->objectName().mid(int(qstrlen("home-book-"))));
    shelfBooks.sort();
    for (const QString &id : std::as_const(shelfBooks)) {
        SCOPED_TRACE(id.toStdString());
        // Scrolling lets the page's queued row loads run, which may make the cards again: find it anew.
        const QString name = QStringLiteral("home-book-") + id;
        // The first reveal may replace the card, so the second one brings the current card into
        // view, and the last look-up gets the one that is there to click.
        journey.reveal(journey.waitForWidget(name));
        QWidget *card = journey.waitForWidget(name);
        journey.reveal(card);
        card = journey.waitForWidget(name);
        ASSERT_TRUE(card);
        journey.click(card);
        // Each book is recognised by its own opening words, so a card that opens another book
        // fails here.
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the reader with the text of ") + id, [&] {
            return readerText(journey).contains(firstParagraphStart(id));
        })) << readerText(journey).left(300).toStdString();
        journey.click(journey.waitForWidget(QStringLiteral("reader-back")));
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page again"),
            [&] { return !journey.visible(QStringLiteral("wordViewerScreen")); }));
    }

    journey.beginStep(QStringLiteral("1. first start, no server: the bookshelf and my books list the shipped books"));
    // Both tabs lead to a shelf built of the same card widgets, so one loop checks them with the
    // same names. The tab's name also keeps the two screenshots apart.
    for (const QString &tab : {QStringLiteral("home-tab-catalog"), QStringLiteral("home-tab-my-books")}) {
        SCOPED_TRACE(tab.toStdString());
        journey.click(journey.waitForWidget(tab));
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the shipped books on the shelf, each on the device"), [&] {
            const QList<QWidget *> cards = journey.visibleWithPrefix(QStringLiteral("bookshelf-card-zelmora-"));
            // The count comes before std::all_of, which alone would pass for an empty shelf. Each
            // card has to show its badge, since the shipped books need no download.
            return cards.size() >= 3 && std::all_of(cards.cbegin(), cards.cend(), [](QWidget *card) {
                const QWidget *badge = card->findChild<QWidget *>(QStringLiteral("bookshelf-card-downloaded"));
                return badge && badge->isVisible();
            });
        })) << journey.visibleNames(QStringLiteral("bookshelf")).join(u' ').toStdString();
        EXPECT_FALSE(journey.visible(QStringLiteral("bookshelf-empty-message")));
        journey.screenshot(tab + QStringLiteral("-offline.png"));
        journey.click(journey.waitForWidget(QStringLiteral("bookshelf-back")));
        ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));
    }
}

// Does all that needs a server, steps 2 to 7, and in passing prepares what the restart checks: the
// session, three downloaded books, a bookmark, an underline, the place in the book, the liked and
// saved article, and the script choice. The order matters: text size and script change only at the
// end, after the steps that compare the book's text and pages with what they were.
TEST(JourneyPhase, WithTheServer)
{
    if (!inJourney())
        GTEST_SKIP() << "a phase of the journey; Journey.* runs it";
    JourneyDriver journey(journeyHome(), journeyPort());
    // Not const as in the later phases, because a voice is added, and that before serve() puts the
    // catalogue on the server.
    StandInCatalogue catalogue(AssetBundle::root());
    // The small test voice, offered as the server's current voice release.
    ASSERT_TRUE(catalogue.addVoice(testPaths::build(QStringLiteral("test-models/tts_tiny.vspl"))));

    journey.beginStep(QStringLiteral("2. start again, still offline"));
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 30s));

    journey.beginStep(QStringLiteral("2. the server comes up; sign in with a password"));
    // Listens on the port the program was given from the start, and lasts until the end of the
    // phase.
    BackendStandIn backEnd({BackendStandIn::kDefaultHost}, journeyPort());
    catalogue.serve(backEnd);
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    journey.click(journey.waitForWidget(QStringLiteral("profile-login")));
    journey.typeInto(journey.waitForWidget(QStringLiteral("login-username-field")), StandInCatalogue::kUsername);
    journey.typeInto(journey.waitForWidget(QStringLiteral("login-password-field")), StandInCatalogue::kPassword);
    journey.click(journey.waitForWidget(QStringLiteral("login-submit-button")));
    // Looked up again in each round, as the profile changes from its signed-out to its signed-in
    // form.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the profile to greet the signed-in reader by name"), [&] {
        const auto *name = qobject_cast<QLabel *>(journey.visible(QStringLiteral("profile-name")));
        return name && name->text() == StandInCatalogue::kUsername;
    }));
    // Exactly one request shows that a single click did not submit the form twice.
    EXPECT_EQ(backEnd.requests("POST", QStringLiteral("/api/Auth/login")).size(), 1u);

    journey.beginStep(QStringLiteral("2. the bookshelf and the home page refresh from the server"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    journey.click(journey.waitForWidget(QStringLiteral("home-tab-catalog")));
    // The server's list replaces the shipped books: four cards of its own and none of the others.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server's four books on the bookshelf"), [&] {
        return journey.visibleWithPrefix(QStringLiteral("bookshelf-card-stand-in-")).size() == 4
            && journey.visibleWithPrefix(QStringLiteral("bookshelf-card-zelmora-")).isEmpty();
    }));
    journey.click(journey.waitForWidget(QStringLiteral("bookshelf-back")));
    journey.pullToRefresh(journey.waitForWidget(QStringLiteral("home-discovery-scroll")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server's books on the home shelves"),
        [&] { return journey.visibleWithPrefix(QStringLiteral("home-book-stand-in-")).size() == 4; }));

    journey.beginStep(QStringLiteral("3. download a book from its bookshelf card; the card shows progress"));
    // The third book, downloaded from its card here. Later steps open it from an article, an
    // author page and the saved sheet, and the restart without the server.
    const QString shelfBook = catalogue.bookIds().at(2);
    auto held = std::make_shared<StandInGate>();
    // The held answer has to be in place before the click, or the download could be over before
    // its progress is looked at.
    holdBack(backEnd, catalogue, shelfBook, held);
    journey.click(journey.waitForWidget(QStringLiteral("home-tab-catalog")));
    const QString shelfCard = QStringLiteral("bookshelf-card-") + shelfBook;
    QWidget *card = journey.waitForWidget(shelfCard);
    ASSERT_TRUE(card);
    journey.reveal(card);
    journey.click(childNamed(card, QStringLiteral("bookshelf-card-download")));
    ASSERT_TRUE(
        journey.waitUntil(QStringLiteral("the card's download bar partly filled while the server holds half"), [&] {
            // The bar is found through the card's name in each round, since the shelf may make the
            // card again when its state changes. Its value must lie strictly inside the range
            // while the gate holds the second half.
            const auto *bar = qobject_cast<QProgressBar *>(
                shownChild(journey, shelfCard, QStringLiteral("bookshelf-card-download-bar")));
            return held->isReached() && bar && bar->value() > bar->minimum() && bar->value() < bar->maximum();
        }));
    journey.reveal(journey.visible(shelfCard)); // the shelf may have gone back to its top meanwhile
    journey.screenshot(QStringLiteral("step-3-bookshelf-card-progress.png"));
    // Opened only after the progress was seen and photographed; the second half then goes out and
    // the download can end.
    held->open();
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the card to say the book is downloaded"),
        [&] { return shownChild(journey, shelfCard, QStringLiteral("bookshelf-card-downloaded")) != nullptr; }));
    // Checks the disk as well as the card. For a book that is not there the path is empty and the
    // size 0.
    EXPECT_TRUE(QFileInfo(bookFile(shelfBook)).size() > 0) << bookFile(shelfBook).toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("bookshelf-back")));

    journey.beginStep(QStringLiteral("3. download another from a home shelf; the download page shows progress"));
    // The first book, read in the steps that follow and again after the restart, where its page,
    // bookmark and underline are looked for.
    const QString homeBook = catalogue.bookIds().at(0);
    auto heldToo = std::make_shared<StandInGate>();
    holdBack(backEnd, catalogue, homeBook, heldToo);
    journey.click(journey.waitForWidget(QStringLiteral("home-book-") + homeBook));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("bookDownloadingAnimationScreen")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the download page's percentage while the server holds half"), [&] {
        const QWidget *bar = journey.visible(QStringLiteral("downloadProgressBar"));
        // The number is read from the bar's accessible description. Text that is no number
        // converts to 0, which counts as no progress yet.
        const int percent = bar ? bar->accessibleDescription().toInt() : 0;
        return heldToo->isReached() && percent > 0 && percent < 100;
    }));
    journey.screenshot(QStringLiteral("step-3-download-page-progress.png"));
    heldToo->open();
    // The reader opens by itself once the download is done; nothing is clicked in between.
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("wordViewerScreen"), 30s));
    EXPECT_TRUE(QFileInfo(bookFile(homeBook)).size() > 0) << bookFile(homeBook).toStdString();

    journey.beginStep(QStringLiteral("3. the downloaded book opens in the reader"));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the book's text in the reader"),
        [&] { return readerText(journey).contains(kFirstChapterWords); }));
    journey.screenshot(QStringLiteral("step-3-reader.png"));

    journey.beginStep(QStringLiteral("3. in scroll mode the wheel moves down the book"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-mode-scroll")));
    // Asked for as the general scroll area type, because only its scroll bar is needed here.
    auto *list = journey.waitFor<QAbstractScrollArea>(QStringLiteral("reader-scroll"));
    ASSERT_TRUE(list);
    EXPECT_FALSE(journey.visible(QStringLiteral("reader-page-dock"))) << "no page dock while scrolling";
    // The position before the wheel is the measure, so the check does not depend on the list
    // starting at 0.
    const int top = list->verticalScrollBar()->value();
    journey.wheel(list, -3);
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the list to move down"), [&] { return list->verticalScrollBar()->value() > top; }));

    journey.beginStep(QStringLiteral("3. search the book for a word"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-search")));
    // Typed in capitals with blanks around it, while the results are checked for the word in small
    // letters: the search has to pay heed to neither.
    journey.typeInto(journey.waitForWidget(QStringLiteral("reader-search-field")), QStringLiteral("  АДАМ "));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the panel to count the word's segments"), [&] {
        const std::optional<int> count = searchResultCount(journey);
        return count && *count >= 1;
    }));
    auto *results = journey.waitFor<QListView>(QStringLiteral("reader-search-results"));
    // The list must hold as many rows as the panel says it found. `results` is tested first, so a
    // missing list fails the check and is not used.
    ASSERT_TRUE(results && results->model()->rowCount() == *searchResultCount(journey));
    // A result from the middle that names a line, down the book from where the list stands, with enough of the
    // book after it that the list can bring it to the top.
    int chosenRow = -1;
    // Counted from 0 like the reader's positions, while the row names its line from 1: "Жол 37" is
    // segment 36.
    int chosenSegment = -1;
    // Starts in the middle and goes up until a row names a line: with 9 rows the order is 4, 3, 2,
    // 1, 0. Rows without a line number are passed over.
    for (int row = results->model()->rowCount() / 2; row >= 0 && chosenRow < 0; --row) {
        const QRegularExpressionMatch line
            = QRegularExpression(QStringLiteral("^Жол (\\d+)"))
                  .match(results->model()->index(row, 0).data(Qt::AccessibleTextRole).toString());
        if (line.hasMatch()) {
            chosenRow = row;
            chosenSegment = line.captured(1).toInt() - 1;
        }
    }
    ASSERT_GE(chosenRow, 0) << "no result names a line";
    // Brings the row into the viewport first, since a rectangle outside it could not be clicked.
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // list.
    results->scrollTo(results->model()->index(chosenRow, 0));
    journey.clickAt(results->viewport(), results->visualRect(results->model()->index(chosenRow, 0)).center());
    // The segment has to be in the viewport and hold the word in whatever case, which checks the
    // jump and the match together.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the reader to show line %1, which holds the word").arg(chosenSegment + 1),
        [&] { return segmentInView(journey, chosenSegment).contains(QStringLiteral("адам"), Qt::CaseInsensitive); }))
        << "in view: " << inViewPositions(journey).toStdString();
    EXPECT_TRUE(journey.visible(QStringLiteral("reader-search-panel"))) << "the panel stays open after a result";
    journey.screenshot(QStringLiteral("step-3-reader-search.png"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-search-close")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the search panel to close"),
        [&] { return !journey.visible(QStringLiteral("reader-search-panel")); }));

    journey.beginStep(QStringLiteral("3. turn pages in page-curl mode, by the dock and by the arrow keys"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-mode-pages")));
    // Kept outside the waits, so the page seen in the last successful round can be used
    // afterwards.
    std::optional<std::pair<int, int>> pages;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the page dock to show a book of two or more pages"), [&] {
        pages = shownPage(journey);
        return pages && pages->second >= 2;
    }));
    // The same result chosen in pages: the reader turns to the page that holds it.
    journey.click(journey.waitForWidget(QStringLiteral("reader-search")));
    journey.typeInto(journey.waitForWidget(QStringLiteral("reader-search-field")), QStringLiteral("адам"));
    // Looked up again, as the panel was closed in between and the earlier pointer may no longer
    // hold.
    results = journey.waitFor<QListView>(QStringLiteral("reader-search-results"));
    // The row chosen in scroll mode is used again, so the list must be long enough for its index
    // before it is clicked.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the same results in pages"), [&] { return results->model()->rowCount() > chosenRow; }));
    results->scrollTo(results->model()->index(chosenRow, 0));
    journey.clickAt(results->viewport(), results->visualRect(results->model()->index(chosenRow, 0)).center());
    // Passes once the page named by the dock holds the segment. `pages` then keeps that page, from
    // which the turns below are counted.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the page that holds line %1").arg(chosenSegment + 1),
        [&] {
            pages = shownPage(journey);
            return pages && segmentsOnPage(journey).contains(chosenSegment);
        }))
        << shownPageText(journey).toStdString() << " holds " << describe(segmentsOnPage(journey)).toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("reader-search-close")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the search panel to close"),
        [&] { return !journey.visible(QStringLiteral("reader-search-panel")); }));
    // Towards the end of the book when there is room, else back towards its start.
    const bool forward = pages->first < pages->second;
    const int from = pages->first;
    const int to = from + (forward ? 1 : -1);
    // A book opened without a remembered place could also start on page 1, so leaving it there
    // would prove nothing after the restart.
    ASSERT_GT(to, 1) << "the restart looks for the place past the first page";
    journey.click(
        journey.waitForWidget(forward ? QStringLiteral("reader-page-next") : QStringLiteral("reader-page-previous")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the dock to show page %1").arg(to), [&] {
        return onPage(journey, to);
    })) << shownPageText(journey).toStdString();
    // The left arrow undoes a forward turn and the right one a backward turn. Dock and keys
    // together go there, back and there again, so the reader ends on page `to`.
    journey.pressKey(forward ? Qt::Key_Left : Qt::Key_Right);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the arrow key to turn back to page %1").arg(from), [&] {
        return onPage(journey, from);
    })) << shownPageText(journey).toStdString();
    journey.pressKey(forward ? Qt::Key_Right : Qt::Key_Left);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the arrow key to turn again to page %1").arg(to), [&] {
        return onPage(journey, to);
    })) << shownPageText(journey).toStdString();
    journey.screenshot(QStringLiteral("step-3-reader-pages.png"));
    // Each page on show fits its text: no bar beside a body that holds it whole.
    for (const QScrollArea *body : journey.window()->findChildren<QScrollArea *>(QStringLiteral("book-page-body"))) {
        // A maximum of 0 means the text is no taller than its area. Pages that do scroll are not
        // checked here.
        if (body->isVisible() && body->verticalScrollBar()->maximum() == 0) {
            EXPECT_FALSE(body->verticalScrollBar()->isVisible()) << body->parentWidget()->objectName().toStdString();
        }
    }

    journey.beginStep(QStringLiteral("3. add a bookmark and see it listed"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-add-bookmark")));
    journey.click(journey.waitForWidget(QStringLiteral("bookmarkSaveButton")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the bookmark dialog to close"),
        [&] { return !journey.visible(QStringLiteral("reader-bookmark-dialog")); }));
    journey.click(journey.waitForWidget(QStringLiteral("reader-bookmarks")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("reader-bookmark-row-0")));
    // Rows count from 0, so a missing row 1 shows that saving made just one bookmark. The restart
    // looks for row 0 again.
    EXPECT_FALSE(journey.visible(QStringLiteral("reader-bookmark-row-1")));
    journey.screenshot(QStringLiteral("step-3-reader-bookmarks.png"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-bookmarks-panel-close")));

    // The first start installed the built-in voice, so the orb reads with it without waiting for the server's.
    journey.beginStep(QStringLiteral("4. read aloud: the orb starts the voice, the dock plays, the word advances"));
    journey.click(journey.waitForWidget(QStringLiteral("tts-orb")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("tts-dock")));
    EXPECT_FALSE(journey.visible(QStringLiteral("tts-orb"))) << "the dock replaces the orb";
    // Declared outside the wait, so that its last values can go into the failure message.
    ZelmoraTtsReaderState shown;
    std::optional<SpokenWord> word;
    // The longer limit leaves time for the voice to start. Phase and word must hold in the same
    // round, so a highlight from another phase does not count.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the dock's phase to reach playing with a word highlighted"),
        [&] {
            shown = dockState(journey);
            word = spokenWord(journey);
            return shown.phase == ZelmoraTtsPlaybackPhase::playing && word;
        },
        40s))
        << describe(shown).toStdString() << "; " << describe(word).toStdString();
    // A copy, since `word` is overwritten in the next waits while the movement is measured from
    // here.
    const SpokenWord first = *word;
    journey.screenshot(QStringLiteral("step-4-read-aloud.png"));
    if (!qEnvironmentVariableIsSet(kSoundVariable)) {
        // No sound server on this machine: without an output the player refuses to start (Qt's FFmpeg back end
        // crashes playing into none), and the dock says so, which is all that can be shown of the playback.
        std::cout << "[journey] no sound server on this machine: the highlighted word cannot advance\n";
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the dock to say no sound output was found"), [&] {
            shown = dockState(journey);
            return journey.visible(QStringLiteral("tts-dock-error"))
                && shown.errorMessage.value_or(QString()).contains(QStringLiteral("құрылғы табылмады"));
        })) << describe(shown).toStdString();
        journey.screenshot(QStringLiteral("step-4-read-aloud-no-sound-output.png"));
        journey.click(journey.waitForWidget(QStringLiteral("tts-dock-close")));
    } else {
        // Fails at once and with a clear message when Qt lists no output, instead of leaving the
        // word to run into its time limit.
        ASSERT_FALSE(QMediaDevices::audioOutputs().isEmpty()) << "the journey's null sound output is not listed";
        SpokenWord last = first;
        // Two moves, each to a place later than the one before. A word that stays put or goes back
        // does not count, and the wait then ends in a failure.
        for (int move = 1; move <= 2; ++move) {
            ASSERT_TRUE(journey.waitUntil(
                QStringLiteral("the highlighted word to move on (%1 of 2) while playing").arg(move),
                [&] {
                    word = spokenWord(journey);
                    return word && word->isAfter(last);
                },
                30s))
                << "from " << describe(last).toStdString() << " to " << describe(word).toStdString() << "; "
                << describe(dockState(journey)).toStdString();
            last = *word;
        }
        journey.screenshot(QStringLiteral("step-4-read-aloud-advanced.png"));

        journey.beginStep(QStringLiteral("4. read aloud: pause, resume, a faster speed, stop"));
        // One button pauses and resumes; the same name is clicked again below.
        journey.click(journey.waitForWidget(QStringLiteral("tts-dock-play")));
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the dock to pause"), [&] {
            return dockState(journey).phase == ZelmoraTtsPlaybackPhase::paused;
        })) << describe(dockState(journey)).toStdString();
        // The pause lights the word the voice stopped at again; the reader shows the segment's new view a turn
        // after it is made.
        std::optional<SpokenWord> pausedAt;
        ASSERT_TRUE(journey.waitUntil(
            QStringLiteral("the paused word to stay highlighted"),
            [&] {
                pausedAt = spokenWord(journey);
                return pausedAt && dockState(journey).phase == ZelmoraTtsPlaybackPhase::paused;
            },
            5s))
            << describe(pausedAt).toStdString() << "; " << describe(dockState(journey)).toStdString();
        journey.click(journey.waitForWidget(QStringLiteral("tts-dock-play")));
        // The word has to lie after the paused one, so a voice that began again from an earlier
        // place would not pass at its first word.
        ASSERT_TRUE(journey.waitUntil(
            QStringLiteral("the word to move on from where it paused"),
            [&] {
                word = spokenWord(journey);
                return dockState(journey).phase == ZelmoraTtsPlaybackPhase::playing && word && word->isAfter(*pausedAt);
            },
            30s))
            << "from " << describe(pausedAt).toStdString() << " to " << describe(word).toStdString() << "; "
            << describe(dockState(journey)).toStdString();
        // Read before the click, as the check only asks for a different value. The voice must also
        // be playing, so a change of speed that stopped it would fail.
        const double speed = dockState(journey).speed;
        journey.click(journey.waitForWidget(QStringLiteral("tts-dock-speed")));
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the dock to take another speed"), [&] {
            const ZelmoraTtsReaderState now = dockState(journey);
            return now.speed != speed && now.phase == ZelmoraTtsPlaybackPhase::playing;
        })) << describe(dockState(journey)).toStdString();
        // Has to be read before the dock closes: without the player dockState() gives only a
        // default state.
        const int spokenSegment = dockState(journey).activeSegmentPosition.value_or(-1);
        ASSERT_GE(spokenSegment, 0);
        journey.click(journey.waitForWidget(QStringLiteral("tts-dock-close")));
        // Written only where the voice really played. The restart leaves out its read-aloud step
        // when this value is missing.
        writeLeftAt(QStringLiteral("spokenSegment"), spokenSegment);
    }
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("tts-orb")));
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("no word highlighted once stopped"), [&] {
        return !spokenWord(journey);
    })) << describe(spokenWord(journey)).toStdString();

    journey.beginStep(QStringLiteral("4. underline a paragraph from its context menu: a line is drawn under it"));
    int underlined = -1;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("a paragraph on the page"),
        [&] {
            const QList<int> onThePage = segmentsOnPage(journey);
            // Takes the first segment on the page that shows a styled paragraph; one without has
            // no text to underline.
            const auto found = std::find_if(onThePage.cbegin(), onThePage.cend(),
                [&](int position) { return !segmentRuns(journey, position).isEmpty(); });
            underlined = found == onThePage.cend() ? -1 : *found;
            return underlined >= 0;
        }))
        << shownPageText(journey).toStdString() << " holds " << describe(segmentsOnPage(journey)).toStdString();
    // Without this the wait after the click could pass on a line that was there before.
    EXPECT_FALSE(drawnUnderlined(journey, underlined)) << "segment " << underlined << " is underlined already";
    openContextMenu(segmentOnPage(journey, underlined));
    auto *underline = journey.waitFor<QAbstractButton>(QStringLiteral("segment-action-underline"));
    ASSERT_TRUE(underline);
    // Only the end is compared, so the button may show something in front of the words.
    EXPECT_TRUE(underline->text().endsWith(QStringLiteral("Астын сызу"))) << underline->text().toStdString();
    journey.click(underline);
    // The menu looks after itself: the line has to be drawn and, in the wait that follows, the
    // menu gone without another click.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("a line under every word of segment %1").arg(underlined),
        [&] { return drawnUnderlined(journey, underlined); }));
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the menu to close"), [&] { return !journey.visible(QStringLiteral("segment-actions")); }));
    journey.screenshot(QStringLiteral("step-4-underline.png"));
    writeLeftAt(QStringLiteral("underlined"), underlined);

    // Where the reader was left, for the restart to find.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the page dock before leaving"), [&] { return shownPage(journey).has_value(); }));
    // The page count goes with the number, because a page number means the same place only while
    // the book breaks into as many pages. The larger text set later in this phase may change that.
    writeLeftAt(QStringLiteral("page"), shownPage(journey)->first);
    writeLeftAt(QStringLiteral("pages"), shownPage(journey)->second);
    ASSERT_FALSE(segmentsOnPage(journey).isEmpty());
    // The lowest position on the page, as the list is sorted. This place survives a change of text
    // size, so the restart looks for it first of all.
    writeLeftAt(QStringLiteral("segment"), segmentsOnPage(journey).first());
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));

    journey.beginStep(QStringLiteral("5. open an article from a home row, scroll it, like and save it"));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));
    // The row's cards are made once it comes into view.
    QString article;
    // Bringing the rows into view is part of the condition, since that is what makes their cards;
    // each round tries again until a card is there.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("an article in a home row"), [&] {
        for (QWidget *section : journey.visibleWithPrefix(QStringLiteral("home-text-section-")))
            journey.reveal(section);
        article = homeArticle(journey);
        return !article.isEmpty();
    })) << journey.visibleNames(QStringLiteral("home-text")).join(u' ').toStdString();
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("home-text-") + article));
    // The screen builds its body again as the article's details arrive: the scroll area is looked up at each use.
    const QString scrollName = QStringLiteral("article_scroll_") + article;
    ASSERT_TRUE(journey.waitFor<QScrollArea>(scrollName));
    const auto articleScroll = [&] { return qobject_cast<QScrollArea *>(journey.visible(scrollName)); };
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("article-reader-segments")));
    // With a maximum of 0 the wheel would have nothing to move and the next check could not pass.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the article to be longer than the window"), [&] {
        const QScrollArea *scroll = articleScroll();
        return scroll && scroll->verticalScrollBar()->maximum() > 0;
    }));
    QScrollArea *scrolled = articleScroll();
    ASSERT_TRUE(scrolled);
    journey.wheel(scrolled, -3);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the article to scroll down"), [&] {
        const QScrollArea *scroll = articleScroll();
        return scroll && scroll->verticalScrollBar()->value() > 0;
    }));
    // Pairs each button with the flag it should set, as a pointer to a member of the bar's look,
    // so `look().*look` reads `liked` in the first round and `saved` in the second. Both marks are
    // looked for again in the profile and after the restart.
    for (const auto &[button, look] :
        {std::pair {QStringLiteral("article-reader-like"), &ArticleFloatingBar::Look::liked},
            std::pair {QStringLiteral("article-reader-save"), &ArticleFloatingBar::Look::saved}}) {
        QWidget *pressed = journey.waitForWidget(button);
        // A click on a disabled button does nothing, so the loop waits for the button to come
        // alive first.
        ASSERT_TRUE(journey.waitUntil(button + QStringLiteral(" to be enabled"), [&] { return pressed->isEnabled(); }));
        journey.click(pressed);
        ASSERT_TRUE(journey.waitUntil(button + QStringLiteral(" to mark the article"), [&] {
            const auto *bar
                = static_cast<ArticleFloatingBar *>(journey.visible(QStringLiteral("article-reader-floating-bar")));
            return bar && bar->look().*look;
        }));
    }
    journey.screenshot(QStringLiteral("step-5-article.png"));

    journey.beginStep(QStringLiteral("5. a related article opens over the first; back twice to the home page"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("relatedArticleCard")));
    // Just one article shown, and not the first, means that the new one covers the old. Going back
    // must then bring the first one up again before the home page appears.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("another article over the first"), [&] {
        const QList<QWidget *> shownArticles = journey.visibleWithPrefix(QStringLiteral("article_scroll_"));
        return shownArticles.size() == 1
            && shownArticles.first()->objectName() != QStringLiteral("article_scroll_") + article;
    })) << journey.visibleNames(QStringLiteral("article_scroll_")).join(u' ').toStdString();
    journey.screenshot(QStringLiteral("step-5-related-article.png"));
    journey.click(journey.waitForWidget(QStringLiteral("article-reader-back")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("article_scroll_") + article));
    journey.click(journey.waitForWidget(QStringLiteral("article-reader-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page with no article over it"), [&] {
        return journey.visible(QStringLiteral("homePage")) && !journey.visible(QStringLiteral("article-reader-screen"));
    }));

    journey.beginStep(QStringLiteral("5. the special list of articles opens from its row, and a server article in it"));
    // Looks for the row holding the article found above, because each row has an all link of its
    // own under the same name.
    QWidget *allArticles = nullptr;
    for (QWidget *section : journey.visibleWithPrefix(QStringLiteral("home-text-section-"))) {
        if (section->findChild<QWidget *>(QStringLiteral("home-text-") + article))
            allArticles = section->findChild<QWidget *>(QStringLiteral("discovery-section-all"));
    }
    ASSERT_TRUE(allArticles) << "no row of articles with its all link";
    journey.reveal(allArticles);
    // Scrolling may make the row again.
    allArticles = nullptr;
    for (QWidget *section : journey.visibleWithPrefix(QStringLiteral("home-text-section-"))) {
        if (section->findChild<QWidget *>(QStringLiteral("home-text-") + article))
            allArticles = section->findChild<QWidget *>(QStringLiteral("discovery-section-all"));
    }
    ASSERT_TRUE(allArticles);
    journey.click(allArticles);
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("special-articles-screen")));
    // An article from the server's catalogue, so its card shows that the list holds server
    // articles and not only shipped ones.
    const QString serverCard = QStringLiteral("special-article-stand-in-article-1");
    ASSERT_TRUE(journey.waitForWidget(serverCard))
        << journey.visibleNames(QStringLiteral("special-")).join(u' ').toStdString();
    journey.screenshot(QStringLiteral("step-5-special-articles.png"));
    ASSERT_TRUE(journey.revealAndClick(serverCard));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("article_scroll_stand-in-article-1")));

    journey.beginStep(QStringLiteral("5. the server article's book link opens the book, and back to the list"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("article-book-card")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("wordViewerScreen")));
    // The link leads to the third book, downloaded in step 3, so it opens straight in the reader
    // without the download page.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the linked book's text in the reader"), [&] {
        return readerText(journey).contains(firstParagraphStart(shelfBook));
    })) << readerText(journey).left(300).toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("article_scroll_stand-in-article-1")));
    journey.click(journey.waitForWidget(QStringLiteral("article-reader-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the special list again"), [&] {
        return journey.visible(QStringLiteral("special-articles-screen"))
            && !journey.visible(QStringLiteral("article-reader-screen"));
    }));
    journey.click(journey.waitForWidget(QStringLiteral("special-articles-back")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));

    journey.beginStep(QStringLiteral("5. an author page from a bookshelf circle, and a book from it"));
    journey.click(journey.waitForWidget(QStringLiteral("home-tab-catalog")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("author-circle-Сервер редакциясы"), 30s))
        << journey.visibleNames(QStringLiteral("author-")).join(u' ').toStdString();
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("author-circle-Сервер редакциясы")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("author-profile-screen")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("author-book-") + shelfBook))
        << journey.visibleNames(QStringLiteral("author-")).join(u' ').toStdString();
    journey.screenshot(QStringLiteral("step-5-author.png"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("author-book-") + shelfBook));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the author's book in the reader"), [&] {
        return readerText(journey).contains(firstParagraphStart(shelfBook));
    })) << readerText(journey).left(300).toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));
    journey.click(journey.waitForWidget(QStringLiteral("author-profile-back")));
    journey.click(journey.waitForWidget(QStringLiteral("bookshelf-back")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));

    journey.beginStep(
        QStringLiteral("5. search from home: a book not on the device opens its download page, then the reader"));
    const QString searchedBook = catalogue.bookIds().at(3);
    // The step depends on this: a book already on the device would not pass through the download
    // page.
    ASSERT_TRUE(bookFile(searchedBook).isEmpty()) << "the searched book is not on the device yet";
    // Holding the second half keeps the download page up until it has been seen; a quick answer
    // could be over before the test looks.
    auto searchHeld = std::make_shared<StandInGate>();
    holdBack(backEnd, catalogue, searchedBook, searchHeld);
    journey.click(journey.waitForWidget(QStringLiteral("home-search")));
    journey.typeInto(journey.waitForWidget(QStringLiteral("search-field")), catalogue.bookTitles().at(3));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("search-tile-") + searchedBook))
        << journey.visibleNames(QStringLiteral("search-")).join(u' ').toStdString();
    journey.screenshot(QStringLiteral("step-5-home-search.png"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("search-tile-") + searchedBook));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("bookDownloadingAnimationScreen")));
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the server to hold the book's second half"), [&] { return searchHeld->isReached(); }));
    searchHeld->open();
    // The file is checked first, because without it firstParagraphStart() returns only its
    // placeholder.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the searched book's text in the reader"), [&] {
        return !bookFile(searchedBook).isEmpty() && readerText(journey).contains(firstParagraphStart(searchedBook));
    })) << readerText(journey).left(300).toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));
    journey.click(journey.waitForWidget(QStringLiteral("search-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page again"), [&] {
        return journey.visible(QStringLiteral("homePage")) && !journey.visible(QStringLiteral("homeSearchScreen"));
    }));

    journey.beginStep(QStringLiteral("5. the support chat from the profile: a message sent is listed"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("profile-support-contact")));
    auto *input = journey.waitFor<QPlainTextEdit>(QStringLiteral("support-input"));
    ASSERT_TRUE(input);
    // Both conditions are needed: the loading sign gone and the thread's opening shown, so the
    // message is not typed into a chat still loading.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the chat to load its thread"), [&] {
        return !journey.visible(QStringLiteral("support-loading"))
            && journey.visible(QStringLiteral("support-chat-introduction"));
    }));
    const QString message = QStringLiteral("Сәлеметсіз бе! Кітапты оқып жатырмын.");
    input->setFocus();
    input->insertPlainText(message);
    QWidget *send = journey.waitForWidget(QStringLiteral("support-send"));
    // The button becomes usable only as the field holds text, so this also shows that the chat
    // took notice of the insertion.
    ASSERT_TRUE(
        journey.waitUntil(QStringLiteral("the send button to take the message"), [&] { return send->isEnabled(); }));
    journey.click(send);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the message listed in the chat"),
        [&] {
            for (QWidget *bubble : journey.visibleWithPrefix(QStringLiteral("support-message-text"))) {
                // A part of the message is enough and does not depend on how the bubble sets the
                // rest.
                if (JourneyDriver::shownText(bubble).contains(QStringLiteral("Кітапты оқып жатырмын")))
                    return true;
            }
            return false;
        }))
        << journey.visibleNames(QStringLiteral("support-")).join(u' ').toStdString()
        << "; messages sent: " << backEnd.requests("POST", QStringLiteral("/api/support/messages")).size();
    EXPECT_TRUE(input->toPlainText().isEmpty()) << "the field empties once sent";
    // The bubble alone might be drawn from the program's own copy. One request, no more and no
    // less, shows that the message went out and was not sent twice.
    EXPECT_EQ(backEnd.requests("POST", QStringLiteral("/api/support/messages")).size(), 1u);
    journey.screenshot(QStringLiteral("step-5-support-chat.png"));
    journey.click(journey.waitForWidget(QStringLiteral("support-chat-back")));
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the profile again"), [&] { return !journey.visible(QStringLiteral("support-chat-screen")); }));

    journey.beginStep(QStringLiteral("5. the profile's liked articles: the article liked is listed and opens"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("profile-menu-liked")));
    const QString likedSheet = QStringLiteral("profile-liked-sheet");
    // Exactly one card, since a single article was liked in the whole journey.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the liked sheet to list one article"), [&] {
        QWidget *sheet = journey.visible(likedSheet);
        return sheet && sheet->findChildren<QWidget *>(QStringLiteral("sheet-card")).size() == 1;
    })) << shownNames(journey.visible(likedSheet)).toStdString();
    journey.screenshot(QStringLiteral("step-5-profile-liked.png"));
    journey.click(journey.visible(likedSheet)->findChild<QWidget *>(QStringLiteral("sheet-card")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("article_scroll_") + article))
        << journey.visibleNames(QStringLiteral("article")).join(u' ').toStdString();
    EXPECT_FALSE(journey.visible(likedSheet)) << "the sheet closes as the article opens";
    journey.click(journey.waitForWidget(QStringLiteral("article-reader-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the profile again"), [&] {
        return journey.visible(QStringLiteral("profile-screen"))
            && !journey.visible(QStringLiteral("article-reader-screen"));
    }));

    journey.beginStep(
        QStringLiteral("5. the profile's saved sheet: the saved article and the books downloaded; a book opens"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("profile-menu-saved")));
    const QString savedSheet = QStringLiteral("profile-saved-sheet");
    const QString shelfTitle = catalogue.bookTitles().at(2);
    // The article saved and the three books downloaded so far, found by title. The second book is
    // not among them; it is kept for the cut-off download.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the saved sheet to list the article and the downloaded books"), [&] {
        QWidget *sheet = journey.visible(savedSheet);
        return sheet && sheet->findChild<QWidget *>(QStringLiteral("profile-sheet-articles"))
            && sheet->findChild<QWidget *>(QStringLiteral("profile-sheet-books"))
            && sheetCardWith(journey, savedSheet, shelfTitle)
            && sheetCardWith(journey, savedSheet, catalogue.bookTitles().at(0))
            && sheetCardWith(journey, savedSheet, catalogue.bookTitles().at(3));
    })) << shownNames(journey.visible(savedSheet)).toStdString();
    journey.screenshot(QStringLiteral("step-5-profile-saved.png"));
    journey.reveal(sheetCardWith(journey, savedSheet, shelfTitle));
    // Looked up again after the reveal, as scrolling may have made the card anew.
    journey.click(sheetCardWith(journey, savedSheet, shelfTitle));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the saved book's text in the reader"), [&] {
        return readerText(journey).contains(firstParagraphStart(shelfBook));
    })) << readerText(journey).left(300).toStdString();
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the profile again"), [&] {
        return journey.visible(QStringLiteral("profile-screen"))
            && !journey.visible(QStringLiteral("wordViewerScreen"));
    }));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));

    // The other screens of a signed-in reader, each from the home page and back to it.
    journeySteps::visitAssistants(journey, backEnd, catalogue);
    // A failed ASSERT in a called function only ends that function, so the phase has to ask before
    // it goes on. Without this the next screen would start from wherever the last one got stuck.
    if (testing::Test::HasFatalFailure())
        return;
    journeySteps::visitMedia(journey, backEnd, catalogue);
    if (testing::Test::HasFatalFailure())
        return;
    journeySteps::visitLearningAndWriting(journey, backEnd, catalogue);
    if (testing::Test::HasFatalFailure())
        return;

    journey.beginStep(QStringLiteral("6. the settings dialog from the profile tab: a larger text size"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("profile-menu-settings")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("settings-dialog")));
    QString fontShown = JourneyDriver::shownText(journey.waitForWidget(QStringLiteral("settings-font-value")));
    // One step up on the slider, the same change an arrow key makes, without depending on its
    // width in pixels.
    journey.waitFor<QAbstractSlider>(QStringLiteral("settings-font-slider"))
        ->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the dialog to show a larger text size"), [&] {
        return JourneyDriver::shownText(journey.visible(QStringLiteral("settings-font-value"))) != fontShown;
    })) << fontShown.toStdString();
    journey.screenshot(QStringLiteral("step-6-settings-from-profile.png"));
    journey.click(journey.waitForWidget(QStringLiteral("settings-close")));
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the dialog to close"), [&] { return !journey.visible(QStringLiteral("settings-dialog")); }));

    journey.beginStep(QStringLiteral("6. the settings dialog from the reader: the text grows on the page"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("home-book-") + homeBook));
    double bodySize = 0;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the book's page in the reader"), [&] {
        // Waits for a size above 0, which means that a paragraph is on screen, and keeps it as the
        // measure for the change below.
        bodySize = readerBodySize(journey);
        return bodySize > 0;
    }));
    journey.click(journey.waitForWidget(QStringLiteral("reader-settings")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("settings-dialog")));
    journey.waitFor<QAbstractSlider>(QStringLiteral("settings-font-slider"))
        ->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Strictly larger than before, while the dialog is still open: the page has to follow the
    // slider at once and not only after closing.
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the reader's text to grow"), [&] { return readerBodySize(journey) > bodySize; }))
        << bodySize << " then " << readerBodySize(journey);
    journey.screenshot(QStringLiteral("step-6-settings-from-reader.png"));
    journey.click(journey.waitForWidget(QStringLiteral("settings-close")));
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the dialog to close"), [&] { return !journey.visible(QStringLiteral("settings-dialog")); }));
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));

    journey.beginStep(QStringLiteral("7. switch the interface to Zaze: the home page lays out right to left"));
    QWidget *homePage = journey.waitForWidget(QStringLiteral("homePage"));
    ASSERT_TRUE(homePage);
    // Checked before the switch, so the direction found afterwards is known to come from it.
    EXPECT_EQ(homePage->layoutDirection(), Qt::LeftToRight);
    journey.click(journey.waitForWidget(QStringLiteral("home-discovery-script-toggle")));
    QString mismatch;
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the home page to lay out right to left in Zaze"), [&] {
        // The assignment inside the condition is meant: it keeps the last reason for the message,
        // and an empty one ends the wait.
        return (mismatch = zazeLayoutMismatch(journey)).isEmpty();
    })) << mismatch.toStdString();
    journey.screenshot(QStringLiteral("step-7-zaze-home.png"));

    journey.beginStep(QStringLiteral("7. an article opened afterwards reads right to left in Zaze"));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("an article in a home row"), [&] {
        for (QWidget *section : journey.visibleWithPrefix(QStringLiteral("home-text-section-")))
            journey.reveal(section);
        // Chosen anew, since the row may show another article first by now.
        article = homeArticle(journey);
        return !article.isEmpty();
    }));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("home-text-") + article));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("article-reader-segments")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the article right to left in Arabic letters"), [&] {
        // Direction and letters are asked for together: a page only mirrored, or only transcribed,
        // does not pass.
        QWidget *segments = journey.visible(QStringLiteral("article-reader-segments"));
        return segments && segments->layoutDirection() == Qt::RightToLeft && hasArabicLetters(allText(segments));
    })) << allText(journey.visible(QStringLiteral("article-reader-segments"))).left(200).toStdString();
    journey.screenshot(QStringLiteral("step-7-zaze-article.png"));
    journey.click(journey.waitForWidget(QStringLiteral("article-reader-back")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the home page with no article over it"), [&] {
        return journey.visible(QStringLiteral("homePage")) && !journey.visible(QStringLiteral("article-reader-screen"));
    }));
}

// Has no ordinary end. A failed ASSERT returns early and the process quits without the marker,
// which runPhase counts as a failure; success is the kill in the last line.
TEST(JourneyPhase, KilledMidDownload)
{
    if (!inJourney())
        GTEST_SKIP() << "a phase of the journey; Journey.* runs it";
    JourneyDriver journey(journeyHome(), journeyPort());
    const StandInCatalogue catalogue(AssetBundle::root());
    const QString cutBook = cutOffBook(catalogue);

    journey.beginStep(
        QStringLiteral("8. a book's download cut off: the program is killed while its content is half written"));
    BackendStandIn backEnd({BackendStandIn::kDefaultHost}, journeyPort());
    catalogue.serve(backEnd);
    auto held = std::make_shared<StandInGate>();
    // Set before the launch, and this time the server is up from the start. The gate is never
    // opened, so the second half cannot arrive.
    holdBack(backEnd, catalogue, cutBook, held);
    journey.launch();
    journey.click(journey.waitForWidget(QStringLiteral("home-tab-catalog"), 30s));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server's four books on the bookshelf"),
        [&] { return journey.visibleWithPrefix(QStringLiteral("bookshelf-card-stand-in-")).size() == 4; }));
    const QString cardName = QStringLiteral("bookshelf-card-") + cutBook;
    QWidget *card = journey.waitForWidget(cardName);
    ASSERT_TRUE(card);
    journey.reveal(card);
    QWidget *download = childNamed(card, QStringLiteral("bookshelf-card-download"));
    ASSERT_TRUE(download) << "the card offers no download: " << shownNames(card).toStdString();
    journey.click(download);
    // The gate tells that the server got as far as the second half, the working file that the
    // program has begun to write. Killing on only one of them could come too early.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("half of the book's content taken while the server holds the rest"),
        [&] { return held->isReached() && halfWritten(cutBook); }))
        << "the server " << (held->isReached() ? "holds" : "was not asked for") << " the rest";
    // As the system kills a program: no quit path runs, nothing is flushed or renamed.
    std::printf("%s\n", kKilledMidWrite);
    // Into a pipe, standard output is buffered, and SIGKILL leaves no chance to empty the buffer.
    // Without this flush the marker would be lost and the planned kill reported as a crash.
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
}

// First looks at the files and the keyring, then starts the program with no server and compares
// what it shows. A server comes up only inside one block near the end, to finish the download that
// was cut off.
TEST(JourneyPhase, Restart)
{
    if (!inJourney())
        GTEST_SKIP() << "a phase of the journey; Journey.* runs it";
    JourneyDriver journey(journeyHome(), journeyPort());
    const StandInCatalogue catalogue(AssetBundle::root());
    const QString shelfBook = catalogue.bookIds().at(2);
    const QString homeBook = catalogue.bookIds().at(0);

    journey.beginStep(QStringLiteral("8. what the first run saved"));
    // Read before launch(), so it holds what the earlier runs saved and not what this one may
    // write.
    const QJsonObject saved = savedPreferences();
    // Compared with a JSON true: a missing key gives an undefined value, which is not equal to it.
    EXPECT_EQ(saved.value(QStringLiteral("zelmora.global_useZazeScript")), QJsonValue(true));
    EXPECT_TRUE(
        saved.value(QStringLiteral("zelmora.user_data")).toString().contains(QStringLiteral("stand-in-user-1")));
    for (const QString &id : {shelfBook, homeBook}) {
        EXPECT_EQ(saved.value(QStringLiteral("zelmora.book_downloaded_") + id), QJsonValue(true)) << id.toStdString();
        EXPECT_GT(QFileInfo(bookFile(id)).size(), 0) << id.toStdString();
    }
    EXPECT_EQ(saved.value(QStringLiteral("zelmora.book_page_turn_mode_") + homeBook), QJsonValue(true))
        << "the book read in pages";
    const QString cutBook = cutOffBook(catalogue);
    // The mark must not be there before the content is in place, or the program would offer a book
    // it does not have.
    EXPECT_FALSE(saved.contains(QStringLiteral("zelmora.book_downloaded_") + cutBook)) << "the book cut off";
    EXPECT_TRUE(bookFile(cutBook).isEmpty()) << "the book cut off has content: " << bookFile(cutBook).toStdString();
    if (qEnvironmentVariableIsSet(kKeyringVariable)) {
        // The session's tokens, in the keyring and nowhere else.
        KeychainSecureStore keyring;
        const std::optional<QString> access = QCoro::waitFor(keyring.read(TokenStore::kAccessTokenKey));
        EXPECT_TRUE(access && access->endsWith(QStringLiteral(".stand-in"))) << "the access token in the keyring";
        EXPECT_EQ(QCoro::waitFor(keyring.read(TokenStore::kRefreshTokenKey)),
            std::optional<QString>(QStringLiteral("stand-in-refresh")));
        for (auto entry = saved.begin(); entry != saved.end(); ++entry) {
            // QJsonDocument holds only an object or an array, so the value is wrapped in an array
            // to turn it into text. That way strings, numbers and nested objects can all be
            // searched for the tokens.
            const QString value = QString::fromUtf8(QJsonDocument(QJsonArray {entry.value()}).toJson());
            // The access token is searched for only when one was read; the check above has already
            // reported it missing otherwise.
            EXPECT_FALSE((access && value.contains(*access)) || value.contains(QStringLiteral("stand-in-refresh")))
                << "a token in the preferences under " << entry.key().toStdString() << ": " << value.toStdString();
        }
    }

    journey.beginStep(QStringLiteral("8. start again with the server gone: the script choice is kept"));
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 30s));
    QString mismatch;
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the home page right to left in Zaze, as left"), [&] {
        return (mismatch = zazeLayoutMismatch(journey)).isEmpty();
    })) << mismatch.toStdString();

    journey.beginStep(QStringLiteral("8. the session is kept"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the profile to show the signed-in reader"), [&] {
        const auto *name = qobject_cast<QLabel *>(journey.visible(QStringLiteral("profile-name")));
        return name && name->text().contains(StandInCatalogue::kUsername)
            && !journey.visible(QStringLiteral("profile-login"));
    }));

    journey.beginStep(QStringLiteral("8. the bookshelf lists the server's books and the downloaded ones"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    journey.click(journey.waitForWidget(QStringLiteral("home-tab-catalog")));
    // No server runs at this point, so the four cards can only come from what the program stored.
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the server's four books on the bookshelf"),
        [&] { return journey.visibleWithPrefix(QStringLiteral("bookshelf-card-stand-in-")).size() == 4; }));
    for (const QString &id : {shelfBook, homeBook}) {
        const QString cardName = QStringLiteral("bookshelf-card-") + id;
        QWidget *card = journey.visible(cardName);
        ASSERT_TRUE(card) << id.toStdString();
        journey.reveal(card);
        // The cards come from the stored shelf first; each book's downloaded state follows from the device.
        EXPECT_TRUE(journey.waitUntil(
            QStringLiteral("the card of ") + id + QStringLiteral(" to say it is downloaded"),
            [&] { return shownChild(journey, cardName, QStringLiteral("bookshelf-card-downloaded")) != nullptr; }, 10s))
            << id.toStdString() << " shows " << shownNames(journey.visible(cardName)).toStdString();
    }

    journey.beginStep(QStringLiteral("8. the book read before opens in pages where it was left"));
    journey.click(journey.visible(QStringLiteral("bookshelf-thumb-") + homeBook));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("wordViewerScreen")));
    const std::optional<int> leftPage = readLeftAt(QStringLiteral("page"));
    const std::optional<int> leftPages = readLeftAt(QStringLiteral("pages"));
    const std::optional<int> leftSegment = readLeftAt(QStringLiteral("segment"));
    // All three are read through their optionals below, so the step ends here when one is missing.
    ASSERT_TRUE(leftPage && leftPages && leftSegment) << "the first run did not say where it left the book";
    // The segment the first run left at the top of its pages is on the pages shown; the page number is the same
    // while the book breaks into as many pages.
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the pages that hold segment %1, as left").arg(*leftSegment),
        [&] {
            const std::optional<std::pair<int, int>> pages = shownPage(journey);
            // Left on page 5 of 12, the book must open on 5 if it still has 12 pages. If it now
            // has 14, a page holding the segment will do.
            return pages && segmentsOnPage(journey).contains(*leftSegment)
                && (pages->second != *leftPages || pages->first == *leftPage);
        }))
        << shownPageText(journey).toStdString() << " (left on page " << *leftPage << " of " << *leftPages
        << "), segments shown: " << describe(segmentsOnPage(journey)).toStdString();

    journey.beginStep(
        QStringLiteral("8. the underline made before is drawn on its page, and its menu offers to remove it"));
    const std::optional<int> underlined = readLeftAt(QStringLiteral("underlined"));
    ASSERT_TRUE(underlined) << "the first run did not say which segment it underlined";
    // The underlined segment may have moved past the page shown, since the text was made larger
    // after it was underlined.
    ASSERT_TRUE(turnToSegment(journey, *underlined))
        << "segment " << *underlined << " is not on " << shownPageText(journey).toStdString() << " nor the next ones";
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("a line under every word of segment %1").arg(*underlined),
        [&] { return drawnUnderlined(journey, *underlined); }));
    journey.screenshot(QStringLiteral("step-8-underline-kept.png"));
    openContextMenu(segmentOnPage(journey, *underlined));
    auto *underline = journey.waitFor<QAbstractButton>(QStringLiteral("segment-action-underline"));
    ASSERT_TRUE(underline);
    // The interface is in Zaze by now, so the expected words go through the program's own
    // transformer before they are compared.
    EXPECT_TRUE(underline->text().endsWith(
        ZazeTextTransformer::transformText(QStringLiteral("Астын сызуды алып тастау"), true)))
        << underline->text().toStdString();
    // Closes the menu without choosing anything, so the underline stays.
    journey.pressKey(Qt::Key_Escape);
    ASSERT_TRUE(journey.waitUntil(
        QStringLiteral("the menu to close"), [&] { return !journey.visible(QStringLiteral("segment-actions")); }));

    // Missing when no sound output was there to play into; then no place was kept, and the whole
    // step is left out.
    if (const std::optional<int> spoken = readLeftAt(QStringLiteral("spokenSegment"))) {
        journey.beginStep(QStringLiteral("8. read aloud again: the first word highlighted is where the voice stopped"));
        // Converted through a variant, so the number is read whether it was stored as a number or
        // as text.
        EXPECT_EQ(saved.value(QStringLiteral("zelmora.book_tts_segment_") + homeBook).toVariant().toInt(), *spoken)
            << "the read-aloud place kept";
        // Read-aloud starts at the kept place when the page shown holds it.
        ASSERT_TRUE(turnToSegment(journey, *spoken))
            << "segment " << *spoken << " is not on " << shownPageText(journey).toStdString() << " nor the next ones";
        journey.click(journey.waitForWidget(QStringLiteral("tts-orb")));
        std::optional<SpokenWord> word;
        // Ends with the first highlight seen, because the check is about where the voice begins
        // and it moves on from there.
        ASSERT_TRUE(journey.waitUntil(
            QStringLiteral("the first highlighted word"),
            [&] {
                word = spokenWord(journey);
                return word.has_value();
            },
            40s))
            << describe(dockState(journey)).toStdString();
        EXPECT_EQ(word->segment, *spoken)
            << describe(word).toStdString() << " on " << describe(segmentsOnPage(journey)).toStdString();
        journey.screenshot(QStringLiteral("step-8-read-aloud-again.png"));
        journey.click(journey.waitForWidget(QStringLiteral("tts-dock-close")));
        ASSERT_TRUE(journey.waitForWidget(QStringLiteral("tts-orb")));
    }

    journey.beginStep(QStringLiteral("8. the bookmark is listed"));
    journey.click(journey.waitForWidget(QStringLiteral("reader-bookmarks")));
    EXPECT_TRUE(journey.waitForWidget(QStringLiteral("reader-bookmark-row-0")));
    journey.click(journey.waitForWidget(QStringLiteral("reader-back")));

    journey.beginStep(QStringLiteral("8. the liked and the saved article are listed in the profile"));
    journey.click(journey.waitForWidget(QStringLiteral("bookshelf-back")));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-profile")));
    // Each pair is the menu row and the sheet it opens; both sheets go through the same steps,
    // first for their content and then for their script.
    for (const auto &[row, sheet] :
        {std::pair {QStringLiteral("profile-menu-liked"), QStringLiteral("profile-liked-sheet")},
            std::pair {QStringLiteral("profile-menu-saved"), QStringLiteral("profile-saved-sheet")}}) {
        ASSERT_TRUE(journey.revealAndClick(row));
        EXPECT_TRUE(journey.waitUntil(sheet + QStringLiteral(" to list the article"), [&] {
            QWidget *shownSheet = journey.visible(sheet);
            // The saved sheet lists the downloaded books too, the articles under a heading of their own.
            return shownSheet && !shownSheet->findChildren<QWidget *>(QStringLiteral("sheet-card")).isEmpty()
                && (sheet != QLatin1String("profile-saved-sheet")
                    || shownSheet->findChild<QWidget *>(QStringLiteral("profile-sheet-articles")));
        })) << shownNames(journey.visible(sheet)).toStdString();
        EXPECT_TRUE(journey.waitUntil(sheet + QStringLiteral(" in Zaze"), [&] {
            QWidget *shownSheet = journey.visible(sheet);
            return shownSheet && hasArabicLetters(allText(shownSheet));
        })) << allText(journey.visible(sheet)).left(200).toStdString();
        journey.screenshot(sheet + QStringLiteral(".png"));
        journey.pressKey(Qt::Key_Escape);
        EXPECT_TRUE(journey.waitUntil(sheet + QStringLiteral(" to close"), [&] { return !journey.visible(sheet); }));
    }

    journey.beginStep(QStringLiteral("8. sign out from the profile: the session's tokens go"));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("profile-menu-logout")));
    journey.click(journey.waitForWidget(QStringLiteral("confirm-accept")));
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the profile to offer signing in"),
        [&] { return journey.visible(QStringLiteral("profile-login")) != nullptr; }));
    if (qEnvironmentVariableIsSet(kKeyringVariable)) {
        KeychainSecureStore keyring;
        // Asks the keyring itself, so signing out has to remove the token and not only change what
        // the profile shows.
        EXPECT_FALSE(QCoro::waitFor(keyring.read(TokenStore::kRefreshTokenKey))) << "the refresh token left behind";
    }
    journey.screenshot(QStringLiteral("step-8-signed-out.png"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    journey.click(journey.waitForWidget(QStringLiteral("home-tab-catalog")));

    {
        journey.beginStep(QStringLiteral("8. the server is back for a while: the book cut off downloads whole"));
        // Lives only inside this block: at the closing brace the server is gone again, as the last
        // step needs.
        BackendStandIn backEnd({BackendStandIn::kDefaultHost}, journeyPort());
        catalogue.serve(backEnd);
        const QString cardName = QStringLiteral("bookshelf-card-") + cutBook;
        QWidget *card = journey.waitForWidget(cardName);
        ASSERT_TRUE(card);
        journey.reveal(card);
        // After the kill the card must still offer the download, otherwise the click that follows
        // would have nothing to start.
        EXPECT_FALSE(shownChild(journey, cardName, QStringLiteral("bookshelf-card-downloaded")));
        journey.click(childNamed(card, QStringLiteral("bookshelf-card-download")));
        ASSERT_TRUE(journey.waitUntil(QStringLiteral("the card to say the book is downloaded"),
            [&] { return shownChild(journey, cardName, QStringLiteral("bookshelf-card-downloaded")) != nullptr; }));
        EXPECT_GT(QFileInfo(bookFile(cutBook)).size(), 0);
        // The working files of the killed run have to go as well, and not stay beside the finished
        // book.
        EXPECT_FALSE(halfWritten(cutBook)) << "what the cut download had written is gone";
    }

    journey.beginStep(QStringLiteral("8. the downloaded book opens in the reader without the server"));
    journey.click(journey.waitForWidget(QStringLiteral("bookshelf-thumb-") + shelfBook));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("wordViewerScreen")));
    // The text shows in Zaze now, so the check asks for Arabic letters and not for the book's
    // words as they stand in its file.
    EXPECT_TRUE(journey.waitUntil(QStringLiteral("the book's text in the reader"),
        [&] { return !readerText(journey).isEmpty() && hasArabicLetters(readerText(journey)); }));
    const QWidget *reader = journey.visible(QStringLiteral("wordViewerScreen"));
    EXPECT_TRUE(reader && reader->layoutDirection() == Qt::RightToLeft);
    journey.screenshot(QStringLiteral("step-6-reader-offline.png"));
    EXPECT_TRUE(journey.waitForWidget(QStringLiteral("reader-title")));

    // The window now goes with the reader over the bookshelf and its author circles: quitting there once crashed,
    // as the theme's restore laid out screens half destroyed.
}
