#include "app/widgets/support/support_unread_badge.h"

SupportUnreadBadge::SupportUnreadBadge(qint64 count, QWidget *parent)
    : QLabel(QString::number(count), parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(24);
    setFixedHeight(24);
    QFont font = this->font();
    font.setBold(true);
    setFont(font);
    setStyleSheet(QStringLiteral("color: white; background: #2F654B; border-radius: 12px; padding: 2px 7px;"));
}
