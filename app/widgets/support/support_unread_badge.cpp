#include "app/widgets/support/support_unread_badge.h"

#include <algorithm>

namespace {

// Past 99 a badge says "99+": it has room for two digits, and a server's count can be anything (1e18).
constexpr qint64 kMostShown = 99;

} // namespace

SupportUnreadBadge::SupportUnreadBadge(qint64 count, QWidget *parent)
    : QLabel(
        count > kMostShown ? QString::number(kMostShown) + u'+' : QString::number(std::max<qint64>(count, 0)), parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(24);
    setFixedHeight(24);
    QFont font = this->font();
    font.setBold(true);
    setFont(font);
    setStyleSheet(QStringLiteral("color: white; background: #2F654B; border-radius: 12px; padding: 2px 7px;"));
}
