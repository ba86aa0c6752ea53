/*
 * Saves pictures, documents and videos through GalleryExportService into a temporary home folder
 * and checks where they land and under what name. The service tries its candidate folders in order
 * until one takes the file; lastSavedPath() then tells where it went, while lastError() holds the
 * reasons when none did. The tests steer this through HOME, the desktop's folder settings and
 * plain files put in a folder's place. The fake clock fixes the time that goes into a name already
 * taken.
 */
#include "app/services/downloads/gallery_export_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kNowMs = 1767225600123; // 2026-01-01, on the fake clock

// Each test gets a home folder of its own and the desktop's folder settings inside it.
class GalleryExportServiceTest : public testing::Test {
protected:
    // Runs after the members are built, so the service exists before HOME is changed and has to
    // look up its folders at the time of a save. The environment belongs to the whole process,
    // hence the saved values that TearDown() puts back.
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        home = m_root.path() + u"/home"_s;
        QDir().mkpath(home);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_root.path() + u"/config"_s).toUtf8());
    }
    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // Points the desktop's Downloads folder elsewhere.
    void setXdgDownloads(const QString &folder)
    {
        QDir().mkpath(m_root.path() + u"/config"_s);
        writeFile(m_root.path() + u"/config/user-dirs.dirs"_s, "XDG_DOWNLOAD_DIR=\"" + folder.toUtf8() + "\"\n");
    }
    // The assertion leaves only this helper, not the calling test, and needs a function that
    // returns void.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A plain file where a folder would be made, so that this candidate fails.
    void block(const QString &relative)
    {
        QDir().mkpath(QFileInfo(home + u'/' + relative).absolutePath());
        writeFile(home + u'/' + relative, "in the way");
    }
    bool savePng(const QByteArray &bytes, const QString &name)
    {
        return runTask(clock, service.savePngBytes(bytes, name));
    }

    QTemporaryDir m_root;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
    QString home;
    // Declared before service, which is built from it, as members are built in order of
    // declaration.
    FakeClock clock {kNowMs};
    GalleryExportService service {clock};
};

TEST_F(GalleryExportServiceTest, CandidatesAreTheDesktopsDownloadsThenTheHomeFoldersThenDocumentsEachOnce)
{
    // Without folder settings the desktop's Downloads is HOME's own, so the two fall together and
    // four folders remain, not five.
    EXPECT_EQ(GalleryExportService::candidateSaveDirectories(),
        QStringList(
            {home + u"/Downloads"_s, home + u"/downloads"_s, home + u"/Desktop/Downloads"_s, home + u"/Documents"_s}));

    setXdgDownloads(m_root.path() + u"/elsewhere/"_s);
    EXPECT_EQ(GalleryExportService::candidateSaveDirectories().first(), m_root.path() + u"/elsewhere"_s);

    // The desktop's folder spelled differently but the same as HOME's "Downloads" is still tried once.
    setXdgDownloads(home + u"/./Downloads/"_s);
    EXPECT_EQ(GalleryExportService::candidateSaveDirectories().count(home + u"/Downloads"_s), 1);
    block(u"Downloads"_s);
    block(u"downloads"_s);
    // A file named Desktop also stops Desktop/Downloads, whose parent can then not be a folder.
    block(u"Desktop"_s);
    block(u"Documents"_s);
    EXPECT_FALSE(savePng("png", u"shot"_s));
    EXPECT_EQ(service.lastSavedPath(), std::nullopt);
    EXPECT_EQ(service.saveSuccessMessage(u"Сақталды"_s), u"Сақталды"_s);
    // The error holds one note for each folder tried, in the order of the candidates, as "folder:
    // reason" joined by " | ".
    const QStringList notes = service.lastError()->split(u" | "_s);
    ASSERT_EQ(notes.size(), 4);
    EXPECT_TRUE(notes[0].startsWith(home + u"/Downloads: "_s)) << notes[0].toStdString();
    EXPECT_TRUE(notes[3].startsWith(home + u"/Documents: "_s)) << notes[3].toStdString();
}

