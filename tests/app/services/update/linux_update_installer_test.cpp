/*
 * Follows a Linux update from the archive to the started program. Archives written entry by entry
 * show which ones are accepted as a release, and small folder trees show what counts as an install
 * folder. The generated installer script is then run by a real bash on temporary folders, with
 * little scripts in place of the programs it calls, which record their arguments or fail on
 * purpose. The last test joins the steps: it packs a release with the project's packaging script,
 * serves it over HTTP, downloads it and lets the installer swap it in.
 */
#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/update/linux_update_installer.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The type decides which of the other fields counts: content is written for regular files, and
// link for symbolic links.
struct TarEntry {
    QString name;
    mode_t type = AE_IFREG;
    QByteArray content;
    // The target of a symbolic link.
    QString link;
};

// A gzip-compressed tar archive of exactly these entries, names written as given.
void writeTarGz(const QString &path, const std::vector<TarEntry> &entries)
{
    archive *writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    // An ASSERT in a helper leaves just this helper; the failure is recorded, but the calling test
    // goes on.
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const TarEntry &item : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.toUtf8().constData());
        archive_entry_set_filetype(entry, item.type);
        archive_entry_set_perm(entry, item.type == AE_IFDIR ? 0755 : 0755);
        // The size is part of the header, so it has to be set before the header is written.
        // Entries other than regular files carry no data and get 0.
        archive_entry_set_size(entry, item.type == AE_IFREG ? item.content.size() : 0);
        if (item.type == AE_IFLNK)
            archive_entry_set_symlink(entry, item.link.toUtf8().constData());
        archive_write_header(writer, entry);
        if (item.type == AE_IFREG)
            archive_write_data(writer, item.content.constData(), size_t(item.content.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and the rest of the compressed data; until then the
    // file cannot be read as a whole.
    archive_write_close(writer);
    archive_write_free(writer);
}

// When started, it writes "new" to a file beside its own bin folder. Run as <install>/bin/Zelmora
// it leaves <install>/launched, which proves both that it ran and from which folder.
const QByteArray kNewProgram = "#!/bin/bash\necho new > \"$(dirname \"$0\")/../launched\"\n";

// The order is relied on: a test below removes the program and the marker by their positions 2 and
// 3. The link at the end goes up one level from lib/ and stays inside the release, so an accepted
// archive may hold links with "..".
std::vector<TarEntry> releaseEntries()
{
    return {
        {u"Zelmora-2.5.0/"_s, AE_IFDIR},
        {u"Zelmora-2.5.0/bin/"_s, AE_IFDIR},
        {u"Zelmora-2.5.0/bin/Zelmora"_s, AE_IFREG, kNewProgram},
        {u"Zelmora-2.5.0/.zelmora-release"_s, AE_IFREG, "Zelmora-2.5.0\n"},
        {u"Zelmora-2.5.0/Resources/"_s, AE_IFDIR},
        {u"Zelmora-2.5.0/Resources/voice.onnx"_s, AE_IFREG, "model"},
        {u"Zelmora-2.5.0/lib/libfoo.so"_s, AE_IFLNK, {}, u"../Resources/voice.onnx"_s},
    };
}

// Creates the folders above the file as well, so callers can name a path in a tree that does not
// exist yet.
void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// A file that cannot be opened reads as empty, so comparing with a text that is not empty also
// proves that the file is there.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(LinuxUpdateInstallerTest, InstallFolderIsTheParentOfBinWithResourcesAndTheReleaseMarker)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(u"app/bin"_s);
    QDir(root.path()).mkpath(u"app/Resources"_s);
    writeFile(root.path() + u"/app/.zelmora-release"_s, "Zelmora-2.4.0\n");
    // Has a bin folder but neither Resources nor the marker.
    QDir(root.path()).mkpath(u"loose/bin"_s);
    // Fixed fault: a build tree (bin/ and Resources/, no marker) passed for an install folder and was swapped.
    QDir(root.path()).mkpath(u"build/bin"_s);
    QDir(root.path()).mkpath(u"build/Resources"_s);

    EXPECT_EQ(LinuxUpdateInstaller::installFolderOf(root.path() + u"/app/bin/Zelmora"_s), root.path() + u"/app"_s);
    EXPECT_EQ(LinuxUpdateInstaller::installFolderOf(root.path() + u"/build/bin/Zelmora"_s), std::nullopt);
    EXPECT_EQ(LinuxUpdateInstaller::installFolderOf(root.path() + u"/loose/bin/Zelmora"_s), std::nullopt);
    // The folder above is a valid install, but the program does not lie in bin, so the answer is
    // still empty.
    EXPECT_EQ(LinuxUpdateInstaller::installFolderOf(root.path() + u"/app/Resources/Zelmora"_s), std::nullopt);
}

