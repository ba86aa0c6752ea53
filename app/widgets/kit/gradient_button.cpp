/*
 * Draws a rounded push button with a gradient fill around a child widget and calls a stored
 * function when clicked. Whether that function is set decides the whole state: cursor, fill, text
 * colour, shadow and response to the mouse follow from isActive(). The constructor and
 * setOnPressed push that state into the cursor, the child and the shadow, while the fill is worked
 * out anew on each paint. A press only sets a flag; the function runs on release.
 */
#include "app/widgets/kit/gradient_button.h"

#include "app/theme/app_colors.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/kit/kit_painting.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr qreal kButtonRadius = 18;
}

GradientButton::GradientButton(std::function<void()> onPressed, QWidget *child, qreal height, QWidget *parent)
    : QWidget(parent)
    , m_onPressed(std::move(onPressed))
    , m_child(child)
    , m_height(height)
{
    auto *layout = new QVBoxLayout(this);
    // At the default height of 56 the margins leave 28 for the child.
    layout->setContentsMargins(24, 14, 24, 14);
    if (child != nullptr) {
        layout->addWidget(child, 0, Qt::AlignCenter);
        // Without this the child could take the press itself, and a click on the label might not
        // reach the button.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    applyForeground();
    applyShadow();
}

void GradientButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    setCursor(isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    applyForeground();
    applyShadow();
    update();
}

void GradientButton::setGradient(std::optional<RelativeLinearGradient> gradient)
{
    // An empty value brings back the built-in gradient. An inactive button keeps the value but
    // draws grey until it has an action again.
    m_gradient = std::move(gradient);
    update();
}

RelativeLinearGradient GradientButton::currentGradient() const
{
    // The light grey would be the brightest box on a dark page; there it takes the dark theme's disabled greys.
    if (!isActive() && DiscoveryColors::isDark(this))
        return RelativeLinearGradient::horizontal(QColor::fromRgba(0xFF2E3B33), QColor::fromRgba(0xFF3C4E42));
    if (!isActive())
        return RelativeLinearGradient::horizontal(QColor::fromRgba(0xFFE3E9E1), QColor::fromRgba(0xFFBDCCBF));
    return m_gradient.value_or(
        RelativeLinearGradient::diagonal(QColor::fromRgba(0xFF2F654B), QColor::fromRgba(0xFF3B715C)));
}

QColor GradientButton::foreground() const
{
    if (isActive())
        return Qt::white;
    return QColor::fromRgba(DiscoveryColors::isDark(this) ? 0xFF7D8E82 : 0xFF65786B);
}

bool GradientButton::event(QEvent *event)
{
    // The settings that say whether the page is dark are found only once the button is placed.
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        applyForeground();
    return QWidget::event(event);
}

void GradientButton::applyForeground()
{
    // The child's text is 16 and bold in the button's foreground colour.
    if (m_child == nullptr)
        return;
    // Starting from the child's own palette and font changes just the text colour, size and
    // weight. WindowText is the role a label draws its text with.
    QPalette palette = m_child->palette();
    palette.setColor(QPalette::WindowText, foreground());
    m_child->setPalette(palette);
    QFont font = m_child->font();
    font.setPixelSize(16);
    font.setBold(true);
    m_child->setFont(font);
}

void GradientButton::applyShadow()
{
    // Painted by the button itself, the shadow below it would stop in a hard line at its bottom edge.
    KitPainting::castShadow(this,
        isActive() ? std::optional(BoxShadow {AppColors::primaryShadow(), {0, 8.461538461538462}, 22}) : std::nullopt);
}

QSize GradientButton::sizeHint() const
{
    return {240, int(m_height)};
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 wide outline on whole pixels and keeps it inside the widget:
    // at a width of 240 the shape runs from 0.5 to 239.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kButtonRadius, kButtonRadius);
    painter.fillPath(shape, currentGradient().over(box));
    if (isActive()) {
        // A held press lightens the fill with white at 40 of 255, about 16 percent.
        if (m_pressed)
            painter.fillPath(shape, QColor(255, 255, 255, 40));
        painter.setPen(QPen(withOpacity(Qt::white, 18), 1));
        painter.drawPath(shape);
    }
}

void GradientButton::mousePressEvent(QMouseEvent *event)
{
    if (!isActive() || event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    update();
}

void GradientButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is cleared before the function runs, so the button does not stay in its pressed
    // look if that function opens a dialog with its own event loop.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // The action may have been removed while the button was held, and calling an empty
    // std::function throws, so isActive() is asked again. Letting go outside the button cancels
    // the click.
    if (wasPressed && isActive() && rect().contains(event->position().toPoint()))
        m_onPressed();
}
