/*
 * Assembles a tappable glass row once, in the constructor, from an article and the look of its
 * shelf. The glass is the outer widget, and a `Pressable` inside it holds the badge, texts and
 * chevron and receives the open action.
 */
#include "app/widgets/home/discovery_text_row.h"

#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/home/discovery_parts.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DiscoveryTextRow::DiscoveryTextRow(const ArticleModel &article, char16_t icon, QColor accent, const QString &kindWord,
    std::function<void()> onOpen, bool dark, QWidget *parent)
    : DiscoveryGlass(nullptr, DiscoveryGlassOptions {.padding = {12, 10, 12, 10}, .radius = 18, .blur = false}, parent)
{
    const DiscoveryColors colors(dark);
    setObjectName(u"home-text-"_s + article.id);
    DiscoveryParts::setAccessibleText(this, article.title);
    auto *body = new Pressable(std::move(onOpen));
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *badge = new QWidget(body);
    badge->setFixedSize(40, 40);
    badge->setAttribute(Qt::WA_StyledBackground);
    // The radius is half the badge's 40 pixels, which makes it a circle. `HexArgb` is needed to
    // carry the 0.12 alpha into the style sheet; the default colour name would drop it.
    badge->setStyleSheet(
        u"background: %1; border-radius: 20px;"_s.arg(DiscoveryParts::withAlpha(accent, 0.12).name(QColor::HexArgb)));
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new MaterialIcon(icon, 20, dark ? colors.accent() : accent, badge), 0, Qt::AlignCenter);
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(DiscoveryParts::label(body, article.title, colors.text(), 1.0, true, 2));
    // A missing author and one made only of spaces both end up empty here, so either shows
    // `kindWord` instead.
    const QString author = article.author.value_or(QString()).trimmed();
    texts->addWidget(
        DiscoveryParts::label(body, author.isEmpty() ? kindWord : author, colors.secondaryText(), 0.85, false, 1));
    row->addLayout(texts, 1);
    row->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 22, colors.secondaryText(), body));
    setChild(body);
}
