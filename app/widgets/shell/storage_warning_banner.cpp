/*
 * Fills itself with a child widget and lays a coloured bar over the child's top edge while
 * StorageNotice reports limited storage, leaving the bar out of the layout so that showing it does
 * not move the child.
 */
#include "app/widgets/shell/storage_warning_banner.h"

#include "app/storage/storage_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

StorageWarningBanner::StorageWarningBanner(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child ? child : new QWidget)
    , m_bar(new QWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_child);

    m_bar->setObjectName(QStringLiteral("storageWarningBar"));
    m_bar->setAutoFillBackground(true);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xC1, 0x07));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_bar->setPalette(palette);
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(12, 8, 12, 8);
    auto *icon = new QLabel(m_bar);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(18, 18));
    barLayout->addWidget(icon);
    barLayout->addWidget(new QLabel(kText, m_bar), 1);

    StorageNotice &notice = StorageNotice::instance();
    connect(&notice, &StorageNotice::limitedChanged, this, &StorageWarningBanner::showLimited);
    // The signal tells of changes from here on, so the present value is read once by hand.
    showLimited(notice.limited());
}

void StorageWarningBanner::showLimited(bool limited)
{
    m_bar->setVisible(limited);
    if (limited)
        m_bar->raise();
}

void StorageWarningBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the bar, so its width must follow the widget's here, while its height
    // comes from its own content.
    m_bar->setGeometry(0, 0, width(), m_bar->sizeHint().height());
}
