#pragma once

#include "app/widgets/kit/discovery_backdrop.h"

#include <QList>
#include <functional>

class AuthHeaderContent;
class QScrollArea;

// The page frame of the sign-in and registration screens: a corner button on the backdrop, and a scrolling
// column at most 560 wide holding a header card (badge, title, subtitle, chips) above a card with the form.
class AuthScreenLayout : public AppBackdrop {
public:
    static constexpr int kMaxContentWidth = 560;
    static constexpr int kTopMargin = 72;

    struct Parts {
        QString title;
        QString subtitle;
        QWidget *form = nullptr;
        std::function<void()> onBack;
        QString backIcon; // a glyph of the icon font
        QWidget *badge = nullptr;
        QList<QWidget *> highlights;
    };

    explicit AuthScreenLayout(Parts parts, QWidget *parent = nullptr);

    AuthHeaderContent *header() const { return m_header; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    AuthHeaderContent *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
};
