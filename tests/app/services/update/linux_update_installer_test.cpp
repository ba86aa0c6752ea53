#include "app/services/update/linux_update_installer.h"
#include "tests/support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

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
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const TarEntry &item : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.toUtf8().constData());
        archive_entry_set_filetype(entry, item.type);
        archive_entry_set_perm(entry, item.type == AE_IFDIR ? 0755 : 0755);
        archive_entry_set_size(entry, item.type == AE_IFREG ? item.content.size() : 0);
        if (item.type == AE_IFLNK)
            archive_entry_set_symlink(entry, item.link.toUtf8().constData());
        archive_write_header(writer, entry);
        if (item.type == AE_IFREG)
            archive_write_data(writer, item.content.constData(), size_t(item.content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

const QByteArray kNewProgram = "#!/bin/bash\necho new > \"$(dirname \"$0\")/../launched\"\n";

std::vector<TarEntry> releaseEntries()
{
    return {
        {u"Zelmora-2.5.0/"_s, AE_IFDIR},
        {u"Zelmora-2.5.0/bin/"_s, AE_IFDIR},
        {u"Zelmora-2.5.0/bin/Zelmora"_s, AE_IFREG, kNewProgram},
        {u"Zelmora-2.5.0/Resources/"_s, AE_IFDIR},
        {u"Zelmora-2.5.0/Resources/voice.onnx"_s, AE_IFREG, "model"},
        {u"Zelmora-2.5.0/lib/libfoo.so"_s, AE_IFLNK, {}, u"../Resources/voice.onnx"_s},
    };
}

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

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(LinuxUpdateInstallerTest, InstallFolderIsTheParentOfBinWithResourcesBeside)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(u"app/bin"_s);
    QDir(root.path()).mkpath(u"app/Resources"_s);
    QDir(root.path()).mkpath(u"loose/bin"_s);

    EXPECT_EQ(LinuxUpdateInstaller::installFolderOf(root.path() + u"/app/bin/Zelmora"_s), root.path() + u"/app"_s);
    EXPECT_EQ(LinuxUpdateInstaller::installFolderOf(root.path() + u"/loose/bin/Zelmora"_s), std::nullopt);
    EXPECT_EQ(LinuxUpdateInstaller::installFolderOf(root.path() + u"/app/Resources/Zelmora"_s), std::nullopt);
}

TEST(LinuxUpdateInstallerTest, RefusesArchivesThatAreNotOneReleaseFolder)
{
    const auto with = [](TarEntry extra) {
        std::vector<TarEntry> entries = releaseEntries();
        entries.push_back(std::move(extra));
        return entries;
    };
    std::vector<TarEntry> withoutProgram = releaseEntries();
    withoutProgram.erase(withoutProgram.begin() + 2);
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
    };
    QTemporaryDir root;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString archive = root.path() + u"/"_s + QString::fromLatin1(row.name) + u".tar.gz"_s;
        writeTarGz(archive, row.entries);
        const QString target = root.path() + u"/out-"_s + QString::fromLatin1(row.name);
        QDir().mkpath(target);

        EXPECT_EQ(LinuxUpdateInstaller::releaseTopFolder(archive).has_value(), row.accepted);
        const std::optional<QString> extracted = LinuxUpdateInstaller::extractRelease(archive, target);
        EXPECT_EQ(extracted.has_value(), row.accepted);
        if (row.accepted)
            EXPECT_EQ(readFile(*extracted + u"/bin/Zelmora"_s), kNewProgram);
        else
            EXPECT_TRUE(QDir(target).isEmpty()); // refused before anything was written
    }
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
        QDir().mkpath(updates + u"/release"_s);
        writeTarGz(archive, releaseEntries());
        release = LinuxUpdateInstaller::extractRelease(archive, updates + u"/release"_s).value_or(QString());
        ASSERT_FALSE(release.isEmpty());
        programs.kill = u"/bin/false"_s; // the application has already ended
        programs.sleep = u"/bin/true"_s;
        programs.setsid = stub(u"setsid"_s, "shift\nexec \"$@\"\n"); // runs the program in the foreground
        programs.xdgOpen = stub(u"xdg-open"_s, "echo \"$1\" > \"" + root.path().toUtf8() + "/opened\"\n");
    }

    QString stub(const QString &name, const QByteArray &body)
    {
        const QString path = root.path() + u"/stubs/"_s + name;
        writeFile(path, "#!/bin/bash\n" + body, true);
        return path;
    }

    int runScript()
    {
        const QString script = updates + u"/zelmora_update_1.sh"_s;
        writeFile(script, LinuxUpdateInstaller::installerScript(programs).toUtf8(), true);
        QProcess bash;
        bash.start(u"/bin/bash"_s, {script, release, install, u"4194304"_s, archive});
        EXPECT_TRUE(bash.waitForFinished(-1));
        return bash.exitCode();
    }

    void expectOldFolderIntact()
    {
        EXPECT_EQ(readFile(install + u"/bin/Zelmora"_s), "#!/bin/bash\necho old\n");
        EXPECT_EQ(readFile(install + u"/Resources/old.txt"_s), "old");
        EXPECT_EQ(
            QDir(root.path()).entryList({u".zelmora_update.*"_s, u"app.old.*"_s}, QDir::AllEntries | QDir::Hidden),
            QStringList());
        EXPECT_EQ(readFile(root.path() + u"/opened"_s), updates.toUtf8() + "\n");
    }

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
    EXPECT_FALSE(QFile::exists(install + u"/Resources/old.txt"_s));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList {u"app"_s, u"stubs"_s, u"support"_s}));
    // Only the log is left of the update.
    EXPECT_EQ(QDir(updates).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {u"zelmora_update.log"_s});
}

TEST_F(LinuxInstallerScriptTest, PrivilegedSwapRunsTheFixedProgramWhenTheFolderIsNotWritable)
{
    programs.touch = u"/bin/false"_s;
    programs.pkexec = stub(u"pkexec"_s, "echo \"$@\" > \"" + root.path().toUtf8() + "/pkexec-args\"\nexec \"$@\"\n");

    EXPECT_EQ(runScript(), 0);

    EXPECT_EQ(readFile(install + u"/launched"_s), "new\n");
    const QByteArray arguments = readFile(root.path() + u"/pkexec-args"_s);
    EXPECT_TRUE(arguments.startsWith("/bin/bash -c set -u")) << arguments.constData();
    EXPECT_TRUE(arguments.contains(" zelmora-update " + release.toUtf8() + ' ' + install.toUtf8() + ' '));
}

TEST_F(LinuxInstallerScriptTest, FailuresLeaveTheOldFolderAndOpenTheUpdatesFolder)
{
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
        LinuxUpdateInstaller::Programs saved = programs;
        programs.*row.program = stub(QString::fromLatin1(row.name), row.stubBody);
        if (row.unwritable)
            programs.touch = u"/bin/false"_s;
        QFile::remove(root.path() + u"/opened"_s);

        EXPECT_EQ(runScript(), 1);

        expectOldFolderIntact();
        EXPECT_FALSE(QFile::exists(install + u"/launched"_s));
        programs = saved;
    }
}
