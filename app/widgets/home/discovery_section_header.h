#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

// The heading row of a discovery shelf: a round badge with the shelf's icon, the title, and "Барлығы" with an
// arrow. The title and the button both run `onAll`; without it the title does not react and the button is off.
class DiscoverySectionHeader : public QWidget {
public:
    DiscoverySectionHeader(const QString &title, char16_t icon, QColor accent, std::function<void()> onAll, bool dark,
        QWidget *parent = nullptr);

    bool hasAction() const { return bool(m_onAll); }

private:
    std::function<void()> m_onAll;
};
