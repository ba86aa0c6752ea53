// The running program against a back end whose answers arrive whole but lie: for each family of its routes, every
// kind of spoiled content in turn (hostile and other ids, numbers out of range and NaN, status words in another
// case, lists of 100,000 items, swapped types, addresses of other schemes). After each round the window says
// nothing raw (no address, no English failure, no spoiled value), the program wrote nothing outside its own
// folders and no file or list without bound, its UI thread kept answering, and the books on the device are as
// they were. Each group of families runs in one process of its own, round after round, not a process per case.
#include "app/platform/files/asset_bundle.h"
#include "app/widgets/kit/snack_bar.h"
#include "tests/host/journey/hostile_families.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/phase_process.h"
#include "tests/support/test_paths.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"
#include "tools/stand_in/stand_in_content_fault.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace hostileServer {
namespace {

const char *const kHomeVariable = "ZELMORA_HOSTILE_HOME";
// Past this a file is one of the program's own unbounded making (the biggest it keeps is a book of a few MB).
constexpr qint64 kFileLimitBytes = 256LL * 1024 * 1024;
// Past this many widgets a list was drawn whole.
constexpr int kWidgetLimit = 40'000;
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kMemoryLimitBytes = 12LL * 1024 * 1024 * 1024;
#else
constexpr qint64 kMemoryLimitBytes = 3LL * 1024 * 1024 * 1024;
#endif

bool isMessage(const QWidget *widget);

struct ShownText {
    QString widget;
    QString text;
    bool message = false;
};

// What the reader can read anywhere in the program's windows now, each text with the name of its widget.
std::vector<ShownText> shownTexts()
{
    std::vector<ShownText> texts;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!widget->isVisible() || !widget->window()->isVisible())
            continue;
        QString text;
        if (const auto *label = qobject_cast<QLabel *>(widget))
            text = label->text();
        else if (const auto *button = qobject_cast<QAbstractButton *>(widget))
            text = button->text();
        else if (const auto *snack = qobject_cast<SnackBar *>(widget))
            text = snack->shownText();
        else if (const auto *field = qobject_cast<QLineEdit *>(widget))
            text = field->text();
        else if (const auto *plain = qobject_cast<QPlainTextEdit *>(widget))
            text = plain->toPlainText();
        else
            text = JourneyDriver::shownText(widget);
        if (!text.trimmed().isEmpty())
            texts.push_back({widget->objectName(), text, isMessage(widget)});
    }
    return texts;
}

