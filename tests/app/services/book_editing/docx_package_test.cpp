/*
 * Checks the DOCX export from page geometry to the finished archive. Segments go through
 * DocxPackage::body, which yields the body XML and its pictures; those fill a DocxPackageInput,
 * which parts() turns into named files and zip() into the archive. The main test unpacks that
 * archive with libzip and examines each entry, then hands the files to outside programs where they
 * are installed. A program that is absent skips its check and does not fail the test, so a passing
 * run on a bare machine proves less than one with all the tools.
 */
#include "app/services/book_editing/docx_package.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

using namespace Qt::Literals::StringLiterals;

namespace docx_package_test {
namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The archive's entries in order, with their bytes.
QList<std::pair<QString, QByteArray>> unzipAll(const QByteArray &archive)
{
    QList<std::pair<QString, QByteArray>> out;
    zip_error_t error;
    zip_error_init(&error);
    // The zero tells libzip not to take over the buffer, so the archive's bytes must outlive the
    // handle opened on them.
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    // ZIP_CHECKCONS adds stricter consistency checks on opening, so an archive that a lenient
    // reader would accept can still be refused here.
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        // A successful open takes over the source and zip_close releases it; after a failed open
        // it is still ours to free.
        if (source)
            zip_source_free(source);
        ADD_FAILURE() << "not a zip archive";
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        // Left uninitialised because the read below fills it, and the count that the read returns
        // is compared with the full size.
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, bytes.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(file);
        out.append({QString::fromUtf8(stat.name), bytes});
    }
    zip_close(zip);
    return out;
}

// Runs a checker when it is installed; false only when it ran and failed.
bool checkWith(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    // A missing program also returns true, so a caller that must know whether it exists has to
    // look for itself, as the search for Python does.
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        std::cout << program.toStdString() << " is not installed: its check is skipped\n";
        return true;
    }
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    // Both are needed: a crash shows in the exit status, and a checker's complaint in the exit
    // code.
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        std::cout << process.readAllStandardError().toStdString();
    return ok;
}

DocxPackageInput sampleInput()
{
    DocxPackageInput input;
    input.geometry = DocxPageGeometry::from({});
    // Holds a control character that XML 1.0 forbids, and angle brackets and an ampersand that
    // need escaping. The python-docx check below expects the first to vanish and the others to
    // come back unchanged.
    input.title = u"Кітап \u0001<бірінші> & екінші"_s;
    // A fixed time with 123 milliseconds, so that the creation stamp can be compared to the last
    // digit.
    input.createdUtc = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    const QList<Segment> segments {
        Segment(SegmentFields {.type = u"heading"_s, .index = 0, .text = u"Бірінші тарау"_s, .level = 1}),
        Segment(SegmentFields {.type = u"paragraph"_s, .index = 1, .text = u"Бұл **маңызды** сөз"_s}),
        Segment(SegmentFields {.type = u"image"_s, .index = 2, .url = u"images/a.png"_s}),
        Segment(SegmentFields {.type = u"paragraph"_s, .index = 3, .text = u"ﺑﯘ ﻛﯩﺘﺎﺏ"_s}),
    };
    // The key 2 is the image segment's place in the list, and the numbers after the bytes are its
    // width and height in pixels.
    const DocxBody body = DocxPackage::body(segments, {}, input.geometry, {{2, DocxPicture {png(40, 20), 40, 20}}});
    input.bodyXml = body.xml;
    input.media = body.media;
    return input;
}

} // namespace

