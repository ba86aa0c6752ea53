#pragma once

#include "app/widgets/kit/discovery_glass.h"

#include <functional>

class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ZazeText;

// The frame the reader's floating panels share: a glass card with a bold heading and a close button, a divider
// and a box of fixed height whose list scrolls inside it. Its texts follow the script of the settings above.
class ReaderFloatingPanel : public DiscoveryGlass {
public:
    ReaderFloatingPanel(
        const QString &name, const QString &heading, std::function<void()> onClose, QWidget *parent = nullptr);

    QToolButton *closeButton() const { return m_close; }
    ZazeText *heading() const { return m_heading; }
    QScrollArea *box() const { return m_box; }
    // Empties the box and sets its height; rows are added to the list it returns.
    QVBoxLayout *resetBox(int height);
    // A centred line alone in the box.
    ZazeText *placeholder(const QString &text, const QString &name);
    // A thin rule between rows.
    QWidget *divider() const;
    // The panel's ink for texts and icons: the dark or light glass's text colour.
    QColor ink() const;
    void refreshChrome();

private:
    std::function<void()> m_onClose;
    ZazeText *m_heading;
    QToolButton *m_close;
    QWidget *m_rule;
    QScrollArea *m_box;
    QString m_name;
};
