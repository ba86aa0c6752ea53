#pragma once

#include <QLabel>

// The unread count of a support entry in a small green pill.
class SupportUnreadBadge : public QLabel {
public:
    explicit SupportUnreadBadge(qint64 count, QWidget *parent = nullptr);
};
