/*
 * Writes two pictures of a two-page book for each paper and script, one at rest and one in the
 * middle of a drag. The view is never shown: its engine is driven by direct calls and the widget
 * is rendered into an image. The first failure ends the run, leaving the pictures already written
 * in place.
 */
#include "gallery_page_turn.h"

#include "app/platform/system/system_clock.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "curl_fixture.h"
#include "gallery_png.h"

#include <QDir>
#include <QPainter>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace galleryPageTurn {

namespace {

constexpr double kRatio = 2;

// A fixture page as the reader's page view would draw it.
class FixturePage : public QWidget {
public:
    explicit FixturePage(QImage image)
        : m_image(std::move(image))
    {
    }

protected:
    // Stretches the image to the widget, so its pixel size need not match the widget's.
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(rect(), m_image); }

private:
    QImage m_image;
};

// The image has twice the view's size in pixels, and its pixel ratio keeps the painting in widget
// units: a view 400 wide gives 800 pixels. The fill comes first so that anything the view leaves
// unpainted shows paper.
QImage snapshot(BookPageTurnView &view, QColor paper)
{
    QImage image(view.size() * kRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    image.fill(paper);
    view.render(&image);
    return image;
}

bool save(const QImage &image, const QDir &out, const QString &name)
{
    if (galleryPng::save(image, out.filePath(name + u".png"_s)))
        return true;
    std::fprintf(stderr, "gallery: cannot write %s.png\n", qPrintable(out.filePath(name)));
    return false;
}

} // namespace

bool writePageTurnViews(const QDir &out)
{
    SystemClock clock; // nothing animates: the mid-turn picture is a drag held still
    const QSize size = curlFixture::kPageSize;
    for (const curlFixture::Paper &paper : curlFixture::kPapers) {
        for (const bool zaze : {false, true}) {
            BookPageTurnView::Options options;
            for (int number = 1; number <= 2; ++number)
                options.pages.append(new FixturePage(curlFixture::page(paper, zaze, number, kRatio)));
            options.paper = QColor::fromRgba(paper.colour);
            options.shadow = QColor::fromRgba(paper.shadow);
            options.rightToLeft = zaze;
            options.soundOn = false;
            BookPageTurnView view(
                clock, [] { return std::unique_ptr<AudioPlayer>(); }, options);
            view.resize(size);
            // Qt holds back the resize event of a hidden widget, so the engine is told its size
            // directly.
            view.engine().setViewSize(QSizeF(size));
            view.engine().setPixelRatio(kRatio);
            const QString prefix = QString::fromLatin1(paper.name) + (zaze ? u"-zaze"_s : u"-cyrillic"_s);
            if (!save(snapshot(view, options.paper), out, prefix + u"-page-turn-rest"_s))
                return false;
            // Held below the middle, 45 % of the width towards the next page.
            view.engine().pointerDown(1, 0.7 * size.height());
            view.engine().dragStart();
            // The sign makes the drag lead to the next page in either reading direction; at a
            // width of 400 the value is 180 or -180.
            view.engine().dragUpdate(view.engine().nextSign() * 0.45 * size.width());
            // Without a curl the second picture would merely repeat the first, so this counts as a
            // failure.
            if (!view.engine().isTurning()) {
                std::fprintf(stderr, "gallery: the page-turn view shows no curl\n");
                return false;
            }
            if (!save(snapshot(view, options.paper), out, prefix + u"-page-turn-mid"_s))
                return false;
        }
    }
    return true;
}

} // namespace galleryPageTurn
