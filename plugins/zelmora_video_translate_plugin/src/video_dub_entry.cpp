/*
 * Draws the tile that leads to the dubbing screen, and opens that screen on a left click or on
 * Return, Enter or Space. The input handlers start the same coroutine, which asks the stored
 * callback for the page's destinations, awaits the navigation and turns a failure into a snack
 * bar. Painting is done by hand, with the geometry derived from the widget's current rectangle.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_entry.h"

#include "app/controllers/navigation/destinations.h"
#include "app/platform/system/system_clock.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/kit_painting.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qreal kRadius = 22;
constexpr int kShadowRoom = 10;

} // namespace

VideoDubEntry::VideoDubEntry(VideoDubDestinations destinations, QWidget *parent)
    : QWidget(parent)
    , m_destinations(std::move(destinations))
{
    setObjectName(u"video-dub-entry"_s);
    setCursor(Qt::PointingHandCursor);
    // Focus by Tab or click is what lets the key handler receive Return and Space and makes the
    // focus ring appear.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(VideoDubTexts::entryTitle);
}

QSize VideoDubEntry::sizeHint() const
{
    // The card is 104 high. paintEvent leaves 5 above and 15 below it for the shadow, which
    // together are the 20 added here.
    return {360, 104 + 2 * kShadowRoom};
}

QCoro::Task<> VideoDubEntry::open()
{
    // The tile may be deleted while the navigation is awaited, so it is reached through this
    // pointer afterwards.
    QPointer<VideoDubEntry> self = this;
    bool failed = false;
    try {
        std::unique_ptr<Destinations> pages = m_destinations ? m_destinations(this) : nullptr;
        // A null callback and a callback that returns null end in the same throw, and so in the
        // same message as a failed navigation.
        if (!pages)
            throw std::runtime_error("no navigator above the dubbing tile");
        // The destinations object lives in the coroutine frame until the await ends, so the
        // running call keeps the object it was made on.
        QCoro::Task<> opening = pages->openVideoDub();
        co_await std::move(opening);
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed && self)
        showInfoSnackBar(self, VideoDubTexts::moduleOpenFailed, std::nullopt, 4s);
}

void VideoDubEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom / 2.0, -kShadowRoom, -kShadowRoom * 1.5);
    const VideoDubThemeConfig theme = VideoDubThemeConfig::standard();
    KitPainting::paintShadows(painter, card, kRadius, theme.strongShadow);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(shape, theme.darkGradient.over(card));
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 160), 2));
        painter.drawPath(shape);
    }

    const QRectF square(card.left() + 16, card.center().y() - 26, 52, 52);
    QPainterPath iconBox;
    iconBox.addRoundedRect(square, 16, 16);
    painter.fillPath(iconBox, QColor(255, 255, 255, 41));
    QFont icons(AppFonts::familiesFor(AppFonts::icons));
    icons.setPixelSize(28);
    painter.setFont(icons);
    painter.setPen(Qt::white);
    painter.drawText(square, Qt::AlignCenter, QString(QChar(MaterialIcons::movie)));
    const QRectF chevron(card.right() - 40, card.top(), 28, card.height());
    painter.setPen(QColor(255, 255, 255, 178));
    painter.drawText(chevron, Qt::AlignCenter, QString(QChar(MaterialIcons::chevronRight)));

    // One letter is sent through the transform that the titles use. If it comes back in the Zaze
    // script, the font and the alignment switch to right-to-left.
    const bool rightToLeft = ZazeTextTransformer::containsZazeScript(ZazeTextTransformer::transform(this, u"а"_s));
    // The text starts 14 after the icon box and ends 6 before the chevron. At a width of 360 the
    // box ends at 78 and the chevron starts at 310, giving 92 to 304.
    const QRectF texts(square.right() + 14, card.top() + 14, chevron.left() - square.right() - 20, card.height() - 28);
    QFont title = font();
    title.setFamilies(AppFonts::familiesFor(rightToLeft ? AppFonts::zaze : AppFonts::sans));
    title.setPixelSize(17);
    title.setBold(true);
    QFont line = title;
    line.setBold(false);
    line.setPixelSize(12);
    const Qt::Alignment side = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(texts.left(), texts.top(), texts.width(), texts.height() / 2), side | Qt::AlignBottom,
        ZazeTextTransformer::transform(this, VideoDubTexts::entryTitle));
    // The title sits at the bottom of the upper half and this line starts 4 below the middle. At
    // the hinted height its box is 46 high and ends 2 above the card's lower edge.
    painter.setFont(line);
    painter.setPen(QColor(255, 255, 255, 178));
    // The line wraps rather than losing its end on a narrow window.
    painter.drawText(QRectF(texts.left(), texts.center().y() + 4, texts.width(), texts.height() / 2 + 8),
        side | Qt::AlignTop | Qt::TextWordWrap, ZazeTextTransformer::transform(this, VideoDubTexts::entrySubtitle));
}

void VideoDubEntry::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the tile cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        GlobalErrorHandler::startGuarded(open());
}

void VideoDubEntry::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        GlobalErrorHandler::startGuarded(open());
        return;
    }
    // Other keys go to the base class, which ignores them so that a parent can handle them.
    QWidget::keyPressEvent(event);
}

VideoDubEntry *buildVideoDubEntry(VideoDubDestinations destinations, QWidget *parent)
{
    return new VideoDubEntry(std::move(destinations), parent);
}
