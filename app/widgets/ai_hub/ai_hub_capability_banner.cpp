/*
 * Builds the quota banner once, in the constructor, from the AiHubBanner it is given: a heading
 * row, a row of pills and up to two buttons. The class keeps no reference to that value and has no
 * update method, so showing a changed quota takes a new widget. The two callbacks move into the
 * click handlers of their buttons. The card behind the children is painted by hand in paintEvent.
 */
#include "app/widgets/ai_hub/ai_hub_capability_banner.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Kinds are matched exactly and case counts. A kind not listed here falls through to the last
// icon, so its pill still appears.
char16_t pillIcon(const QString &kind)
{
    if (kind == u"tier"_s)
        return MaterialIcons::verified;
    if (kind == u"text"_s)
        return MaterialIcons::textFields;
    if (kind == u"image"_s)
        return MaterialIcons::image;
    if (kind == u"limit"_s)
        return MaterialIcons::notes;
    return MaterialIcons::zoomOutMap;
}

// The button is created without a parent; the caller has to put it into a layout, which hands it
// to the banner.
QPushButton *bannerButton(const QString &name, const QString &label, bool filled, std::function<void()> onPressed)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    ScriptTexts::setText(button, label);
    button->setCursor(Qt::PointingHandCursor);
    QFont font = button->font();
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setStyleSheet(filled
            ? u"QPushButton { background: #2F654B; color: white; border: none; border-radius: 16px; padding: 7px 16px; }"_s
            : u"QPushButton { background: white; color: #2F654B; border: 1px solid #2F654B; border-radius: 16px;"
              u" padding: 7px 16px; }"_s);
    // Calling an empty std::function throws, so a banner built without a callback gets a button
    // that does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    return button;
}

} // namespace

AiHubCapabilityBanner::AiHubCapabilityBanner(
    const AiHubBanner &banner, std::function<void()> onSignIn, std::function<void()> onRefresh, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ai-hub-capability-banner"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(12);
    auto *tile = new QWidget;
    tile->setObjectName(u"ai-hub-banner-tile"_s);
    tile->setFixedSize(40, 40);
    tile->setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps this background and radius off the icon inside the tile.
    tile->setStyleSheet(u"#ai-hub-banner-tile { background: #E3EFE6; border-radius: 12px; }"_s);
    auto *tileIcon = new MaterialIcon(MaterialIcons::autoAwesome, 22, AiChatColors::accent, tile);
    // The icon sits in no layout, so it is centred by hand: a side of 22 gives an offset of (40 -
    // 22) / 2 = 9 on both axes.
    const int side = tileIcon->sizeHint().width();
    tileIcon->setGeometry((40 - side) / 2, (40 - side) / 2, side, side);
    heading->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    TextStyle titleStyle;
    titleStyle.fontSize = 16;
    titleStyle.fontWeight = 700;
    titleStyle.color = AiChatColors::darkText;
    texts->addWidget(new ZazeText(AiHubTexts::bannerTitle, titleStyle));
    TextStyle summaryStyle;
    summaryStyle.fontSize = 13;
    summaryStyle.color = AiChatColors::mutedText;
    auto *summary = new ZazeText(banner.summary, summaryStyle);
    summary->setObjectName(u"ai-hub-banner-summary"_s);
    texts->addWidget(summary);
    // The stretch gives the texts all the spare width, which pushes the spinner to the right edge.
    heading->addLayout(texts, 1);
    if (banner.refreshing) {
        auto *spinner = new BusyRing(AiChatColors::accent, 2);
        spinner->setObjectName(u"ai-hub-banner-spinner"_s);
        spinner->setFixedSize(18, 18);
        heading->addWidget(spinner, 0, Qt::AlignTop);
    }
    column->addLayout(heading);

    auto *pills = new QWidget;
    pills->setObjectName(u"ai-hub-banner-pills"_s);
    auto *flow = new FlowLayout(8, pills);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const AiHubBanner::Pill &pill : banner.pills) {
        auto *shown = new QuotaPill(pillIcon(pill.icon), pill.label);
        // The name is made from the kind, so two pills of one kind would share it.
        shown->setObjectName(u"ai-hub-pill-"_s + pill.icon);
        flow->addWidget(shown);
    }
    column->addWidget(pills);

    // The row is made only when it has a button; an empty one would still add the column's spacing
    // below the pills.
    if (banner.showSignIn || banner.showRefresh) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        if (banner.showSignIn)
            actions->addWidget(bannerButton(u"ai-hub-banner-sign-in"_s, AiHubTexts::signIn, true, std::move(onSignIn)));
        if (banner.showRefresh)
            actions->addWidget(
                bannerButton(u"ai-hub-banner-refresh"_s, AiHubTexts::refresh, false, std::move(onRefresh)));
        actions->addStretch(1);
        column->addLayout(actions);
    }
}

void AiHubCapabilityBanner::paintEvent(QPaintEvent *)
{
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole border
    // inside the widget: at a width of 300 the path runs from 0.5 to 299.5 and the stroke covers 0
    // to 1 and 299 to 300.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFFDCE3D9), 1));
    // The alpha of 235 out of 255 lets a little of what lies behind the banner through.
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(box, 20, 20);
}