TEST(LinuxUpdateInstallerTest, RefusesArchivesThatAreNotOneReleaseFolder)
{
    // Adds one entry to an otherwise good release, so a refusal can be put down to that entry.
    const auto with = [](TarEntry extra) {
        std::vector<TarEntry> entries = releaseEntries();
        entries.push_back(std::move(extra));
        return entries;
    };
    std::vector<TarEntry> withoutProgram = releaseEntries();
    // Position 2 is the program. The marker at position 3 is taken from a separate fresh list, so
    // each archive lacks one thing.
    withoutProgram.erase(withoutProgram.begin() + 2);
    std::vector<TarEntry> withoutMarker = releaseEntries();
    withoutMarker.erase(withoutMarker.begin() + 3);
    // "climbsOut" starts with the right top folder and still leaves it, so comparing the beginning
    // of a name is not enough. "linkOutside" lies directly in the top folder: its first ".."
    // reaches the extraction folder and its second goes beyond it.
    const struct {
        const char *name;
        std::vector<TarEntry> entries;
        bool accepted;
    } rows[] = {
        {"release", releaseEntries(), true},
        {"climbsOut", with({u"Zelmora-2.5.0/../x"_s, AE_IFREG, "x"}), false},
        {"parentName", with({u"../x"_s, AE_IFREG, "x"}), false},
        {"absolute", with({u"/x"_s, AE_IFREG, "x"}), false},
        {"secondTopFolder", with({u"Other/x"_s, AE_IFREG, "x"}), false},
        {"fifo", with({u"Zelmora-2.5.0/pipe"_s, AE_IFIFO}), false},
        {"linkOutside", with({u"Zelmora-2.5.0/etc"_s, AE_IFLNK, {}, u"../../etc"_s}), false},
        {"absoluteLink", with({u"Zelmora-2.5.0/passwd"_s, AE_IFLNK, {}, u"/etc/passwd"_s}), false},
        {"noProgram", withoutProgram, false},
        {"noMarker", withoutMarker, false},
    };
    QTemporaryDir root;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString archive = root.path() + u"/"_s + QString::fromLatin1(row.name) + u".tar.gz"_s;
        writeTarGz(archive, row.entries);
        const QString target = root.path() + u"/out-"_s + QString::fromLatin1(row.name);
        QDir().mkpath(target);

        // The check by itself and the extraction have to agree for each archive.
        EXPECT_EQ(LinuxUpdateInstaller::releaseTopFolder(archive).has_value(), row.accepted);
        const std::optional<QString> extracted = LinuxUpdateInstaller::extractRelease(archive, target);
        EXPECT_EQ(extracted.has_value(), row.accepted);
        if (row.accepted)
            EXPECT_EQ(readFile(*extracted + u"/bin/Zelmora"_s), kNewProgram);
        else
            EXPECT_TRUE(QDir(target).isEmpty()); // refused before anything was written
    }
    // This is where "../x" would land: from <root>/out-parentName one level up is <root>, so the
    // emptiness of the target folder could not reveal it.
    EXPECT_FALSE(QFile::exists(root.path() + u"/x"_s));
}

