/*
 * Checks that exported DOCX parts satisfy a reader that does not forgive mistakes. The first two
 * tests build a package from one sample of many block kinds, in Cyrillic and in Zaze: one walks
 * the XML and compares the order of child elements with a table of schema sequences, the other
 * makes sure that the fonts named for right-to-left runs hold the letters needed. The last test
 * converts a whole shipped book with LibreOffice and reads the PDF back with Poppler's tools.
 * packageOf() is the common path from segments to parts for all three.
 */
#include "app/models/book_editing/docx_segment_xml.h"
#include "app/services/book_editing/docx_package.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/services/reader/reader_document.h"
#include "tests/support/test_paths.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace docx_strict_reader_test {
namespace {

// The child sequences of WordprocessingML's transitional schema (ECMA-376) for the elements the export
// writes; a name's place is its rank, and names that share a rank form a choice.
const QHash<QString, QStringList> &schemaSequences()
{
    // Built once, on first use. A parent without an entry is not checked at all, while a child
    // missing from its parent's entry is a fault. Some lists hold only what the export needs:
    // w:settings ends at w:mirrorMargins, and w:p knows only w:pPr and w:r. When the export starts
    // to write another element there, it has to be added here at its schema place.
    static const QHash<QString, QStringList> sequences {
        {u"w:pPr"_s,
            {u"w:pStyle"_s, u"w:keepNext"_s, u"w:keepLines"_s, u"w:pageBreakBefore"_s, u"w:framePr"_s,
                u"w:widowControl"_s, u"w:numPr"_s, u"w:suppressLineNumbers"_s, u"w:pBdr"_s, u"w:shd"_s, u"w:tabs"_s,
                u"w:suppressAutoHyphens"_s, u"w:kinsoku"_s, u"w:wordWrap"_s, u"w:overflowPunct"_s, u"w:topLinePunct"_s,
                u"w:autoSpaceDE"_s, u"w:autoSpaceDN"_s, u"w:bidi"_s, u"w:adjustRightInd"_s, u"w:snapToGrid"_s,
                u"w:spacing"_s, u"w:ind"_s, u"w:contextualSpacing"_s, u"w:mirrorIndents"_s, u"w:suppressOverlap"_s,
                u"w:jc"_s, u"w:textDirection"_s, u"w:textAlignment"_s, u"w:textboxTightWrap"_s, u"w:outlineLvl"_s,
                u"w:divId"_s, u"w:cnfStyle"_s, u"w:rPr"_s, u"w:sectPr"_s, u"w:pPrChange"_s}},
        {u"w:pBdr"_s, {u"w:top"_s, u"w:left"_s, u"w:bottom"_s, u"w:right"_s, u"w:between"_s, u"w:bar"_s}},
        {u"w:rPr"_s,
            {u"w:rStyle"_s, u"w:rFonts"_s, u"w:b"_s, u"w:bCs"_s, u"w:i"_s, u"w:iCs"_s, u"w:caps"_s, u"w:smallCaps"_s,
                u"w:strike"_s, u"w:dstrike"_s, u"w:outline"_s, u"w:shadow"_s, u"w:emboss"_s, u"w:imprint"_s,
                u"w:noProof"_s, u"w:snapToGrid"_s, u"w:vanish"_s, u"w:webHidden"_s, u"w:color"_s, u"w:spacing"_s,
                u"w:w"_s, u"w:kern"_s, u"w:position"_s, u"w:sz"_s, u"w:szCs"_s, u"w:highlight"_s, u"w:u"_s,
                u"w:effect"_s, u"w:bdr"_s, u"w:shd"_s, u"w:fitText"_s, u"w:vertAlign"_s, u"w:rtl"_s, u"w:cs"_s,
                u"w:em"_s, u"w:lang"_s, u"w:eastAsianLayout"_s, u"w:specVanish"_s, u"w:oMath"_s}},
        {u"w:tblPr"_s,
            {u"w:tblStyle"_s, u"w:tblpPr"_s, u"w:tblOverlap"_s, u"w:bidiVisual"_s, u"w:tblStyleRowBandSize"_s,
                u"w:tblStyleColBandSize"_s, u"w:tblW"_s, u"w:jc"_s, u"w:tblCellSpacing"_s, u"w:tblInd"_s,
                u"w:tblBorders"_s, u"w:shd"_s, u"w:tblLayout"_s, u"w:tblCellMar"_s, u"w:tblLook"_s, u"w:tblCaption"_s,
                u"w:tblDescription"_s}},
        {u"w:tblBorders"_s, {u"w:top"_s, u"w:left"_s, u"w:bottom"_s, u"w:right"_s, u"w:insideH"_s, u"w:insideV"_s}},
        {u"w:tcPr"_s,
            {u"w:cnfStyle"_s, u"w:tcW"_s, u"w:gridSpan"_s, u"w:hMerge"_s, u"w:vMerge"_s, u"w:tcBorders"_s, u"w:shd"_s,
                u"w:noWrap"_s, u"w:tcMar"_s, u"w:textDirection"_s, u"w:tcFitText"_s, u"w:vAlign"_s, u"w:hideMark"_s}},
        {u"w:sectPr"_s,
            {u"w:headerReference|w:footerReference"_s, u"w:footnotePr"_s, u"w:endnotePr"_s, u"w:type"_s, u"w:pgSz"_s,
                u"w:pgMar"_s, u"w:paperSrc"_s, u"w:pgBorders"_s, u"w:lnNumType"_s, u"w:pgNumType"_s, u"w:cols"_s,
                u"w:formProt"_s, u"w:vAlign"_s, u"w:noEndnote"_s, u"w:titlePg"_s, u"w:textDirection"_s, u"w:bidi"_s,
                u"w:rtlGutter"_s, u"w:docGrid"_s, u"w:printerSettings"_s, u"w:sectPrChange"_s}},
        {u"w:tbl"_s, {u"w:tblPr"_s, u"w:tblGrid"_s, u"w:tr"_s}},
        {u"w:tr"_s, {u"w:tblPrEx"_s, u"w:trPr"_s, u"w:tc"_s}},
        {u"w:tc"_s, {u"w:tcPr"_s, u"w:p|w:tbl"_s}},
        {u"w:p"_s, {u"w:pPr"_s, u"w:r"_s}},
        {u"w:r"_s, {u"w:rPr"_s, u"w:t|w:br|w:drawing|w:fldChar|w:instrText|w:tab"_s}},
        {u"w:body"_s, {u"w:p|w:tbl"_s, u"w:sectPr"_s}},
        {u"w:style"_s,
            {u"w:name"_s, u"w:aliases"_s, u"w:basedOn"_s, u"w:next"_s, u"w:link"_s, u"w:autoRedefine"_s, u"w:hidden"_s,
                u"w:uiPriority"_s, u"w:semiHidden"_s, u"w:unhideWhenUsed"_s, u"w:qFormat"_s, u"w:locked"_s,
                u"w:personal"_s, u"w:personalCompose"_s, u"w:personalReply"_s, u"w:rsid"_s, u"w:pPr"_s, u"w:rPr"_s,
                u"w:tblPr"_s, u"w:trPr"_s, u"w:tcPr"_s, u"w:tblStylePr"_s}},
        {u"w:styles"_s, {u"w:docDefaults"_s, u"w:latentStyles"_s, u"w:style"_s}},
        {u"w:docDefaults"_s, {u"w:rPrDefault"_s, u"w:pPrDefault"_s}},
        {u"w:settings"_s,
            {u"w:writeProtection"_s, u"w:view"_s, u"w:zoom"_s, u"w:removePersonalInformation"_s,
                u"w:removeDateAndTime"_s, u"w:doNotDisplayPageBoundaries"_s, u"w:displayBackgroundShape"_s,
                u"w:printPostScriptOverText"_s, u"w:printFractionalCharacterWidth"_s, u"w:printFormsData"_s,
                u"w:embedTrueTypeFonts"_s, u"w:embedSystemFonts"_s, u"w:saveSubsetFonts"_s, u"w:saveFormsData"_s,
                u"w:mirrorMargins"_s}},
        {u"wp:inline"_s,
            {u"wp:extent"_s, u"wp:effectExtent"_s, u"wp:docPr"_s, u"wp:cNvGraphicFramePr"_s, u"a:graphic"_s}},
    };
    return sequences;
}

// Gives the child's place in the sequence, or -1 when it has none. An entry such as w:p|w:tbl is
// split before comparing, so both names get the same rank and may mix freely, and w:p is never
// taken for part of w:pPr.
int rankIn(const QStringList &sequence, const QString &name)
{
    for (qsizetype i = 0; i < sequence.size(); ++i) {
        if (sequence.at(i).split(u'|').contains(name))
            return int(i);
    }
    return -1;
}

// Every element of the part whose children the schema orders: each child known, and none before one that the
// sequence puts first. Returns the faults, "part: parent > child after sibling".
QStringList orderFaults(const QString &part, const QByteArray &xml)
{
    QStringList faults;
    // One frame for each element that is still open: its name, the highest rank seen among its
    // children, and the latest child, kept only for the message.
    struct Open {
        QString name;
        // Below any real rank, so the first known child always passes.
        int rank = -1;
        QString last;
    };
    QList<Open> open;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.qualifiedName().toString();
            // The root element has no parent and therefore no order to keep.
            if (!open.isEmpty()) {
                // A reference into the list, so it may not be used after the append below, which
                // can move the frames.
                Open &parent = open.last();
                const auto sequence = schemaSequences().constFind(parent.name);
                if (sequence != schemaSequences().constEnd()) {
                    // In w:pPr, for example, w:spacing has rank 21 and w:jc has 26. Spacing after
                    // jc is a fault, as 21 is less than 26, while equal ranks pass, so a paragraph
                    // may hold many runs.
                    const int rank = rankIn(*sequence, name);
                    if (rank < 0)
                        faults << u"%1: %2 > %3 is not in its sequence"_s.arg(part, parent.name, name);
                    else if (rank < parent.rank)
                        faults << u"%1: %2 > %3 after %4"_s.arg(part, parent.name, name, parent.last);
                    // The rank never falls back, so after one misplaced child the later ones are
                    // still measured against the furthest point reached. The name is always
                    // replaced, so a message gives the sibling directly before, which need not be
                    // the one of highest rank.
                    parent.rank = std::max(parent.rank, rank);
                    parent.last = name;
                }
            }
            // Pushed even when the name was unknown or out of place, which keeps each end tag
            // matched with its own frame.
            open.append({name});
        } else if (reader.isEndElement()) {
            open.removeLast();
        }
    }
    // Malformed XML ends the loop early; without this line such a part could look free of faults.
    if (reader.hasError())
        faults << part + u": "_s + reader.errorString();
    return faults;
}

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

