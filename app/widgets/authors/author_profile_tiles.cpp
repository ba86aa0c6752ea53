/*
 * Builds the widgets of an author page from plain data, a colour set and a callback. It keeps no
 * state, so changed data needs a new tile. The three tiles take the same path: a Pressable takes
 * over onTap and carries the layout, labels and icons are created as its children, and
 * tappableCard then wraps it in glass without blur. Their labels all come from text(), which is
 * also where a line limit is applied.
 */
#include "app/widgets/authors/author_profile_tiles.h"

#include "app/theme/material_icons.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A glass card whose whole face is one tap target.
DiscoveryGlass *tappableCard(QWidget *body)
{
    return new DiscoveryGlass(body, DiscoveryGlassOptions {.padding = {12, 10, 12, 10}, .radius = 18, .blur = false});
}

QWidget *roundIcon(char16_t icon, const DiscoveryColors &colors, QWidget *parent)
{
    auto *badge = new QWidget(parent);
    // The style sheet's radius of 22 is half of this fixed side, which turns the square into a
    // circle; change both together.
    badge->setFixedSize(44, 44);
    badge->setAttribute(Qt::WA_StyledBackground);
    QColor tint = colors.accent();
    tint.setAlphaF(0.14);
    // HexArgb keeps the 14 % alpha in the colour string. The default name() leaves alpha out and
    // would give an opaque disc.
    badge->setStyleSheet(u"background: %1; border-radius: 22px;"_s.arg(tint.name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(badge);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MaterialIcon(icon, 22, colors.accent(), badge), 0, Qt::AlignCenter);
    return badge;
}

} // namespace

namespace authorProfileTiles {

ZazeText *text(
    const QString &text, qreal size, int weight, const QColor &color, std::optional<int> maxLines, QWidget *parent)
{
    auto *label = new ZazeText(text, TextStyle {.color = color, .fontSize = size, .fontWeight = weight}, parent);
    // Without a limit the label keeps ZazeText's own settings. With one, the ellipsis comes along,
    // so a title limited to 2 lines that needs a third is cut with an ellipsis.
    if (maxLines) {
        label->setMaxLines(*maxLines);
        label->setOverflow(RichTextLayout::Overflow::Ellipsis);
    }
    return label;
}

QWidget *sectionTitle(const QString &title, const QString &subtitle, const DiscoveryColors &colors)
{
    // Created without a parent: the caller has to put the box into a layout or delete it.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(4, 10, 4, 2);
    column->setSpacing(2);
    column->addWidget(text(title, 18, QFont::Bold, colors.text(), std::nullopt, box));
    column->addWidget(text(subtitle, 12, QFont::Normal, colors.secondaryText(), std::nullopt, box));
    return box;
}

QWidget *note(const QString &message, const DiscoveryColors &colors)
{
    // The parameter is called message here because one named text would hide the text() function
    // this line calls.
    auto *label = text(message, 13, QFont::Normal, colors.secondaryText());
    return new DiscoveryGlass(label, DiscoveryGlassOptions {.padding = {14, 12, 14, 12}, .radius = 18, .blur = false});
}

QWidget *articleTile(const AuthorArticleItem &item, const DiscoveryColors &colors, std::function<void()> onTap)
{
    auto *body = new Pressable(std::move(onTap));
    // The id tells the tiles apart by name: id "7" gives "author-article-7".
    body->setObjectName(u"author-article-"_s + item.id);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Only the exact type "story" draws the story icon; "Story" still counts as a story elsewhere.
    const bool storyIcon = item.articleType == u"story"_s;
    QWidget *icon = roundIcon(storyIcon ? MaterialIcons::autoStories : MaterialIcons::article, colors, body);
    icon->setObjectName(storyIcon ? u"author-story-icon"_s : u"author-article-icon"_s);
    // The text column can hold a label, two title lines and two summary lines, so it may outgrow
    // the 44-pixel badge; the badge then stays level with the label instead of moving to the
    // middle.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(item.articleTypeLabel, 11, QFont::DemiBold, colors.accent(), 1, body));
    texts->addWidget(text(item.title, 14, QFont::DemiBold, colors.text(), 2, body));
    // A missing summary and one of blanks only both end up empty here, so neither adds a label or
    // leaves a gap under the title.
    const QString summary = item.summary.value_or(QString()).trimmed();
    if (!summary.isEmpty())
        texts->addWidget(text(summary, 12, QFont::Normal, colors.secondaryText(), 2, body));
    // The stretch gives the texts the spare width, which pushes the chevron to the far edge.
    row->addLayout(texts, 1);
    row->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 22, colors.secondaryText(), body));
    return tappableCard(body);
}

QWidget *webMaterialTile(const AuthorWebMaterial &material, const DiscoveryColors &colors, std::function<void()> onTap)
{
    auto *body = new Pressable(std::move(onTap));
    // No id in this name, unlike the other two tiles: every web material tile carries the same
    // one.
    body->setObjectName(u"author-web-material"_s);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *badge = text(material.materialTypeLabel, 11, QFont::DemiBold, colors.accent(), 1, body);
    QColor tint = colors.accent();
    tint.setAlphaF(0.12);
    // Here the label itself is the badge, so the tint and padding are styled onto the text widget.
    // It has no stretch, while the source beside it takes the rest of the row.
    badge->setAttribute(Qt::WA_StyledBackground);
    badge->setStyleSheet(u"background: %1; border-radius: 9px; padding: 3px 8px;"_s.arg(tint.name(QColor::HexArgb)));
    top->addWidget(badge);
    top->addWidget(text(material.sourceName + u" ↗"_s, 11, QFont::Normal, colors.secondaryText(), 1, body), 1);
    column->addLayout(top);
    column->addWidget(text(material.title, 14, QFont::DemiBold, colors.text(), std::nullopt, body));
    // Blank snippets are dropped as blank summaries are in articleTile.
    const QString snippet = material.snippet.value_or(QString()).trimmed();
    if (!snippet.isEmpty())
        column->addWidget(text(snippet, 12, QFont::Normal, colors.secondaryText(), 3, body));
    return tappableCard(body);
}

QWidget *mediaTile(
    const UploadedMediaItem &item, const QString &label, const DiscoveryColors &colors, std::function<void()> onTap)
{
    auto *body = new Pressable(std::move(onTap));
    body->setObjectName(u"author-media-"_s + item.id);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Exact match: "Audio" or an unknown type gets the play circle. The label is passed in
    // separately and not checked against this type, so the caller must keep the two in agreement.
    const bool audio = item.mediaType == u"audio"_s;
    row->addWidget(roundIcon(audio ? MaterialIcons::headphones : MaterialIcons::playCircleOutline, colors, body));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(item.title, 14, QFont::DemiBold, colors.text(), 2, body));
    texts->addWidget(text(label, 12, QFont::Normal, colors.secondaryText(), 1, body));
    row->addLayout(texts, 1);
    row->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 22, colors.secondaryText(), body));
    return tappableCard(body);
}

} // namespace authorProfileTiles
