#pragma once

#include <QStringList>
#include <QWidget>

class DiscoveryGlass;

// Tabs on a glass strip: equal shares of the width, or, on narrow screens and with large text, a centred row
// that scrolls sideways. The selected tab sits on a rounded tinted box.
class GlassTabBar : public QWidget {
    Q_OBJECT

public:
    explicit GlassTabBar(QStringList tabs, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    const QStringList &tabs() const { return m_tabs; }
    // Decided from the screen width and the text scaling.
    bool isCompact() const;
    // The bar's height with its glass padding and its outer padding.
    static int extent();

    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

private:
    class Strip;
    QStringList m_tabs;
    int m_current = 0;
    Strip *m_strip;
};

// The pinned header of a scrolling page: a tab bar filling the header.
class GlassTabHeader : public QWidget {
public:
    explicit GlassTabHeader(GlassTabBar *tabBar, QWidget *parent = nullptr);
    GlassTabBar *tabBar() const { return m_tabBar; }
    int minimumExtent() const { return GlassTabBar::extent(); }
    int maximumExtent() const { return GlassTabBar::extent(); }

private:
    GlassTabBar *m_tabBar;
};