// Why a shown text is raw, or nothing: a spoiled value, an address, an English failure or a status word as the
// server spells it.
QString rawness(const QString &text)
{
    static const QStringList spoiled {StandInContentFaults::kEscapeMarker, QStringLiteral("../"), QStringLiteral("%2e"),
        QStringLiteral("javascript:"), QStringLiteral("file:/"), QStringLiteral("ftp:/"), QStringLiteral("smb:/"),
        QStringLiteral("data:text"), QStringLiteral("://"), QStringLiteral("NaN"), QStringLiteral("Infinity"),
        QStringLiteral("1000000000000000000"), QStringLiteral("e+18"), QStringLiteral("e18")};
    for (const QString &mark : spoiled) {
        if (text.contains(mark, Qt::CaseInsensitive))
            return QStringLiteral("shows \"%1\"").arg(mark);
    }
    static const QRegularExpression english(
        QStringLiteral(
            "\\b(error|failed|failure|invalid|exception|unexpected|unknown|undefined|null|timeout|network|json|html|"
            "completed|queued|processing|pending|running|cancell?ed|approved|rejected)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch found = english.match(text); found.hasMatch())
        return QStringLiteral("shows the English \"%1\"").arg(found.captured(1));
    static const QRegularExpression negative(QStringLiteral("(^|[\\s(/])[-−]\\d"));
    if (negative.match(text).hasMatch())
        return QStringLiteral("shows a negative number");
    return {};
}

// Whether the widget, or one it sits in, is there to tell the reader something: a snack bar, an error, an empty
// list's or an offline note.
bool isMessage(const QWidget *widget)
{
    static const QRegularExpression named(QStringLiteral("error|empty|message|notice|offline|retry|fail|unavailable"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (qobject_cast<const SnackBar *>(at) || named.match(at->objectName()).hasMatch())
            return true;
    }
    return false;
}

bool isKazakhSentence(const QString &text)
{
    static const QRegularExpression cyrillicWords(QStringLiteral("[\\x{0400}-\\x{04FF}]{2,}"));
    return cyrillicWords.globalMatch(text).hasNext();
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The processor time of every thread but the UI thread, whose waits here poll the event loop.
double workerCpuSeconds()
{
    const long ticks = sysconf(_SC_CLK_TCK);
    double total = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task.toLongLong() == qint64(getpid()))
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Past the name in parentheses: utime and stime are the 12th and 13th fields.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += double(fields[11].toLongLong() + fields[12].toLongLong());
    }
    return total / double(ticks);
}

// The rounds of one group of families against one run of the program.
class HostileRounds {
public:
    HostileRounds(JourneyDriver &journey, BackendStandIn &backEnd, QString root)
        : m_journey(journey)
        , m_backEnd(backEnd)
        , m_root(std::move(root))
        , m_home(m_root + QStringLiteral("/home"))
    {
        connect();
    }

    ~HostileRounds()
    {
        m_stop = true;
        if (m_watchdog.joinable())
            m_watchdog.join();
    }

    // What must outlast every round: the books on the device, and the folders outside the program's own.
    void remember()
    {
        m_books = bookHashes();
        m_rootEntries = QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        m_homeEntries = QDir(m_home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        m_tempEntries = QDir::temp().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void run(const HostileFamily &family, int familyIndex)
    {
        int reached = 0;
        // ZELMORA_HOSTILE_KINDS="NaN" runs the faults whose names hold that text.
        const QString kinds = qEnvironmentVariable("ZELMORA_HOSTILE_KINDS");
        QList<StandInContentFault> order = family.kinds;
        if (order.isEmpty()) {
            for (int kind = 0; kind < StandInContentFaults::kFaultCount; ++kind)
                order.append(StandInContentFault(kind));
        }
        for (const StandInContentFault fault : order) {
            const int kind = int(fault);
            if (!kinds.isEmpty() && !StandInContentFaults::name(fault).contains(kinds))
                continue;
            const int variant = (familyIndex + kind) % StandInContentFaults::variantCount(fault);
            reached += round(family, fault, variant) ? 1 : 0;
        }
        EXPECT_TRUE(reached > 0 || !kinds.isEmpty())
            << family.name.toStdString() << ": no round reached the family's routes";
        checkIdle(family.name);
    }

private:
    void connect()
    {
        m_beat.setInterval(100);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            m_lastBeat = QDateTime::currentMSecsSinceEpoch();
            collect();
        });
        m_beat.start();
        m_lastBeat = QDateTime::currentMSecsSinceEpoch();
        // A UI thread that stops answering never returns to the rounds: this thread names the round and ends it.
        m_watchdog = std::thread([this] {
            const qint64 limit = 45'000LL * JourneyDriver::kPaceFactor;
            while (!m_stop) {
                std::this_thread::sleep_for(200ms);
                if (QDateTime::currentMSecsSinceEpoch() - m_lastBeat > limit) {
                    const std::lock_guard lock(m_roundMutex);
                    std::printf("[hostile] FAILURE: the UI thread has not answered for %lld s in %s\n",
                        static_cast<long long>(limit / 1000), qPrintable(m_round));
                    std::fflush(stdout);
                    std::abort();
                }
            }
        });
    }

    // Every text shown during a round, gathered as it goes: a snack bar lasts only a few seconds.
    void collect()
    {
        if (!m_collecting)
            return;
        for (const ShownText &shown : shownTexts()) {
            m_seen.insert({shown.text, shown.widget});
            if (shown.message && isKazakhSentence(shown.text)) {
                m_messageSeen = true;
                if (!m_messages.contains(shown.text))
                    m_messages.append(shown.text);
            }
        }
    }

    bool contentShown(const HostileFamily &family) const
    {
        for (const QString &name : family.content) {
            if (!m_journey.visibleWithPrefix(name).isEmpty())
                return true;
        }
        return false;
    }

    bool round(const HostileFamily &family, StandInContentFault fault, int variant)
    {
        const QString name = family.name + QStringLiteral(" / ") + StandInContentFaults::name(fault)
            + QStringLiteral(" (form %1)").arg(variant);
        {
            const std::lock_guard lock(m_roundMutex);
            m_round = name;
        }
        m_journey.beginStep(QStringLiteral("[hostile] ") + name);
        auto spoiled = std::make_shared<std::atomic<int>>(0);
        m_backEnd.spoil([prefixes = family.prefixes, fault, variant, spoiled](const StandInRequest &request,
                            const StandInAnswer &answer) -> std::optional<StandInAnswer> {
            const bool inFamily = std::any_of(
                prefixes.begin(), prefixes.end(), [&](const QString &at) { return request.path.startsWith(at); });
            if (!inFamily || answer.status != 200
                || !answer.headers.value("Content-Type").value_or(QByteArray()).contains("json"))
                return std::nullopt;
            const std::optional<QByteArray> body
                = StandInContentFaults::apply(fault, answer.pieces.isEmpty() ? answer.body : answer.pieces.join(),
                    quint64(variant), request.path, StandInContentFaults::Reach::every);
            if (!body)
                return std::nullopt;
            ++*spoiled;
            return StandInAnswer::json(*body);
        });
        m_seen.clear();
        m_messages.clear();
        m_messageSeen = false;
        m_collecting = true;
        family.visit(m_journey);
        // At rest: the page shows what it could make of the answers, or says why it cannot.
        // A fault that fits none of the family's answers spoils nothing: its round ends once the page is shown.
        const QDeadlineTimer deadline(15s * JourneyDriver::kPaceFactor);
        const QDeadlineTimer unspoiled(3s * JourneyDriver::kPaceFactor);
        while (!deadline.hasExpired()
            && !((*spoiled > 0 || unspoiled.hasExpired()) && (contentShown(family) || m_messageSeen)))
            m_journey.settle(100ms);
        m_journey.settle(600ms);
        collect();
        m_collecting = false;
        m_backEnd.spoil(nullptr);
        const bool reached = *spoiled > 0;
        const QString messages = m_messages.isEmpty()
            ? QString()
            : QStringLiteral(" (") + m_messages.join(QStringLiteral("; ")).left(300) + u')';
        std::printf("[hostile] %s: %d answers spoiled; %s%s\n", qPrintable(name), spoiled->load(),
            contentShown(family) ? "its content shown"
                : m_messageSeen  ? "a message shown"
                                 : "neither shown",
            qPrintable(messages));
        if (reached) {
            EXPECT_TRUE(contentShown(family) || m_messageSeen)
                << name.toStdString() << ": the page shows neither what it could read nor a Kazakh message";
        }
        for (const auto &[text, widget] : m_seen) {
            const QString why = rawness(text);
            EXPECT_TRUE(why.isEmpty()) << name.toStdString() << ": " << widget.toStdString() << ' ' << why.toStdString()
                                       << ": " << text.left(300).toStdString();
        }
        checkFolders(name);
        EXPECT_LT(QApplication::allWidgets().size(), kWidgetLimit) << name.toStdString() << ": a list drawn whole";
        EXPECT_LT(residentBytes(), kMemoryLimitBytes) << name.toStdString() << ": memory without bound";
        goHome();
        return reached;
    }

    // Nothing of a spoiled answer named a file anywhere, nothing grew without bound, nothing was made beside the
    // program's folders, and the books on the device are whole.
    void checkFolders(const QString &round)
    {
        QDirIterator files(m_root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QFileInfo info = files.fileInfo();
            EXPECT_FALSE(path.contains(StandInContentFaults::kEscapeMarker)
                || path.contains(QLatin1String("%2e"), Qt::CaseInsensitive))
                << round.toStdString() << ": a file named from the server's answer: " << path.toStdString();
            EXPECT_LT(info.isFile() ? info.size() : 0, kFileLimitBytes)
                << round.toStdString() << ": " << path.toStdString() << " holds " << info.size() << " bytes";
        }
        for (const QString &entry : QDir::temp().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            EXPECT_TRUE(m_tempEntries.contains(entry) || !entry.contains(StandInContentFaults::kEscapeMarker))
                << round.toStdString() << ": " << entry.toStdString() << " in the shared temporary folder";
        }
        EXPECT_EQ(QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), m_rootEntries)
            << round.toStdString() << ": written beside the reader's HOME";
        // The program's own folders (the XDG ones, and Documents while its internals still live there).
        static const QStringList own {
            QStringLiteral(".cache"), QStringLiteral(".config"), QStringLiteral(".local"), QStringLiteral("Documents")};
        for (const QString &entry : QDir(m_home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            EXPECT_TRUE(m_homeEntries.contains(entry) || own.contains(entry))
                << round.toStdString() << ": made ~/" << entry.toStdString();
        }
        const std::map<QString, QByteArray> books = bookHashes();
        for (const auto &[path, hash] : m_books) {
            const auto kept = books.find(path);
            EXPECT_TRUE(kept != books.end() && kept->second == hash)
                << round.toStdString() << ": the book on the device changed or went: " << path.toStdString();
        }
    }

    // A worker left spinning (a loop to 1e18) keeps the process busy once the window is idle.
    void checkIdle(const QString &family)
    {
        m_journey.settle(1s);
        double busy = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const double before = workerCpuSeconds();
            m_journey.settle(1500ms);
            busy = (workerCpuSeconds() - before) / (1.5 * JourneyDriver::kPaceFactor);
            if (busy < 0.8)
                return;
        }
        ADD_FAILURE() << family.toStdString() << ": the idle program still keeps " << busy
                      << " of a processor busy after its rounds";
    }

    std::map<QString, QByteArray> bookHashes() const
    {
        std::map<QString, QByteArray> hashes;
        QDirIterator files(
            m_home, {QStringLiteral("book_segments.json")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!path.contains(QLatin1String("/.download-")) && file.open(QIODevice::ReadOnly))
                hashes[path] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        }
        return hashes;
    }

    // Back to the home tab as a reader does: menus and dialogs closed, back until the home page.
    void goHome()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popup->close();
            } else if (QWidget *modal = QApplication::activeModalWidget()) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            } else if (!m_journey.visible(QStringLiteral("homePage"))) {
                m_journey.pressKey(Qt::Key_Left, Qt::AltModifier);
            } else {
                hostileFamilies::tapIfShown(m_journey, QStringLiteral("home-root-tab-home"));
                m_journey.settle(200ms);
                return;
            }
            m_journey.settle(250ms);
        }
        ADD_FAILURE() << "the home page was not reached again; shown: "
                      << m_journey.visibleNames().join(u' ').left(2000).toStdString();
    }

    JourneyDriver &m_journey;
    BackendStandIn &m_backEnd;
    QString m_root;
    QString m_home;
    std::map<QString, QByteArray> m_books;
    QStringList m_rootEntries;
    QStringList m_homeEntries;
    QStringList m_tempEntries;
    std::set<std::pair<QString, QString>> m_seen;
    bool m_messageSeen = false;
    QStringList m_messages;
    bool m_collecting = false;
    QTimer m_beat;
    std::atomic<qint64> m_lastBeat {0};
    std::atomic<bool> m_stop {false};
    std::thread m_watchdog;
    std::mutex m_roundMutex;
    QString m_round;
};