TEST_F(GalleryExportServiceTest, ASecondSaveOfTheSameNameCarriesTheTimeAndLeavesTheFirstAlone)
{
    ASSERT_TRUE(savePng("first", u"shot"_s));
    EXPECT_EQ(service.lastSavedPath(), home + u"/Downloads/shot.png"_s);
    EXPECT_EQ(service.lastError(), std::nullopt);
    EXPECT_EQ(service.saveSuccessMessage(u"Сақталды"_s), u"Сақталды\n"_s + home + u"/Downloads/shot.png"_s);

    ASSERT_TRUE(savePng("second", u"shot"_s));
    const QString second = home + u"/Downloads/shot_"_s + QString::number(kNowMs) + u".png"_s;
    EXPECT_EQ(service.lastSavedPath(), second);
    EXPECT_EQ(readFile(home + u"/Downloads/shot.png"_s), "first");
    EXPECT_EQ(readFile(second), "second");

    // A third in the same millisecond takes the next free name rather than replacing the second.
    ASSERT_TRUE(savePng("third", u"shot"_s));
    EXPECT_EQ(readFile(second), "second");
    EXPECT_EQ(readFile(*service.lastSavedPath()), "third");
    // Nothing is left under a temporary name.
    EXPECT_EQ(QDir(home + u"/Downloads"_s).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST_F(GalleryExportServiceTest, AFolderThatCannotBeMadeGivesWayToTheNext)
{
    block(u"Downloads"_s);
    ASSERT_TRUE(savePng("png", u"shot"_s));
    // The two names differ only in case, so this needs a file system that tells them apart.
    EXPECT_EQ(service.lastSavedPath(), home + u"/downloads/shot.png"_s);
    // The failed first folder leaves no trace here: notes are reported only when no candidate
    // works.
    EXPECT_EQ(service.lastError(), std::nullopt);
}

TEST_F(GalleryExportServiceTest, ABaseNameCannotLeaveTheFolder)
{
    // Slashes, backslashes and leading dots are dropped, and image stands in when nothing is left.
    // A space, a control or direction character and a fullwidth dot or slash become "_" one for
    // one, so the four fullwidth dots of the last row give "____x". The resulting names all
    // differ, so none gets the time added.
    const struct {
        const char *name;
        QString given;
        QString file;
    } rows[] = {{"parentSteps", u"../../x"_s, u"x.png"_s}, {"absolute", u"/etc/passwd"_s, u"etcpasswd.png"_s},
        {"backslashes", u"..\\..\\y"_s, u"y.png"_s}, {"hidden", u".profile"_s, u"profile.png"_s},
        {"nothingLeft", u"../"_s, u"image.png"_s},
        // Fixed fault: every letter outside ASCII became "_".
        {"cyrillic", u"Абай 1"_s, u"Абай_1.png"_s}, {"zaze", u"ابايدىڭ ٴسوزى"_s, u"ابايدىڭ_ٴسوزى.png"_s},
        {"controlAndDirection", u"a\u0007b\u202Ec\uFF0Fd"_s, u"a_b_c_d.png"_s},
        {"fullwidthDots", u"\uFF0E\uFF0E/\uFF0E\uFF0Ex"_s, u"____x.png"_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(savePng("png", row.given));
        EXPECT_EQ(service.lastSavedPath(), home + u"/Downloads/"_s + row.file);
    }
}

TEST_F(GalleryExportServiceTest, DocumentBytesKeepTheirExtensionAndReadableSpaces)
{
    // Unlike PNG names, these keep inner spaces and lose only the outer ones. The extension is
    // cleaned too: ".PDF" becomes "pdf" and "../sh" becomes "sh".
    ASSERT_TRUE(runTask(clock, service.saveBytes("%PDF", u" ____ _____ "_s, u".PDF"_s)));
    EXPECT_EQ(service.lastSavedPath(), home + u"/Downloads/____ _____.pdf"_s);
    ASSERT_TRUE(runTask(clock, service.saveBytes("%PDF", u"____ _____"_s, u"pdf"_s)));
    EXPECT_EQ(service.lastSavedPath(), home + u"/Downloads/____ _____"_s + u'_' + QString::number(kNowMs) + u".pdf"_s);
    ASSERT_TRUE(runTask(clock, service.saveBytes("x", u"../a b"_s, u"../sh"_s)));
    EXPECT_EQ(service.lastSavedPath(), home + u"/Downloads/a b.sh"_s);
    ASSERT_TRUE(runTask(clock, service.saveBytes("%PDF", u"Абай жолы"_s, u"pdf"_s)));
    EXPECT_EQ(service.lastSavedPath(), home + u"/Downloads/Абай жолы.pdf"_s);
    EXPECT_EQ(readFile(home + u"/Downloads/____ _____.pdf"_s), "%PDF");
}

TEST_F(GalleryExportServiceTest, AVideoIsCopiedUnderItsNameOrAfterTheTimeWhenTaken)
{
    const QString source = m_root.path() + u"/clip.mp4"_s;
    writeFile(source, "video bytes");
    ASSERT_TRUE(runTask(clock, service.saveVideoFile(source)));
    EXPECT_EQ(service.lastSavedPath(), home + u"/Downloads/clip.mp4"_s);

    ASSERT_TRUE(runTask(clock, service.saveVideoFile(source)));
    // For a video the time goes in front of the name, 1767225600123_clip.mp4, where pictures and
    // documents carry it at the end.
    const QString second = home + u"/Downloads/"_s + QString::number(kNowMs) + u"_clip.mp4"_s;
    EXPECT_EQ(service.lastSavedPath(), second);
    EXPECT_EQ(readFile(second), "video bytes");
    EXPECT_EQ(readFile(source), "video bytes");
}

TEST_F(GalleryExportServiceTest, AMissingVideoFailsWithoutMakingAFolder)
{
    ASSERT_TRUE(savePng("png", u"shot"_s)); // a success before, which the failure replaces
    // Removed so that the check in the loop can tell whether a failed save makes the folder again.
    QDir(home + u"/Downloads"_s).removeRecursively();
    // The second path exists but is a folder, which must be refused just like a missing file.
    for (const QString &path : {m_root.path() + u"/missing.mp4"_s, m_root.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(runTask(clock, service.saveVideoFile(path)));
        EXPECT_EQ(service.lastError(), u"Видео файлы табылмады"_s);
        EXPECT_EQ(service.lastSavedPath(), std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(home + u"/Downloads"_s));
    }
}

} // namespace