// The transform is set only for Zaze; in the Cyrillic context the text has none to go through.
DocxSegmentXml::Context contextFor(bool zaze)
{
    DocxSegmentXml::Context context;
    context.useZaze = zaze;
    if (zaze)
        context.zazeTransform = [](const QString &text) { return Kz2ZazeService::kz2zaze(text); };
    return context;
}

// Every block kind the export writes, with inline markup, callouts, styles, a table and a picture.
QList<Segment> everyBlockKind()
{
    // Each index equals the object's place in the array, and the image's 16 is also the key under
    // which the schema test supplies its picture; an object put in before it shifts that number.
    // The last table row has one cell where the others have two, so uneven rows are covered as
    // well.
    const char *objects[] = {
        R"({"type":"heading","index":0,"level":1,"text":"Бірінші тарау"})",
        R"({"type":"heading","index":1,"level":2,"text":"Бөлім"})",
        R"({"type":"paragraph [!SUBHEADING]","index":2,"text":"Тараушаның аты"})",
        R"({"type":"paragraph","index":3,"text":"Бұл **маңызды** сөз, [B]қалың[/B], *көлбеу*, [TERM]термин[/TERM] және [TIP]Кеңес[/TIP]","underline":true})",
        R"({"type":"paragraph [!QUOTE]","index":4,"text":"Білім – таусылмас байлық"})",
        R"({"type":"paragraph [!LIST_DOT]","index":5,"text":"Тізімнің бір жолы"})",
        R"({"type":"paragraph [!WARNING]","index":6,"text":"Абай болыңыз"})",
        R"({"type":"paragraph [!TERM]","index":7,"text":"Терминнің анықтамасы"})",
        R"({"type":"paragraph","index":8,"html":"<p>а<b>ә</b><br>б <span class=\"term\">в</span></p>"})",
        R"({"type":"paragraph","index":9,"text":"Орталық жол","style":{"alignment":"center"}})",
        R"({"type":"paragraph","index":10,"text":"Шегініс","style":{"text-indent":"2em"}})",
        R"({"type":"paragraph [!TITLE]","index":11,"text":"Екінші тарау"})",
        R"({"type":"video","index":12,"url":"https://zelmora.kz/v/1"})",
        R"({"type":"book_card","index":13,"book":{"title":"Абай жолы","author":"Мұхтар Әуезов"}})",
        R"({"type":"divider","index":14})",
        R"({"type":"table","index":15,"data":[["Ат","Жыл"],["Абай","1845"],["Шәкәрім"]]})",
        R"({"type":"image","index":16,"url":"images/a.png"})",
        R"({"type":"paragraph","index":17,"text":"Соңғы абзац"})",
    };
    QList<Segment> segments;
    for (const char *object : objects)
        segments.append(Segment::fromJson(ordered_json::parse(object)));
    return segments;
}