namespace {

// A temporary install folder running the old program, the release extracted beside the archive, and the
// script written into the updates folder, run for real with stand-in programs for the waits and the launcher.
class LinuxInstallerScriptTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        writeFile(install + u"/bin/Zelmora"_s, "#!/bin/bash\necho old\n", true);
        writeFile(install + u"/Resources/old.txt"_s, "old");
        // Creates the updates folder along with its release folder; the archive is written into
        // the former on the next line and needs it to exist.
        QDir().mkpath(updates + u"/release"_s);
        writeTarGz(archive, releaseEntries());
        release = LinuxUpdateInstaller::extractRelease(archive, updates + u"/release"_s).value_or(QString());
        ASSERT_FALSE(release.isEmpty());
        programs.kill = u"/bin/false"_s; // the application has already ended
        programs.sleep = u"/bin/true"_s;
        // The script passes an option to setsid before the program, and shift drops it. Running in
        // the foreground means the new program has written its `launched` file by the time the
        // script ends.
        programs.setsid = stub(u"setsid"_s, "shift\nexec \"$@\"\n"); // runs the program in the foreground
        // Writes down the folder it was asked to open, which is how the tests see that the script
        // reported a failure.
        programs.xdgOpen = stub(u"xdg-open"_s, "echo \"$1\" > \"" + root.path().toUtf8() + "/opened\"\n");
    }

    // Puts a small bash script under the given name into the stubs folder and returns its path,
    // ready to be set in `programs`.
    QString stub(const QString &name, const QByteArray &body)
    {
        const QString path = root.path() + u"/stubs/"_s + name;
        writeFile(path, "#!/bin/bash\n" + body, true);
        return path;
    }

    int runScript()
    {
        const QString script = updates + u"/zelmora_update_1.sh"_s;
        // The script text is made anew on each run, so a test can change `programs` up to the
        // moment it calls this.
        writeFile(script, LinuxUpdateInstaller::installerScript(programs).toUtf8(), true);
        QProcess bash;
        bash.start(u"/bin/bash"_s, {script, release, install, u"4194304"_s, archive});
        EXPECT_TRUE(bash.waitForFinished(-1));
        return bash.exitCode();
    }

    // Holds after a failed update: the old files are unchanged, the updates folder was opened for
    // the user, and neither the prepared copy nor the old folder under its temporary name is left
    // beside the install. The Hidden filter is needed because the copy's name starts with a dot.
    void expectOldFolderIntact()
    {
        EXPECT_EQ(readFile(install + u"/bin/Zelmora"_s), "#!/bin/bash\necho old\n");
        EXPECT_EQ(readFile(install + u"/Resources/old.txt"_s), "old");
        EXPECT_EQ(
            QDir(root.path()).entryList({u".zelmora_update.*"_s, u"app.old.*"_s}, QDir::AllEntries | QDir::Hidden),
            QStringList());
        EXPECT_EQ(readFile(root.path() + u"/opened"_s), updates.toUtf8() + "\n");
    }

    // The order of these members matters: they are initialized from top to bottom, the paths are
    // built from root, and archive is built from updates.
    QTemporaryDir root;
    QString install = root.path() + u"/app"_s;
    QString updates = root.path() + u"/support/updates"_s;
    QString archive = updates + u"/Zelmora-2.5.0.tar.gz"_s;
    QString release;
    LinuxUpdateInstaller::Programs programs;
};

} // namespace

TEST_F(LinuxInstallerScriptTest, SwapsTheFolderAndStartsTheNewProgram)
{
    EXPECT_EQ(runScript(), 0);

    EXPECT_EQ(readFile(install + u"/bin/Zelmora"_s), kNewProgram);
    EXPECT_EQ(readFile(install + u"/launched"_s), "new\n");
    // The folder was replaced as a whole; if the release had been copied over it, the old file
    // would still be there.
    EXPECT_FALSE(QFile::exists(install + u"/Resources/old.txt"_s));
    // The complete content of the parent folder, hidden names included, so a temporary folder left
    // behind by the swap would show up here.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList {u"app"_s, u"stubs"_s, u"support"_s}));
    // Only the log is left of the update.
    EXPECT_EQ(QDir(updates).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {u"zelmora_update.log"_s});
}

TEST_F(LinuxInstallerScriptTest, PrivilegedSwapRunsTheFixedProgramWhenTheFolderIsNotWritable)
{
    // A failing touch makes the script take the install folder for unwritable. No permissions have
    // to be changed, which would not stop a test run as root anyway.
    programs.touch = u"/bin/false"_s;
    // Writes its arguments down and then runs them with the test's own rights, so the swap really
    // takes place.
    programs.pkexec = stub(u"pkexec"_s, "echo \"$@\" > \"" + root.path().toUtf8() + "/pkexec-args\"\nexec \"$@\"\n");

    EXPECT_EQ(runScript(), 0);

    EXPECT_EQ(readFile(install + u"/launched"_s), "new\n");
    const QByteArray arguments = readFile(root.path() + u"/pkexec-args"_s);
    EXPECT_TRUE(arguments.startsWith("/bin/bash -c set -u")) << arguments.constData();
    // For `bash -c` the word after the command text becomes $0, so the release and the install
    // folder arrive as $1 and $2. They are separate arguments and not part of the command text.
    EXPECT_TRUE(arguments.contains(" zelmora-update " + release.toUtf8() + ' ' + install.toUtf8() + ' '));
}

