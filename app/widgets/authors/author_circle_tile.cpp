/*
 * Shows one author as a round portrait above a centred name, with a works pill below when the
 * circle is wide enough. The item's own portrait address is used if it has one; otherwise initials
 * stand in while a lookup runs, and a found address replaces them only if the tile still shows the
 * same name. Layout follows the width given through setTileWidth, not the widget's own size, so
 * that call has to come before the height is asked for.
 */
#include "app/widgets/authors/author_circle_tile.h"

#include "app/config/api_config.h"
#include "app/services/authors/author_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/authors/author_circle_geometry.h"
#include "app/widgets/authors/author_initials_face.h"
#include "app/widgets/authors/author_portrait_ring.h"
#include "app/widgets/authors/author_tint_box.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/retire_widget.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Both gaps count in heightForTileWidth and in place; the two must agree, or the row height the
// grid works out would not fit what the tile lays out.
constexpr int kNameGap = 6;
constexpr int kPillGap = 4;

QWidget *worksPill(qint64 works, const DiscoveryColors &colors, QWidget *parent)
{
    QColor tint = colors.accent();
    tint.setAlphaF(0.16);
    auto *pill = new AuthorTintBox(tint, 8, parent);
    pill->setObjectName(u"author-works"_s);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(6, 1, 6, 1);
    row->addWidget(new ZazeText(AuthorTexts::works(works),
        TextStyle {.color = colors.accent(), .fontSize = 8, .fontWeight = QFont::DemiBold}, pill));
    return pill;
}

} // namespace

// The tile width is still 0 here, so no pill is made yet; the grid's setTileWidth decides on it
// and places the parts.
AuthorCircleTile::AuthorCircleTile(AuthorCircleItem item, DiscoveryColors colors, std::function<void()> onTap,
    AvatarResolver resolveAvatar, PictureSourceLoader &pictures, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_colors(colors)
    , m_onTap(std::move(onTap))
    , m_resolveAvatar(std::move(resolveAvatar))
    , m_pictures(pictures)
{
    setObjectName(u"author-circle-"_s + m_item.name);
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_item.name); // plain text, not converted
    m_portrait = new AuthorPortraitRing(this);
    m_name = new ZazeText(
        m_item.name, TextStyle {.color = m_colors.text(), .fontSize = 9, .fontWeight = QFont::DemiBold}, this);
    m_name->setObjectName(u"author-name"_s);
    m_name->setTextAlign(TextAlign::Center);
    m_name->setMaxLines(2);
    m_name->setOverflow(RichTextLayout::Overflow::Ellipsis);
    // Name and ring let the mouse through, so a click on them reaches the tile's own release
    // handler.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
    initAvatar();
}

void AuthorCircleTile::setItem(AuthorCircleItem item)
{
    if (item.name == m_item.name && item.avatarUrl == m_item.avatarUrl)
        return;
    m_item = std::move(item);
    setObjectName(u"author-circle-"_s + m_item.name);
    setToolTip(m_item.name);
    m_name->setText(m_item.name);
    // The pill's text is fixed when it is made, so the old one goes and place() makes another from
    // the new counts if one is wanted.
    retireWidget(m_pill);
    m_pill = nullptr;
    initAvatar();
    place();
}

void AuthorCircleTile::initAvatar()
{
    m_avatarUrl = m_item.avatarUrl;
    // An empty address counts as none, so showFace only has to test whether there is a value.
    if (!m_avatarUrl || m_avatarUrl->isEmpty()) {
        m_avatarUrl.reset();
        if (m_resolveAvatar)
            GlobalErrorHandler::startGuarded(lookupAvatar());
    }
    showFace();
}

QCoro::Task<> AuthorCircleTile::lookupAvatar()
{
    QPointer<AuthorCircleTile> self = this;
    // Compared again after the wait: if setItem has turned the tile to another author meanwhile,
    // the late answer is dropped and the new author's face stays.
    const QString name = m_item.name;
    const AvatarResolver resolve = m_resolveAvatar; // the tile may go while this waits
    QCoro::Task<std::optional<QString>> resolving = resolve(name);
    const std::optional<QString> avatar = co_await std::move(resolving);
    if (!self || m_item.name != name || !avatar || avatar->isEmpty())
        co_return; // gone, or showing another author now
    m_avatarUrl = avatar;
    showFace();
}

void AuthorCircleTile::showFace()
{
    // Makes a new widget at each call, because the two placeholders of a picture cannot share one.
    const auto initials = [this] { return new AuthorInitialsFace(m_item.initials); };
    if (!m_avatarUrl) {
        m_portrait->setFace(initials());
        return;
    }
    auto *picture = new ResilientNetworkImage(m_pictures);
    picture->setObjectName(u"author-picture"_s);
    picture->setFit(PictureFit::Cover);
    picture->setCornerRadius(authorCircleGeometry::kMaxPortrait); // at least half the face: a circle
    picture->setPlaceholder(initials());
    picture->setLoadingPlaceholder(initials());
    picture->setSources({ApiConfig::instance().resolvePublicDownloadUrl(*m_avatarUrl), *m_avatarUrl});
    m_portrait->setFace(picture);
}

// Books and articles count together. In the grid the pill starts at 460 wide, where a circle gets
// (460 - 5 * 8) / 6 = 70; at 459 it gets 69.8 and has none.
bool AuthorCircleTile::showsWorksPill() const
{
    return authorCircleGeometry::showsWorksPill(m_tileWidth, m_item.bookCount + m_item.articleCount);
}

void AuthorCircleTile::setTileWidth(double width)
{
    m_tileWidth = width;
    place();
}

// Counts the pill only if it exists now, which place() has settled for the current width. The name
// wraps at the floored width, as it does in place(), so both get the same number of lines.
int AuthorCircleTile::heightForTileWidth() const
{
    const int width = int(std::floor(m_tileWidth));
    const int portrait = int(std::round(authorCircleGeometry::portraitFor(m_tileWidth)));
    int height = portrait + kNameGap + m_name->heightForWidth(std::max(1, width));
    if (m_pill)
        height += kPillGap + m_pill->sizeHint().height();
    return height;
}

void AuthorCircleTile::place()
{
    const bool wantsPill = showsWorksPill();
    if (wantsPill && !m_pill) {
        m_pill = worksPill(m_item.bookCount + m_item.articleCount, m_colors, this);
        m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pill->show();
    } else if (!wantsPill && m_pill) {
        // Placing follows resizes, which a theme switch sends while Qt walks every styled widget: the pill goes on
        // the next turn of the event loop.
        retireWidget(m_pill);
        m_pill = nullptr;
    }
    // A tile width of 60.5 gives whole pixels: width 60, portrait 57 (56.5 rounded), starting at
    // (60 - 57) / 2 = 1. The width is at least 1 even before the grid has set one.
    const int width = std::max(1, int(std::floor(m_tileWidth)));
    const int portrait = int(std::round(authorCircleGeometry::portraitFor(m_tileWidth)));
    m_portrait->setGeometry((width - portrait) / 2, 0, portrait, portrait);
    const int nameTop = portrait + kNameGap;
    const int nameHeight = m_name->heightForWidth(width);
    m_name->setGeometry(0, nameTop, width, nameHeight);
    if (m_pill) {
        const QSize pill = m_pill->sizeHint();
        const int pillWidth = std::min(width, pill.width());
        m_pill->setGeometry((width - pillWidth) / 2, nameTop + nameHeight + kPillGap, pillWidth, pill.height());
    }
}

void AuthorCircleTile::resizeEvent(QResizeEvent *)
{
    place();
}

void AuthorCircleTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the tile and released outside does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}
