// zelmora-tool curl-goldens: writes the golden images the page-curl painter's tests compare with: the fixture pages
// and one frame for each of the gallery's curl pictures, at pixel ratio 1, with a list of the inputs of each.
#include "app/utils/json/json.h"
#include "curl_fixture.h"
#include "picture_folder.h"
#include "tool_command.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Used for drawing and also written to frames.json, so the list states the ratio the pictures were
// really made at.
constexpr double kRatio = 1;

// Prints its own error, so callers just stop with an exit code when it returns false.
bool save(const QImage &image, const QDir &out, const QString &name)
{
    if (image.save(out.filePath(name), "PNG", 0)) // the smallest file
        return true;
    std::fprintf(stderr, "curl-goldens: cannot write %s\n", qPrintable(out.filePath(name)));
    return false;
}

// "#AARRGGBB".
std::string argbText(QRgb colour)
{
    // Padded to eight digits, so an alpha below 0x10 keeps its leading zero: 0x0A000000 becomes
    // "#0A000000". Upper-casing leaves the "#" alone.
    return u"#%1"_s.arg(colour, 8, 16, QChar(u'0')).toUpper().toStdString();
}

// The page as the tests read it back: PNG keeps it exactly.
QImage reread(const QDir &out, const QString &name)
{
    // The PNG reader chooses its own pixel format, so the image is converted back to the one the
    // fixture paints in.
    return QImage(out.filePath(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Goes through each paper and script, saves the two pages, reads them back and makes the frames
// from those copies. The first failed write ends the run with code 1 and leaves the pictures
// written so far in the folder.
int runCurlGoldens(const std::vector<std::string> &args)
{
    const PictureFolder folder = PictureFolder::open("curl-goldens", args, "images");
    if (folder.failure != 0)
        return folder.failure;
    const QDir &out = folder.out;

    ordered_json frames = ordered_json::array();
    // Two papers and two scripts give 4 sets with 2 pages each, so 8 page files. Each set has 2
    // directions and 3 progress values, which makes 4 x 6 = 24 frames.
    for (const curlFixture::Paper &paper : curlFixture::kPapers) {
        for (const bool zaze : {false, true}) {
            const QString prefix = QString::fromLatin1(paper.name) + (zaze ? u"-zaze"_s : u"-cyrillic"_s);
            const QString front = prefix + u"-page-1.png"_s;
            const QString back = prefix + u"-page-2.png"_s;
            // Both pages must be on disk before reread() below can load them.
            if (!save(curlFixture::page(paper, zaze, 1, kRatio), out, front)
                || !save(curlFixture::page(paper, zaze, 2, kRatio), out, back))
                return 1;
            const QImage frontPage = reread(out, front);
            const QImage backPage = reread(out, back);
            for (const bool rightToLeft : {false, true}) {
                for (const double progress : curlFixture::kProgresses) {
                    const QString name = curlFixture::frameName(paper, zaze, rightToLeft, progress) + u".png"_s;
                    // The second page is passed twice: as the back that shows through the sheet
                    // and as the page uncovered beneath it. The "under" entry in the list names
                    // the same file for that reason.
                    if (!save(curlFixture::frame(frontPage, backPage, backPage, paper, progress, rightToLeft, kRatio),
                            out, name))
                        return 1;
                    // A braced list made up of key and value pairs becomes a JSON object, so each
                    // frame is one object in the array. A changed argument of frame() has to be
                    // changed here too, or the list no longer describes the picture.
                    frames.push_back({{"golden", name}, {"front", front}, {"back", back}, {"under", back},
                        {"progress", progress}, {"angle", curlFixture::kAngle}, {"rightToLeft", rightToLeft},
                        {"paper", argbText(paper.colour)}, {"shadow", argbText(paper.shadow)}, {"pixelRatio", kRatio}});
                }
            }
        }
    }
    // Written last, once all the pictures it names have been saved.
    QFile list(out.filePath(u"frames.json"_s));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || list.write(QByteArray::fromStdString(frames.dump(2) + "\n")) < 0) {
        std::fprintf(stderr, "curl-goldens: cannot write %s\n", qPrintable(list.fileName()));
        return 1;
    }
    return 0;
}

const ToolCommand curlGoldensCommand("curl-goldens", "curl-goldens OUT_DIR [--assets DIR]",
    "Writes the page-curl golden images of the painter's tests (tests/data/widgets/reader/curl): the fixture pages, "
    "one frame per gallery curl picture at pixel ratio 1, and frames.json with the inputs of each.",
    {{"--assets DIR", "the folder holding assets/fonts (default: the bundle beside the program)"}}, runCurlGoldens,
    ToolCommand::Needs::Gui);

} // namespace
