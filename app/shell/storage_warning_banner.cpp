/*
 * Shows or hides a bar over a child widget as a StorageNotice reports limited storage. The
 * constructor lays out the child, builds the bar on top, then connects the signal and applies the
 * current state; from then on showLimited follows the signal and resizeEvent fits the bar to the
 * width.
 */
#include "app/shell/storage_warning_banner.h"

#include "app/storage/storage_notice.h"
#include "app/widgets/kit/kit_painting.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QColor kAmber(0xFF, 0xC1, 0x07);
// The bar floats over the screen below it: a small elevation's shadow sets it apart from the content.
const BoxShadow kElevation {QColor(0, 0, 0, 0x3D), QPointF(0, 2), 6};

} // namespace

StorageWarningBanner::StorageWarningBanner(StorageNotice &notice, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child ? child : new QWidget)
    , m_bar(new QWidget(this))
    , m_text(nullptr)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The bar stays out of this layout, so showing it covers the child's top edge and takes no
    // height from it.
    layout->addWidget(m_child);

    m_bar->setObjectName(QStringLiteral("storageWarningBar"));
    // A plain child widget does not paint its palette's Window colour unless this is set.
    m_bar->setAutoFillBackground(true);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, kAmber);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_bar->setPalette(palette);
    KitPainting::castShadow(m_bar, kElevation);
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(12, 8, 12, 8);
    auto *icon = new QLabel(m_bar);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(18, 18));
    barLayout->addWidget(icon);
    TextStyle textStyle;
    textStyle.color = QColor(Qt::black);
    m_text = new ZazeText(kText, textStyle, m_bar);
    m_text->setObjectName(QStringLiteral("storageWarningText"));
    barLayout->addWidget(m_text, 1);

    connect(&notice, &StorageNotice::limitedChanged, this, &StorageWarningBanner::showLimited);
    // The signal reports changes, so a limit already in force at construction has to be read here.
    showLimited(notice.limited());
}

void StorageWarningBanner::showLimited(bool limited)
{
    m_bar->setVisible(limited);
    if (limited)
        m_bar->raise(); // above the child, which may have been re-stacked since
}

void StorageWarningBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
}