TEST(DocxPackage, PageGeometryFollowsTheOptions)
{
    const struct {
        const char *name;
        DocumentExportOptions options;
        // All in twips, 1440 to the inch or about 567 to the centimetre: 210 mm is 11906, and the
        // default margins of 2.5 and 2 cm are 1417 and 1134. The content width is what they leave,
        // 11906 - 1417 - 1134 = 9355. With sides of 5.5 cm on the narrowest page only 7370 - 2 *
        // 3118 = 1134 would remain, and the result is held at 1440.
        QList<int> expected; // width, height, top, right, bottom, left, content width
        // True when the even page has the odd page's sides swapped. In the third row the even
        // right margin is 2 and the odd left is 3, so it is false.
        bool mirrored;
    } rows[] = {
        {"left-to-right default", {}, {11906, 16838, 567, 1134, 567, 1417, 9355}, true},
        {"uniform", DocumentExportOptions::uniform(), {11906, 16838, 567, 567, 567, 567, 10772}, true},
        {"odd 3/2, even 2/2", {.oddLeft = 3, .oddRight = 2, .evenLeft = 2, .evenRight = 2},
            {11906, 16838, 567, 1134, 567, 1701, 9071}, false},
        {"130 x 200 mm, 5.5 cm sides",
            {.preset = BookPdfPagePreset::format32, .oddLeft = 5.5, .oddRight = 5.5, .evenLeft = 5.5, .evenRight = 5.5},
            {7370, 11339, 567, 3118, 567, 3118, 1440}, true},
        {"a5", {.preset = BookPdfPagePreset::a5}, {8391, 11906, 567, 1134, 567, 1417, 5840}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const DocxPageGeometry g = DocxPageGeometry::from(row.options);
        EXPECT_EQ((QList<int> {g.width, g.height, g.top, g.right, g.bottom, g.left, g.contentWidth}), row.expected);
        EXPECT_EQ(g.mirrored, row.mirrored);
        EXPECT_GE(g.largestPictureHeight, 1440);
    }
}

TEST(DocxPackage, ThePackageIsAValidWordDocument)
{
    const DocxPackageInput input = sampleInput();
    const QByteArray archive = DocxPackage::zip(DocxPackage::parts(input));
    ASSERT_FALSE(archive.isEmpty());
    const QList<std::pair<QString, QByteArray>> entries = unzipAll(archive);
    QStringList names;
    for (const auto &[name, bytes] : entries)
        names.append(name);
    // The order matters as well as the names: the checks further down pick the document, its
    // relations, the settings and the core properties by position.
    EXPECT_EQ(names,
        (QStringList {u"[Content_Types].xml"_s, u"_rels/.rels"_s, u"word/document.xml"_s,
            u"word/_rels/document.xml.rels"_s, u"word/styles.xml"_s, u"word/settings.xml"_s, u"word/footer1.xml"_s,
            u"docProps/core.xml"_s, u"docProps/app.xml"_s, u"word/media/image1.png"_s}));

    QTemporaryDir dir;
    for (const auto &[name, bytes] : entries) {
        // The picture is the one entry that is not XML, and it must be stored byte for byte.
        if (!name.endsWith(u".xml"_s) && !name.endsWith(u".rels"_s)) {
            EXPECT_EQ(bytes, input.media.first().bytes);
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(bytes.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                     "\n"));
        // The reader finds faults only as it goes, so it has to run through to the end before its
        // error state means anything.
        QXmlStreamReader reader(bytes);
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        // With the slashes replaced, each part lies directly in the temporary folder and no
        // subfolders have to be made.
        const QString path = dir.filePath(QString(name).replace(u'/', u'_'));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_TRUE(checkWith(u"xmllint"_s, {u"--noout"_s, path}));
    }
    const QString document = QString::fromUtf8(entries.at(2).second);
    EXPECT_TRUE(document.contains(
        uR"(<w:pgMar w:top="567" w:right="1134" w:bottom="567" w:left="1417" w:header="360" w:footer="360" w:gutter="0"/>)"_s));
    EXPECT_TRUE(document.contains(uR"(<w:pgSz w:w="11906" w:h="16838"/>)"_s));
    EXPECT_TRUE(QString::fromUtf8(entries.at(5).second).contains(u"<w:mirrorMargins/>"_s));
    EXPECT_TRUE(QString::fromUtf8(entries.at(3).second).contains(uR"(Id="rIdImage1")"_s));
    EXPECT_TRUE(QString::fromUtf8(entries.at(7).second).contains(u"2023-11-14T22:13:20.123Z"_s));

    const QString docx = dir.filePath(u"book.docx"_s);
    QFile out(docx);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(archive);
    out.close();
    EXPECT_TRUE(checkWith(u"unzip"_s, {u"-t"_s, docx}));
    QString text;
    // Prints the title first and then one line for each paragraph, so a single output serves both
    // checks below.
    const QString script = u"import docx,sys; d=docx.Document(sys.argv[1]); "_s
                           u"print(d.core_properties.title); print('\\n'.join(p.text for p in d.paragraphs))"_s;
    // The system's Python holds the Debian package; another Python first on the path may not.
    QString python;
    // Takes the first interpreter that can import docx; once one is found, the other is not tried.
    for (const QString &candidate : {u"/usr/bin/python3"_s, u"python3"_s}) {
        if (python.isEmpty() && !QStandardPaths::findExecutable(candidate).isEmpty()
            && checkWith(candidate, {u"-c"_s, u"import docx"_s}))
            python = candidate;
    }
    if (python.isEmpty()) {
        std::cout << "python3-docx is not installed: its check is skipped\n";
    } else {
        ASSERT_TRUE(checkWith(python, {u"-c"_s, script, docx}, &text));
        EXPECT_TRUE(text.contains(u"Кітап <бірінші> & екінші"_s)) << text.toStdString();
        // The asterisks are gone from the text, as bold is a property of the run and not part of
        // its words.
        EXPECT_TRUE(text.contains(u"Бұл маңызды сөз"_s)) << text.toStdString();
    }
    // LibreOffice's conversion, a strict reader's, is DocxLibreOffice's (docx_strict_reader_test.cpp).
}

TEST(DocxPackage, ChapterStartsBeginNewPages)
{
    const QList<Segment> segments {
        Segment(SegmentFields {.type = u"paragraph [!TITLE]"_s, .index = 0, .text = u"Ат"_s}),
        Segment(SegmentFields {.type = u"paragraph"_s, .index = 1, .text = u"Мәтін"_s}),
        Segment(SegmentFields {.type = u"heading"_s, .index = 2, .text = u"Тарау"_s, .level = 0}),
        Segment(SegmentFields {.type = u"heading"_s, .index = 3, .text = u"Бөлім"_s, .level = 2}),
        Segment(SegmentFields {.type = u"heading"_s, .index = 4, .level = 1}),
        Segment(SegmentFields {.type = u"image"_s, .index = 5, .url = u"a.png"_s}),
    };
    const DocxBody body = DocxPackage::body(segments, {}, DocxPageGeometry::from({}), {});
    EXPECT_TRUE(body.written);
    // One break fits these segments: the title opens the body, the level-two heading is only a
    // subsection and the level-one heading has no text, which leaves the level-zero heading.
    EXPECT_EQ(body.xml.count(u"<w:pageBreakBefore/>"_s), 1);
    EXPECT_TRUE(body.media.isEmpty());
    // An image with no picture supplied writes nothing, so a body made only of it reports that it
    // is empty.
    EXPECT_FALSE(DocxPackage::body({segments.last()}, {}, DocxPageGeometry::from({}), {}).written);
}

} // namespace docx_package_test