// Signs in as the stand-in's reader and downloads one of its books, the reader's own data the rounds must keep.
void prepare(JourneyDriver &journey, const StandInCatalogue &catalogue)
{
    journey.beginStep(QStringLiteral("[hostile] sign in and download a book"));
    hostileFamilies::signIn(journey);
    if (::testing::Test::HasFailure())
        return;
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    journey.click(journey.waitForWidget(QStringLiteral("home-tab-catalog")));
    const QString card = QStringLiteral("bookshelf-card-") + catalogue.bookIds().at(0);
    QWidget *shown = journey.waitForWidget(card, 30s);
    ASSERT_TRUE(shown);
    journey.reveal(shown);
    journey.click(shown->findChild<QWidget *>(QStringLiteral("bookshelf-card-download")));
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the book downloaded"), [&] {
        QWidget *now = journey.visible(card);
        return now && now->findChild<QWidget *>(QStringLiteral("bookshelf-card-downloaded"));
    }));
    journey.click(journey.waitForWidget(QStringLiteral("bookshelf-back")));
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage")));
}

void runRounds(const std::vector<HostileFamily> &families, BackendStandIn &backEnd, JourneyDriver &journey,
    const StandInCatalogue &catalogue)
{
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 90s));
    prepare(journey, catalogue);
    if (::testing::Test::HasFatalFailure())
        return;
    const QString home = qEnvironmentVariable(kHomeVariable);
    HostileRounds rounds(journey, backEnd, QFileInfo(home).absolutePath());
    rounds.remember();
    // ZELMORA_HOSTILE_ONLY="articles" runs the families whose names hold that text, to look at one closer.
    const QString only = qEnvironmentVariable("ZELMORA_HOSTILE_ONLY");
    for (size_t at = 0; at < families.size(); ++at) {
        if (only.isEmpty() || families[at].name.contains(only))
            rounds.run(families[at], int(at));
    }
}