QList<std::pair<QString, QByteArray>> packageOf(const QList<Segment> &segments, const DocxSegmentXml::Context &context,
    const QString &title, const QHash<qsizetype, DocxPicture> &pictures)
{
    DocxPackageInput input;
    input.geometry = DocxPageGeometry::from({});
    input.title = title;
    input.createdUtc = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    // The body gets the same geometry as the package, since pictures and tables have to fit the
    // page that the section describes.
    const DocxBody body = DocxPackage::body(segments, context, input.geometry, pictures);
    // Guards the tests that follow: an empty body would pass an order check with nothing in it.
    EXPECT_TRUE(body.written);
    input.bodyXml = body.xml;
    input.media = body.media;
    return DocxPackage::parts(input);
}

// The shipped faces by family name.
QHash<QString, QString> shippedFaces()
{
    QHash<QString, QString> faces;
    const QDir fonts(testPaths::source(u"assets/fonts"_s));
    for (const QString &file : fonts.entryList({u"*.ttf"_s}, QDir::Files)) {
        const QRawFont font(fonts.filePath(file), 12);
        // Several files can share a family, such as a regular and a bold face. The first valid one
        // stands for them all, so the letter check looks at a single face of each family.
        if (font.isValid() && !faces.contains(font.familyName()))
            faces.insert(font.familyName(), fonts.filePath(file));
    }
    return faces;
}

} // namespace

