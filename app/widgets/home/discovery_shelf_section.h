#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class DiscoveryCardGrid;

// A discovery shelf: its heading above either a placeholder text in a glass panel or a body (a card grid or a
// list of rows).
class DiscoveryShelfSection : public QWidget {
public:
    struct Heading {
        QString title;
        char16_t icon = 0;
        QColor accent;
        std::function<void()> onAll;
    };

    DiscoveryShelfSection(Heading heading, bool dark, QWidget *parent = nullptr);

    // The placeholder in place of the body.
    void showPlaceholder(const QString &text);
    void addBody(QWidget *body);

private:
    bool m_dark;
};