// The phases' common start: the stand-in with its catalogue, the program pointed at it.
struct Phase {
    Phase()
        : catalogue(AssetBundle::root())
    {
        catalogue.addVoice(testPaths::build(QStringLiteral("test-models/tts_tiny.vspl")));
        catalogue.serve(backEnd);
    }

    BackendStandIn backEnd;
    StandInCatalogue catalogue;
};

bool inPhase()
{
    return qEnvironmentVariableIsSet(kHomeVariable);
}

} // namespace
} // namespace hostileServer

TEST(HostileServer, ReadingSaysWhatItCannotReadAndKeepsTheBooks)
{
    runPhaseProcess(
        QStringLiteral("HostileServerPhase.Reading"), hostileServer::kHomeVariable, QStringLiteral("hostile-Reading"));
}

TEST(HostileServer, MediaAndCoursesSayWhatTheyCannotPlay)
{
    runPhaseProcess(
        QStringLiteral("HostileServerPhase.Media"), hostileServer::kHomeVariable, QStringLiteral("hostile-Media"));
}

TEST(HostileServer, AssistantsSayWhatTheyCannotDo)
{
    runPhaseProcess(QStringLiteral("HostileServerPhase.Assistants"), hostileServer::kHomeVariable,
        QStringLiteral("hostile-Assistants"));
}

