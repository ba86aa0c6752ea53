#pragma once

#include "app/theme/box_decoration.h"
#include "app/widgets/segments/fading_border_painter.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <optional>

// How a decorated box is laid out and painted: the margin around the painted box, the padding inside it, the
// decoration, an optional fading outline, and whether the child is clipped to the rounded corners.
struct DecoratedBoxOptions {
    QMargins margin {};
    QMargins padding {};
    BoxDecoration decoration {};
    std::optional<FadingBorderPainter> outline {};
    bool clipContent = false;
};

// One child in a painted, rounded box, with a margin outside and padding inside: the frame of every callout and
// table. A border insets the child by its width, as padding would. Its height follows the child's height for
// its width.
class DecoratedBox : public QWidget {
public:
    using Options = DecoratedBoxOptions;

    explicit DecoratedBox(QWidget *child, Options options = {}, QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    QWidget *child() const { return m_child; }
    // The painted box: the widget less its margin.
    QRectF paintedRect() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateMargins();
    void updateClip();

    Options m_options;
    QPointer<QWidget> m_child;
};
