#pragma once

#include <QColor>
#include <QWidget>

class DiscoveryBackdrop;
class DiscoveryGlass;

// A page on the soft backdrop: an optional app bar on full-width glass, the body, a bottom navigation bar and a
// floating action button near the bottom corner.
class GlassScaffold : public QWidget {
public:
    struct Parts {
        QWidget *appBar = nullptr;
        QWidget *body = nullptr;
        QWidget *bottomNavigationBar = nullptr;
        QWidget *floatingActionButton = nullptr;
        QColor backgroundColor = Qt::transparent;
        // The body runs on under the bottom bar.
        bool extendBody = false;
    };

    explicit GlassScaffold(Parts parts, QWidget *parent = nullptr);

    DiscoveryGlass *appBarGlass() const { return m_appBarGlass; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    Parts m_parts;
    DiscoveryBackdrop *m_backdrop;
    DiscoveryGlass *m_appBarGlass = nullptr;
    QWidget *m_page;
};
