/*
 * Draws the fixture's pages and composes them into frames of a turning page. A page is painted
 * from fixed text in logical page units, with the pixel ratio deciding only how many pixels lie
 * behind them. A frame takes finished page images, lays one down flat and has the curl painter
 * draw the turning sheet over it. The functions keep no state between calls, so the caller may
 * make the pages once and reuse them for many frames.
 */
#include "curl_fixture.h"

#include "app/theme/app_fonts.h"
#include "app/widgets/reader/curl_painter.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QPainter>
#include <QTextOption>

using namespace Qt::StringLiterals;

namespace curlFixture {

namespace {

// One page's text. The title gets a single strip of the page, while a newline in the body starts a
// new paragraph.
struct PageText {
    QString title;
    QString body;
};

// Text written for these pictures.
const PageText kText[] = {
    {u"Бірінші тарау"_s,
        u"Күз ерте түсті. Ауылдың шетіндегі қайыңдар сарғайып, жел жапырақтарын жолға төкті. Асқар кітабын "
        u"алып, терезенің алдына отырды да, әр бетті асықпай парақтап, әр сөйлемді дауыстап оқыды.\n"
        u"Кітапта 1 250 шақырым жол жүрген керуен туралы айтылады. Асқар әр тоқтаған жерді картадан тауып, "
        u"қарындашпен белгілеп отырды."_s},
    {u"Екінші тарау"_s,
        u"Кешке қарай аспан бұлттанды. Анасы шай қойып, дастарқан жайды. Асқар оқыған әңгімесін айтып берді, "
        u"ал інісі оны тыңдап, көзін жұмбай отырды.\n"
        u"Түн ортасында жаңбыр басталды. Терезеге соққан тамшылардың дыбысы баяу әуен сияқты естілді, ал "
        u"Асқар келесі тарауды ертеңге қалдырды."_s},
};

} // namespace

// Paints title, rule, body and page number from top to bottom with one font object that is changed
// between the steps, so each size or weight has to be set on the painter again before it takes
// effect.
QImage page(const Paper &paper, bool zaze, int number, double pixelRatio)
{
    // At ratio 2 the 300 x 420 page becomes 600 x 840 pixels. Setting the ratio on the image lets
    // the coordinates below stay in page units.
    const QSize pixels(qRound(kPageSize.width() * pixelRatio), qRound(kPageSize.height() * pixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(QColor::fromRgba(paper.colour));
    // Numbers alternate between the two texts: 1 takes index 0, 2 takes index 1, 3 takes index 0
    // again. The number must be at least 1, as 0 would give index -1.
    const PageText &text = kText[(number - 1) % 2];
    const auto shown = [zaze](const QString &cyrillic) { return ZazeTextTransformer::transformText(cyrillic, zaze); };

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor::fromRgba(paper.ink));
    // Qt swaps left and right alignment for right-to-left text; AlignAbsolute keeps AlignRight
    // meaning the right edge.
    QTextOption option(zaze ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft);
    option.setTextDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WordWrap);
    QFont font;
    font.setFamilies(AppFonts::familiesFor(zaze ? AppFonts::zaze : AppFonts::serif));
    font.setHintingPreference(QFont::PreferNoHinting);

    // The margins leave a column 244 wide and 340 high, from y 32 to 372. The page number's strip
    // starts at 420 - 36 = 384, so it stays clear of the body.
    const QRectF column(28, 32, kPageSize.width() - 56, kPageSize.height() - 80);
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(column.left(), column.top(), column.width(), 34), shown(text.title), option);
    QColor rule = QColor::fromRgba(paper.ink);
    rule.setAlphaF(0.35f);
    painter.fillRect(QRectF(column.left(), column.top() + 40, column.width(), 1), rule);
    font.setPixelSize(zaze ? 15 : 14);
    font.setBold(false);
    painter.setFont(font);
    // The body starts at 32 + 54 = 86, below the rule at y 72, and has 286 units of height left.
    painter.drawText(
        QRectF(column.left(), column.top() + 54, column.width(), column.height() - 54), shown(text.body), option);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(
        QRectF(0, kPageSize.height() - 36, kPageSize.width(), 20), Qt::AlignCenter, shown(QString::number(number)));
    return image;
}

// Order matters: the page beneath is painted first, and the curl then covers the part of it that
// the sheet still hides.
QImage frame(const QImage &front, const QImage &back, const QImage &under, const Paper &paper, double progress,
    bool rightToLeft, double pixelRatio)
{
    QImage image(qRound(kPageSize.width() * pixelRatio), qRound(kPageSize.height() * pixelRatio),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    // Drawn into a rectangle in page units, so the image fills the page whatever its own pixel
    // size.
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(kPageSize)), under);
    const CurlPainter curl({.front = front,
        .back = back,
        .progress = progress,
        .angle = kAngle,
        .rightToLeft = rightToLeft,
        .paper = paper.colour,
        .shadow = paper.shadow,
        .pixelRatio = pixelRatio});
    curl.paint(painter, QSizeF(kPageSize));
    return image;
}

// Script and curl direction are separate parts of the name because they are combined freely.
// Progress keeps one decimal, so values such as 1.01 and 1.04 would both be named "1.0".
QString frameName(const Paper &paper, bool zaze, bool rightToLeft, double progress)
{
    return QString::fromLatin1(paper.name) + (zaze ? u"-zaze"_s : u"-cyrillic"_s) + u"-page-curl-"_s
        + (rightToLeft ? u"rtl-"_s : u"ltr-"_s) + QString::number(progress, 'f', 1);
}

} // namespace curlFixture
