/*
 * Assembles the page frame once, in the constructor, from the widgets and texts in Parts. Two
 * layers share one grid cell: a scroll area with the header and form cards, and a back button that
 * stays in the corner while the cards scroll beneath it. The header and the card options read
 * their colours from this page, so it is passed to them before the cards are placed in it.
 */
#include "app/widgets/account/auth_screen_layout.h"

#include "app/theme/app_colors.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/account/auth_header_content.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/glass_icon_button.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The column of the two cards: as wide as the page allows, never wider than the limit, centred.
class CentredColumn : public QWidget {
public:
    // The content takes the width inside the margins until it reaches its maximum: a column 400
    // wide gives it 368, while one 800 wide gives it 560 and the two stretches share the rest.
    explicit CentredColumn(QWidget *content)
        : m_content(content)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, AuthScreenLayout::kTopMargin, 16, 24);
        layout->addStretch();
        content->setMaximumWidth(AuthScreenLayout::kMaxContentWidth);
        layout->addWidget(content, 100);
        layout->addStretch();
    }

private:
    QWidget *m_content;
};

// On a dark page only the padding and radius are set; the other options keep their defaults.
AppPanel::Options cardOptions(const QWidget *page)
{
    AppPanel::Options options;
    options.padding = {22, 22, 22, 22};
    options.radius = 28;
    // The light glass; a dark page keeps the panel's own dark glass so its light text stays readable.
    if (!DiscoveryColors::isDark(page)) {
        options.gradient = AppColors::glassGradient();
        options.border = qMakePair(AppColors::panelBorder(), 1.0);
        options.shadows = AppColors::softShadow();
    }
    return options;
}

} // namespace

// The badge must be set although its default is null, because AuthHeaderContent uses it at once.
AuthScreenLayout::AuthScreenLayout(Parts parts, QWidget *parent)
    : AppBackdrop(nullptr, parent)
{
    setObjectName(u"auth-screen-layout"_s);
    auto *layers = new QWidget;
    auto *grid = new QGridLayout(layers);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *cards = new QWidget;
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // The page is given as parent because the header looks up its colours from the parent while it
    // is being built.
    m_header = new AuthHeaderContent(parts.badge, parts.title, parts.subtitle, parts.highlights, this);
    auto *headerCard = new AppPanel(m_header, cardOptions(this));
    headerCard->setObjectName(u"auth-header-card"_s);
    column->addWidget(headerCard);
    auto *formCard = new AppPanel(parts.form, cardOptions(this));
    formCard->setObjectName(u"auth-form-card"_s);
    column->addWidget(formCard);
    // Takes up spare height in a tall window, so the cards keep their own height at the top.
    column->addStretch();

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"auth-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Makes the column follow the viewport's width, so texts wrap to it; with the horizontal bar
    // off, anything wider would be out of reach.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *scrolled = new CentredColumn(cards);
    scrolled->setAutoFillBackground(false);
    m_scroll->setWidget(scrolled);
    // QScrollArea::setWidget turns on background filling for the column, which would cover the
    // backdrop; the second selector makes it transparent again.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    grid->addWidget(m_scroll, 0, 0);

    auto *back = new GlassIconButton(parts.backIcon, parts.onBack, AuthTexts::backTooltip);
    back->setObjectName(u"auth-back-button"_s);
    back->setIcon(parts.backIcon, AuthIcons::families());
    AppPanel::Options cornerOptions;
    cornerOptions.padding = {4, 4, 4, 4};
    cornerOptions.radius = 18;
    cornerOptions.color = DiscoveryColors::isDark(this) ? DiscoveryColors(true).panelBackground() : QColor(Qt::white);
    auto *corner = new AppPanel(back, cornerOptions);
    corner->setObjectName(u"auth-corner"_s);
    auto *cornerHolder = new QWidget;
    auto *cornerLayout = new QVBoxLayout(cornerHolder);
    cornerLayout->setContentsMargins(12, 12, 12, 12);
    cornerLayout->addWidget(corner);
    // Added after the scroll area, the holder lies on top of it in the same cell. The alignment
    // keeps it at its own size, so the rest of the page still gets clicks, and moves it to the
    // right in right-to-left layouts.
    grid->addWidget(cornerHolder, 0, 0, Qt::AlignTop | Qt::AlignLeading);
    setChild(layers);
}
