/*
 * Stacks a header row, the notes box and a button row in one column and paints a white card with
 * its shadow behind them. The column's margins repeat the insets that paintEvent uses, so the two
 * have to change together. isForceUpdate is read while the rows are built and so decides once
 * whether the close cross and the later button exist. Both of those run m_onDismiss and the raised
 * button runs m_onUpdate; the card does not hide itself on a click.
 */
#include "app/widgets/update/update_notification.h"

#include "app/theme/box_shadow.h"
#include "app/widgets/kit/kit_painting.h"
#include "app/widgets/update/update_card_badge.h"
#include "app/widgets/update/update_card_button.h"
#include "app/widgets/update/update_card_style.h"
#include "app/widgets/update/update_notes_box.h"
#include "app/widgets/update/update_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Room around the card for its shadow, and the card's own padding.
constexpr int kCardMargin = 16;
constexpr int kCardPadding = 16;
constexpr qreal kCardRadius = 16;

// The font family is left alone here, so ZazeText can still fill in its own when the shown text
// needs it.
TextStyle headerStyle(double size, int weight, const QColor &color)
{
    TextStyle style;
    style.fontSize = size;
    style.fontWeight = weight;
    style.color = color;
    return style;
}

} // namespace

// The arguments are moved into the members before the body runs, because the two build methods and
// the click handlers read them from there.
UpdateNotification::UpdateNotification(
    UpdateInfo info, std::function<void()> onDismiss, std::function<void()> onUpdate, QWidget *parent)
    : QWidget(parent)
    , m_info(std::move(info))
    , m_onDismiss(std::move(onDismiss))
    , m_onUpdate(std::move(onUpdate))
{
    setObjectName(QStringLiteral("update-card"));
    // Every piece is made with its parent, so each text finds the page's script settings as it is made.
    auto *column = new QVBoxLayout(this);
    // 16 outside the card for the shadow and 16 inside its edge put the content 32 from the
    // widget's border.
    constexpr int inset = kCardMargin + kCardPadding;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    column->addLayout(buildHeader());
    column->addSpacing(12);
    m_notes = new UpdateNotesBox(m_info.releaseNotes, this);
    column->addWidget(m_notes);
    column->addSpacing(16);
    column->addLayout(buildButtons());
}

// The row is made without a parent and is taken over by the column's addLayout; the widgets in it
// already belong to the card.
QLayout *UpdateNotification::buildHeader()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new UpdateCardBadge(this), 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(new ZazeText(UpdateTexts::title, headerStyle(18, 700, UpdateCardStyle::headingText), this));
    titles->addSpacing(4);
    titles->addWidget(new ZazeText(
        m_info.version + UpdateTexts::versionReleased, headerStyle(14, 400, UpdateCardStyle::versionText), this));
    // Stretch 1 gives the titles the width left over by the badge, which pushes the close cross to
    // the far end of the row.
    row->addLayout(titles, 1);
    if (!m_info.isForceUpdate) {
        auto *close = new UpdateCardButton(UpdateCardButton::Kind::Close, UpdateTexts::close, this);
        close->setObjectName(QStringLiteral("update-close"));
        // The callback is read at the time of the click; when it is empty the click does nothing.
        connect(close, &QAbstractButton::clicked, this, [this] {
            if (m_onDismiss)
                m_onDismiss();
        });
        row->addWidget(close, 0, Qt::AlignTop);
    }
    return row;
}

QLayout *UpdateNotification::buildButtons()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Takes the spare width, so the buttons sit together at the end of the row.
    row->addStretch();
    if (!m_info.isForceUpdate) {
        auto *later = new UpdateCardButton(UpdateCardButton::Kind::Text, UpdateTexts::later, this);
        later->setObjectName(QStringLiteral("update-later"));
        connect(later, &QAbstractButton::clicked, this, [this] {
            if (m_onDismiss)
                m_onDismiss();
        });
        row->addWidget(later);
    }
    // In a forced update this gap directly follows the stretch and leaves the single button in its
    // place at the end.
    row->addSpacing(8);
    auto *now = new UpdateCardButton(UpdateCardButton::Kind::Raised, UpdateTexts::updateNow, this);
    now->setObjectName(QStringLiteral("update-now"));
    connect(now, &QAbstractButton::clicked, this, [this] {
        if (m_onUpdate)
            m_onUpdate();
    });
    row->addWidget(now);
    return row;
}

void UpdateNotification::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A widget 400 wide gets a card of 400 - 2 * 16 = 368; the shadow is drawn into the border
    // that remains.
    const QRectF card = QRectF(rect()).adjusted(kCardMargin, kCardMargin, -kCardMargin, -kCardMargin);
    // Black at 10 %, 3 down, blur 10, spread 1.
    KitPainting::paintShadows(
        painter, card.adjusted(-1, -1, 1, 1), kCardRadius + 1, {BoxShadow {QColor(0, 0, 0, 26), QPointF(0, 3), 10}});
    // The card is painted after the shadow so that it covers the middle and leaves only the rim
    // visible. Without a pen it gets no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(card, kCardRadius, kCardRadius);
}
