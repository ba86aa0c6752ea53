#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>
#include <optional>

// How a glass card looks.
struct DiscoveryGlassOptions {
    QMargins padding {0, 0, 0, 0};
    qreal radius = 24;
    bool blur = true;
    std::optional<QColor> tint {};
};

// A frosted-glass card around one child: a tinted rounded box with a light edge and a soft shadow. Under
// reduced transparency (high contrast or accessible navigation) it is opaque and never blurred. Whatever is placed
// in it, the child or widgets given the card as their parent, is clipped to its rounded corners.
class DiscoveryGlass : public QWidget {
public:
    using Options = DiscoveryGlassOptions;

    explicit DiscoveryGlass(QWidget *child = nullptr, Options options = {}, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    const Options &options() const { return m_options; }

    // The fill as drawn now: the tint with its opacity (1 under reduced transparency, 0.58 with blur, 0.78
    // without), and whether the frosted layer is drawn.
    QColor fillColor() const;
    bool drawsBlur() const;

    // Whether the platform asks for reduced transparency; the start-up and the gallery may set it.
    static bool reducedTransparency();
    static void setReducedTransparency(bool reduced);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Masks `child` to the part of it inside the rounded rectangle.
    void clip(QWidget *child) const;
    // The shadow after the dark flag as read now: from the start, and again whenever it may have changed.
    void updateShadow();

    Options m_options;
    QWidget *m_child = nullptr;
};