TEST_F(LinuxInstallerScriptTest, FailuresLeaveTheOldFolderAndOpenTheUpdatesFolder)
{
    // Each row replaces one program, chosen by a member pointer. In "secondMoveFails" mv refuses a
    // source named .zelmora_update.* and passes other moves on: the old folder can be moved away,
    // the new one cannot be put in its place, and the script has to bring the old one back.
    const struct {
        const char *name;
        QString LinuxUpdateInstaller::Programs::*program;
        QByteArray stubBody;
        bool unwritable;
    } rows[] = {
        {"copyFails", &LinuxUpdateInstaller::Programs::cp, "exit 1\n", false},
        {"secondMoveFails", &LinuxUpdateInstaller::Programs::mv,
            "case \"$(basename \"$1\")\" in .zelmora_update.*) exit 1;; esac\nexec /bin/mv \"$@\"\n", false},
        {"pkexecRefused", &LinuxUpdateInstaller::Programs::pkexec, "exit 126\n", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Restored at the end of the row, so a broken program does not carry over into the next
        // case.
        LinuxUpdateInstaller::Programs saved = programs;
        programs.*row.program = stub(QString::fromLatin1(row.name), row.stubBody);
        if (row.unwritable)
            programs.touch = u"/bin/false"_s;
        // Without this the file left by the row before would satisfy the check that the updates
        // folder was opened.
        QFile::remove(root.path() + u"/opened"_s);

        EXPECT_EQ(runScript(), 1);

        expectOldFolderIntact();
        EXPECT_FALSE(QFile::exists(install + u"/launched"_s));
        programs = saved;
    }
}

namespace {

// A build folder as scripts/package reads it: the program (a script that records how it was started), the
// library, the runtime and resources big enough to be a release.
void writeBuildFolder(const QString &build, const QString &runtime)
{
    // Records its arguments. Started without any, it writes "started " with a blank at the end,
    // which the end-to-end test compares exactly.
    writeFile(build + u"/bin/Zelmora"_s, "#!/bin/bash\necho \"started $*\" > \"$(dirname \"$0\")/../launched\"\n", true);
    writeFile(build + u"/lib/libApp.so"_s, "app library");
    writeFile(runtime + u"/libonnxruntime.so.1"_s, "runtime");
    // The version and build number here lead to the name Zelmora-2.5.0-3 that is expected of the
    // archive and the marker.
    writeFile(build + u"/Resources/Info.json"_s, R"({"CFBundleShortVersionString":"2.5.0","CFBundleVersion":"3"})");
    QByteArray noise(1200000, '\0');
    // A fixed start value gives the same bytes on each run. The product wraps at 32 bits, and the
    // top byte is used because the low bits of such a generator repeat after short periods.
    quint32 state = 7;
    for (char &byte : noise) {
        state = state * 1664525u + 1013904223u; // incompressible, so the archive passes the size floor
        byte = char(state >> 24);
    }
    writeFile(build + u"/Resources/voice.bin"_s, noise);
}

} // namespace

TEST(LinuxUpdateEndToEnd, APackagedReleaseIsServedCheckedAndSwappedInThenStarted)
{
    QTemporaryDir root;
    const QString build = root.path() + u"/build"_s;
    const QString runtime = root.path() + u"/runtime"_s;
    writeBuildFolder(build, runtime);

    // The release as the project packs it.
    QProcess packing;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"ZELMORA_PACKAGE_PREBUILT"_s, u"1"_s);
    environment.insert(u"ZELMORA_BUILD_DIR"_s, build);
    environment.insert(u"ZELMORA_DIST_DIR"_s, root.path() + u"/dist"_s);
    environment.insert(u"ZELMORA_ONNXRUNTIME_LIB_DIR"_s, runtime);
    packing.setProcessEnvironment(environment);
    packing.start(u"/bin/bash"_s, {testPaths::source(u"scripts/package"_s)});
    ASSERT_TRUE(packing.waitForFinished(60000));
    ASSERT_EQ(packing.exitCode(), 0) << packing.readAllStandardError().toStdString();
    const QStringList printed = QString::fromUtf8(packing.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Guards the indexing below: the first line is the path of the archive and the second its
    // digest.
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(QFileInfo(printed[0]).fileName(), u"Zelmora-2.5.0-3.tar.gz"_s);
    // Kept in memory to be served as the download and to be compared with the file that arrives.
    const QByteArray archiveBytes = readFile(printed[0]);

    // Served by the back-end stand-in under the version's address, announced with the printed digest.
    const QString host = u"api.zelmora.test"_s;
    BackendStandIn standIn(QStringList {host});
    StandInAnswer release;
    release.body = archiveBytes;
    release.headers.set("Content-Type", "application/gzip");
    standIn.route("GET", u"/api/app/updates/download"_s, release);
    ApiSettings settings;
    settings.primaryBaseUrl = u"https://"_s + host;
    settings.productionHost = host;
    ApiConfig api {settings};
    // Shared by the installer's client factory and the wait options below, so both look at the
    // same running requests.
    auto transport = std::make_shared<QtHttpClient>(standIn.clientOptions());
    const QString updates = root.path() + u"/support/updates"_s;
    QDir().mkpath(updates);
    // The server choice returns the address it was given unchanged, so the download goes to the
    // host set above; the last function names the updates folder.
    const UpdateInstaller::Context context {
        api,
        [](QString url) -> QCoro::Task<DownloadServerChoice> { co_return DownloadServerChoice {url, QString(), {}}; },
        [transport] { return transport; },
        [updates]() -> QCoro::Task<std::optional<QString>> { co_return updates; },
    };

    // The installed older release, running from its folder.
    const QString install = root.path() + u"/opt/zelmora"_s;
    writeFile(install + u"/bin/Zelmora"_s, "#!/bin/bash\necho old\n", true);
    writeFile(install + u"/Resources/old.txt"_s, "old");
    writeFile(install + u"/.zelmora-release"_s, "Zelmora-2.4.0\n");
    LinuxUpdateInstaller::Programs programs;
    programs.kill = u"/bin/false"_s; // the application has already ended
    programs.sleep = u"/bin/true"_s;
    const QString setsid = root.path() + u"/stubs/setsid"_s;
    // Notes its arguments before running the program, so the test can check the exact relaunch
    // command as well as its effect.
    writeFile(setsid, "#!/bin/bash\necho \"$@\" > \"" + root.path().toUtf8() + "/relaunch\"\nshift\nexec \"$@\"\n", true);
    programs.setsid = setsid;
    QStringList started;
    int quits = 0;
    LinuxUpdateInstaller installer(context, programs,
        {
            .executablePath = [install] { return install + u"/bin/Zelmora"_s; },
            .startDetached =
                [&started](const QString &program, const QStringList &arguments) {
                    // The program comes first, so the arguments start at index 1: the script, the
                    // release, and at index 3 the install folder.
                    started = QStringList {program} + arguments;
                    // `execute` waits for the script to end, so the swap is complete when
                    // installAndRelaunch returns, and an exit code other than 0 counts as a failed
                    // start.
                    return QProcess::execute(program, arguments) == 0; // in the foreground, to look at once
                },
            .quit = [&quits] { ++quits; },
        });

    UpdateInfo update;
    update.version = u"2.5.0"_s;
    update.buildNumber = 3;
    // The digest printed by the packaging script, so the download is checked against what was
    // really packed.
    update.sha256 = printed[1];
    FakeClock clock;
    RunTaskOptions waiting;
    // The fake clock knows nothing of the HTTP client's requests; this tells runTask whether some
    // are still under way.
    waiting.outsideWorkPending = [&transport] { return transport->activeRequestCount() > 0; };
    const std::optional<QString> file = runTask(clock, installer.download(update), waiting);
    ASSERT_TRUE(file);
    EXPECT_EQ(readFile(*file), archiveBytes);
    EXPECT_TRUE(runTask(clock, installer.installAndRelaunch(*file), waiting));

    // The folder was swapped for the release, the new program started from it, and the program quits.
    EXPECT_EQ(started.value(0), u"/bin/bash"_s);
    EXPECT_EQ(started.value(3), install);
    EXPECT_EQ(readFile(install + u"/bin/Zelmora"_s), readFile(build + u"/bin/Zelmora"_s));
    EXPECT_EQ(readFile(install + u"/.zelmora-release"_s), "Zelmora-2.5.0-3\n");
    EXPECT_FALSE(QFile::exists(install + u"/Resources/old.txt"_s));
    // The new program is started from the final install folder and not from the extracted release;
    // "-f" is the option that the stub's shift removes.
    EXPECT_EQ(readFile(root.path() + u"/relaunch"_s), "-f " + install.toUtf8() + "/bin/Zelmora\n");
    EXPECT_EQ(readFile(install + u"/launched"_s), "started \n");
    EXPECT_EQ(quits, 1);
}
