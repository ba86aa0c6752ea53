/*
 * Checks which entry an extractor takes from a ZIP archive and which it must pass over. Archives
 * are built in memory by the ZIP fixture, written to a temporary folder and then searched with a
 * name test and a size cap. The tests read both the reported outcome and the files left in the
 * folder, since a refused entry must not leave one behind.
 */
#include "app/services/downloads/zip_entry_extractor.h"
#include "tests/app/services/downloads/zip_fixture.h"
#include "tests/support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ZipEntryExtractor, OnlyNamesInsideTheArchiveMayBeTaken)
{
    // ".." is refused as a whole path segment, not as two dots inside a name, so a..b/x.json
    // passes. A leading slash, a backslash, a trailing slash (a folder) and an empty name are
    // refused as well.
    const struct {
        QString name;
        bool safe;
    } rows[] = {
        {u"timeline.json"_s, true},
        {u"data/timeline.json"_s, true},
        {u"a..b/x.json"_s, true},
        {u"../x.json"_s, false},
        {u"data/../../x.json"_s, false},
        {u".."_s, false},
        {u"/t/timeline.json"_s, false},
        {u"data\\timeline.json"_s, false},
        {u"data/"_s, false},
        {QString(), false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ZipEntryExtractor::isSafeEntryName(row.name), row.safe) << row.name.toStdString();
}

TEST(ZipEntryExtractor, AnEntryLargerThanTheCapIsNeverTaken)
{
    QTemporaryDir folder;
    const QString archive = folder.filePath(u"temp.zip"_s);
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The oversized entry comes first and also matches the name test, so the extractor has to skip
    // it and go on searching. The second entry is exactly 100 bytes, which shows that the cap
    // itself is still allowed.
    file.write(zipFixture::zipOf({{u"big.json"_s, QByteArray(101, 'x')}, {u"small.json"_s, QByteArray(100, 'y')}}));
    file.close();
    const QString target = folder.filePath(u"book_segments.json"_s);
    const auto anyJson = [](QStringView name) { return name.endsWith(u".json"); };

    const ZipEntryExtractor::Result result = ZipEntryExtractor::extract(archive, anyJson, target, 100);

    EXPECT_EQ(result.outcome, ZipEntryExtractor::Outcome::Extracted);
    QFile extracted(target);
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray(100, 'y'));
    // With the cap at 99 both entries are too large, so nothing is left to take.
    EXPECT_EQ(ZipEntryExtractor::extract(archive, anyJson, target, 99).outcome, ZipEntryExtractor::Outcome::NoEntry);
    // Hidden files are listed too, so a temporary file left by either call would show up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList {u"book_segments.json"_s, u"temp.zip"_s}));
}

TEST(ZipEntryExtractor, AnEncryptedEntryIsNeverTaken)
{
    QTemporaryDir folder;
    const QString archive = folder.filePath(u"temp.zip"_s);
    const QString target = folder.filePath(u"timeline.json"_s);
    const auto anyJson = [](QStringView name) { return name.endsWith(u".json"); };
    // The file closes when the lambda returns, so the archive is complete on disk before it is
    // read. A failed assertion inside leaves the lambda, not the test.
    const auto write = [&](const std::vector<zipFixture::Entry> &entries) {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(zipFixture::zipOf(entries));
    };

    // The encrypted entry stands first and matches the name test, so taking the first match would
    // pick the wrong one.
    write({{u"secret.json"_s, "[\"hidden\"]", true}, {u"plain.json"_s, "[\"open\"]"}});
    EXPECT_EQ(ZipEntryExtractor::extract(archive, anyJson, target, 100).outcome, ZipEntryExtractor::Outcome::Extracted);
    QFile extracted(target);
    ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
    EXPECT_EQ(extracted.readAll(), QByteArray("[\"open\"]"));
    extracted.close();

    // The earlier result has to go, or the last check would find that file and say nothing about
    // the second archive.
    QFile::remove(target);
    write({{u"timeline.json"_s, "[\"hidden\"]", true}});
    EXPECT_EQ(ZipEntryExtractor::extract(archive, anyJson, target, 100).outcome, ZipEntryExtractor::Outcome::NoEntry);
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