TEST(DocxStrictReader, EveryPropertyListFollowsTheSchemasSequence)
{
    const QList<Segment> segments = everyBlockKind();
    // The picture is needed so that the drawing elements are written and their order is checked
    // too.
    const QHash<qsizetype, DocxPicture> pictures {{16, DocxPicture {png(60, 30), 60, 30}}};
    for (const bool zaze : {false, true}) {
        SCOPED_TRACE(zaze ? "Zaze" : "Cyrillic");
        QStringList faults;
        int ordered = 0;
        for (const auto &[name, bytes] : packageOf(segments, contextFor(zaze), u"Кітап"_s, pictures)) {
            // Leaves out the relation files and the picture, which have no sequences in the table.
            if (!name.endsWith(u".xml"_s))
                continue;
            faults += orderFaults(name, bytes);
            // Counts opening tags written without attributes. The total keeps an empty list of
            // faults from passing only because nothing was there to check.
            for (const QString &listed : {u"<w:pPr>"_s, u"<w:rPr>"_s, u"<w:tblPr>"_s, u"<w:tcPr>"_s, u"<w:sectPr>"_s})
                ordered += QString::fromUtf8(bytes).count(listed);
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        EXPECT_GT(ordered, 40); // the parts did hold the property lists checked
    }
}

TEST(DocxStrictReader, EveryRightToLeftRunNamesAFaceWithArabicLetters)
{
    const QHash<QString, QString> faces = shippedFaces();
    ASSERT_FALSE(faces.isEmpty());
    const QList<Segment> segments = everyBlockKind();
    // The third part is word/document.xml. No picture is passed, as only the text runs matter
    // here.
    const QByteArray document = packageOf(segments, contextFor(true), u"Кітап"_s, {}).at(2).second;
    // Captures the face for complex scripts and then the rest of the run's properties. It relies
    // on how the export writes them: w:rFonts comes first in w:rPr, and w:cs is its last
    // attribute. If that changed, runs would stop matching, and the count below would show it.
    static const QRegularExpression run(uR"re(<w:r><w:rPr><w:rFonts [^>]*w:cs="([^"]+)"/>(.*?)</w:rPr>)re"_s);
    int rightToLeft = 0;
    QSet<QString> named;
    for (QRegularExpressionMatchIterator it = run.globalMatch(QString::fromUtf8(document)); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        // The w:cs face is used for runs marked as right-to-left, so the other runs say nothing
        // about Arabic letters.
        if (!found.captured(2).contains(u"<w:rtl/>"_s))
            continue;
        ++rightToLeft;
        // A set, so each family is opened and tested once however many runs name it.
        named.insert(found.captured(1));
    }
    EXPECT_GT(rightToLeft, 20); // headings, quotes, table headers and body text among them
    for (const QString &family : std::as_const(named)) {
        SCOPED_TRACE(family.toStdString());
        // A family that is not shipped would be replaced by whatever the user's machine offers, so
        // the name must match a font file in the assets.
        ASSERT_TRUE(faces.contains(family)) << "no shipped face has this family";
        const QRawFont font(faces.value(family), 12);
        // Alef, and the Kazakh letters U, E and the hamza sign of the Zaze script.
        for (const char32_t letter : {U'\u0627', U'\u06C7', U'\u06D5', U'\u0674'})
            EXPECT_TRUE(font.supportsCharacter(letter)) << std::hex << uint(letter);
    }
}

namespace {

// The shipped Universal Declaration of Human Rights in Kazakh, as the reader loads it, with its picture.
struct Declaration {
    Declaration()
    {
        const QString folder = testPaths::source(u"assets/offline/books/zelmora-udhr-kk"_s);
        const ReaderDocument document = ReaderDocument::readFile(folder + u"/segments/book_segments.json"_s);
        segments = document.segments;
        // The pictures are keyed by the segment's position in the list, the same key that
        // packageOf() hands on to DocxPackage::body.
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (!segments.at(i).isImage())
                continue;
            QFile file(folder + u"/"_s + segments.at(i).imagePath().value_or(QString()));
            // EXPECT and not ASSERT, because GoogleTest's fatal checks return from the function
            // and cannot be used in a constructor.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // Decoded only to learn its size in pixels; the package gets the file's own bytes.
            const QImage image = QImage::fromData(bytes);
            pictures.insert(i, DocxPicture {bytes, image.width(), image.height()});
        }
        // These two texts are what the PDF is searched for later. A segment without text gives an
        // empty string, which the word counts in the test then reject.
        title = segments.first().text().value_or(QString());
        last = segments.last().text().value_or(QString());
    }

    QList<Segment> segments;
    QHash<qsizetype, DocxPicture> pictures;
    QString title;
    QString last;
};

// Returns standard output only. A tool that is not there gives an empty string, and the checks on
// its text fail as a result.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Brings text to one form before comparing: presentation forms and ligatures become base letters,
// and each run of white space becomes a single space.
QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace

// LibreOffice reads WordprocessingML strictly: a file it cannot open as a document is an export lost to the user.
// It gets a profile of its own, so that neither a user's LibreOffice nor another test's run shares it.
TEST(DocxLibreOffice, TheDeclarationInBothScriptsConvertsToPdfWithItsText)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/setup installs libreoffice-writer-nogui";
    const Declaration declaration;
    // Makes sure that the whole book was loaded, since a nearly empty document would convert
    // without trouble and prove little.
    ASSERT_GT(declaration.segments.size(), 50);
    QTemporaryDir dir;
    // The second name mixes in Arabic letters, so the conversion also has to cope with such a
    // path. The PDFs are later looked up under the same names.
    const QStringList names {u"Декларация кирилл"_s, u"Декларация زازە"_s};
    QStringList inputs;
    // Index 0 is the Cyrillic book and index 1 the Zaze one; the checks after the conversion
    // follow the same numbering.
    for (int i = 0; i < 2; ++i) {
        const QString path = dir.filePath(names.at(i) + u".docx"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DocxPackage::zip(
            packageOf(declaration.segments, contextFor(i == 1), declaration.title, declaration.pictures)));
        file.close();
        inputs << path;
    }
    // One run converts both files, so the costly start of LibreOffice is paid once.
    QProcess convert;
    // Errors and normal messages land in one log, which the failing checks below print.
    convert.setProcessChannelMode(QProcess::MergedChannels);
    // The profile has to be given as a file URL and not as a plain path. All the options come
    // first and the input files last.
    convert.start(soffice,
        QStringList {u"-env:UserInstallation="_s + QUrl::fromLocalFile(dir.filePath(u"profile"_s)).toString(),
            u"--headless"_s, u"--norestore"_s, u"--nolockcheck"_s, u"--convert-to"_s, u"pdf"_s, u"--outdir"_s,
            dir.filePath(u"pdf"_s)}
            + inputs);
    // A first start makes the profile: slow on a loaded two-core machine, yet bounded.
    const bool finished = convert.waitForFinished(240000);
    // Ends a hung conversion, so that it does not outlive the test and what it printed so far can
    // still be read.
    if (!finished)
        convert.kill();
    const QString log = QString::fromUtf8(convert.readAll());
    ASSERT_TRUE(finished) << "LibreOffice did not finish within 240 s:\n" << log.toStdString();
    ASSERT_EQ(convert.exitCode(), 0) << log.toStdString();

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        const QString pdf = dir.filePath(u"pdf/"_s + names.at(i) + u".pdf"_s);
        // Checked apart from the exit code, because an exit code of 0 does not by itself show that
        // each input produced a file.
        ASSERT_TRUE(QFileInfo::exists(pdf)) << log.toStdString();
        const QString info = runTool(u"pdfinfo"_s, {pdf});
        // Takes the number from the "Pages:" line; when pdfinfo printed nothing, the match fails
        // and the test stops here.
        const QRegularExpressionMatch pages = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info);
        ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
        EXPECT_GE(pages.captured(1).toInt(), 5) << info.toStdString();
        // pdfinfo adds the name of a page size that it recognises, so this shows that the default
        // geometry reached the PDF.
        EXPECT_TRUE(info.contains(u"(A4)"_s)) << info.toStdString();
        // Only page 1 is read here, so the title cannot be found by chance further on in the book.
        const QString first = folded(runTool(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s}));
        const QString all = folded(runTool(u"pdftotext"_s, {pdf, u"-"_s}));
        // The title on the first page and the last article's words at the end, word by word: extraction may give
        // right-to-left words in another order. Poppler reads the lam-alef ligature back as alef-lam, so words
        // holding that pair are left out of the comparison.
        const auto comparable = [](const QString &text) {
            // Splits on spaces after folding, then strips Latin punctuation and the Arabic comma
            // and semicolon from each word, so that a sign next to a word does not spoil the
            // match.
            QStringList words;
            for (QString word : folded(text).split(u' ', Qt::SkipEmptyParts)) {
                word.remove(QRegularExpression(u"[.,;:\u060C\u061B]"_s));
                if (!word.isEmpty() && !word.contains(u"\u0644\u0627"_s))
                    words.append(word);
            }
            return words;
        };
        // The expected words go through the same transform as the export, as the second PDF holds
        // no Cyrillic title to look for.
        const QString title = i == 1 ? Kz2ZazeService::kz2zaze(declaration.title) : declaration.title;
        const QStringList titleWords = comparable(title);
        // Enough words must be left after the filter; with an empty list the loop below would pass
        // without comparing anything.
        ASSERT_GE(titleWords.size(), 3);
        for (const QString &word : titleWords)
            EXPECT_TRUE(first.contains(word)) << word.toStdString() << "\n" << first.toStdString();
        const QStringList lastWords = comparable(i == 1 ? Kz2ZazeService::kz2zaze(declaration.last) : declaration.last);
        ASSERT_GE(lastWords.size(), 3);
        // Takes the last three words that can be compared. They are sought in the whole text and
        // not at its end, so this proves that the closing words are present, not where they stand.
        for (const QString &word : lastWords.mid(lastWords.size() - 3))
            EXPECT_TRUE(all.contains(word)) << word.toStdString();
    }
}

} // namespace docx_strict_reader_test
