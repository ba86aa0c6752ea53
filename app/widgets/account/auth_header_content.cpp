/*
 * Lays out a badge and a text column in one box layout whose direction depends on the width.
 * resizeEvent passes each new width to arrangeFor, which flips the direction at kSideBySideWidth,
 * while heightForWidth works out the height for widths that may not be applied yet. Both must use
 * the same threshold, or the card would reserve a height for one arrangement and show the other.
 */
#include "app/widgets/account/auth_header_content.h"

#include "app/theme/discovery_colors.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QBoxLayout>

using namespace Qt::StringLiterals;

AuthHeaderContent::AuthHeaderContent(
    QWidget *badge, const QString &title, const QString &subtitle, QList<QWidget *> highlights, QWidget *parent)
    : QWidget(parent)
    , m_badge(badge)
{
    setObjectName(u"auth-header-content"_s);
    const DiscoveryColors colors = DiscoveryColors::of(parent);
    m_row = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(18);
    badge->setObjectName(u"auth-badge"_s);
    m_row->addWidget(badge, 0, Qt::AlignTop | Qt::AlignLeading);

    auto *text = new QWidget;
    auto *column = new QVBoxLayout(text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    TextStyle titleStyle;
    titleStyle.fontSize = 28;
    titleStyle.fontWeight = 800;
    titleStyle.color = colors.text();
    auto *titleText = new ZazeText(title, titleStyle);
    titleText->setObjectName(u"auth-title"_s);
    column->addWidget(titleText);
    TextStyle subtitleStyle;
    subtitleStyle.fontSize = 14;
    subtitleStyle.height = 1.5;
    subtitleStyle.color = colors.secondaryText();
    auto *subtitleText = new ZazeText(subtitle, subtitleStyle);
    subtitleText->setObjectName(u"auth-subtitle"_s);
    column->addWidget(subtitleText);
    if (!highlights.isEmpty()) {
        // No row and no gap at all without chips.
        column->addSpacing(8);
        auto *chips = new QWidget;
        chips->setObjectName(u"auth-highlights"_s);
        auto *flow = new FlowLayout(10, chips);
        for (QWidget *chip : highlights)
            flow->addWidget(chip);
        column->addWidget(chips);
    }
    // The text has to stay the second item, since heightForWidth finds it with itemAt(1). Its
    // stretch gives it the width the badge leaves free.
    m_row->addWidget(text, 1);
    // The width is provisional before the first layout pass; resizeEvent corrects the arrangement
    // later.
    arrangeFor(width());
}

int AuthHeaderContent::heightForWidth(int width) const
{
    const bool beside = width >= kSideBySideWidth;
    const int badgeHeight = m_badge->sizeHint().height();
    QWidget *text = m_row->itemAt(1)->widget();
    if (beside) {
        // The text wraps in what the badge leaves: at width 500 with a badge 64 wide and spacing
        // 18, it gets 418.
        const int textWidth = width - m_badge->sizeHint().width() - m_row->spacing();
        return std::max(badgeHeight, text->layout()->totalHeightForWidth(textWidth));
    }
    return badgeHeight + m_row->spacing() + text->layout()->totalHeightForWidth(width);
}

void AuthHeaderContent::resizeEvent(QResizeEvent *event)
{
    arrangeFor(width());
    QWidget::resizeEvent(event);
}

void AuthHeaderContent::arrangeFor(int width)
{
    const bool beside = width >= kSideBySideWidth;
    // Resizes that stay on one side of the threshold stop here, so the parent layout is not asked
    // to measure again each time.
    if (beside == m_besideText && m_row->direction() == (beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_besideText = beside;
    m_row->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The height for a given width has changed with the direction, so the parent layout must ask
    // for it again.
    updateGeometry();
}