TEST(HostileServerPhase, Reading)
{
    if (!hostileServer::inPhase())
        GTEST_SKIP() << "a group of HostileServer.*, which starts it";
    hostileServer::Phase phase;
    JourneyDriver journey(qEnvironmentVariable(hostileServer::kHomeVariable), phase.backEnd.port());
    const QStringList fresh
        = hostileFamilies::addBooks(phase.backEnd, phase.catalogue, StandInContentFaults::kFaultCount);
    hostileServer::runRounds(hostileFamilies::reading(fresh), phase.backEnd, journey, phase.catalogue);
}

TEST(HostileServerPhase, Media)
{
    if (!hostileServer::inPhase())
        GTEST_SKIP() << "a group of HostileServer.*, which starts it";
    hostileServer::Phase phase;
    JourneyDriver journey(qEnvironmentVariable(hostileServer::kHomeVariable), phase.backEnd.port());
    hostileServer::runRounds(hostileFamilies::media(), phase.backEnd, journey, phase.catalogue);
}

TEST(HostileServerPhase, Assistants)
{
    if (!hostileServer::inPhase())
        GTEST_SKIP() << "a group of HostileServer.*, which starts it";
    hostileServer::Phase phase;
    JourneyDriver journey(qEnvironmentVariable(hostileServer::kHomeVariable), phase.backEnd.port());
    hostileServer::runRounds(hostileFamilies::assistants(), phase.backEnd, journey, phase.catalogue);
}
