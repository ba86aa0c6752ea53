/*
 * Places cells of a fixed size in wrapping rows. One loop, place, both measures for heightForWidth
 * and moves the buttons for resizeEvent, so the height promised to the layout matches the rows.
 */
#include "app/widgets/settings/settings_colour_row.h"

#include "app/widgets/settings/settings_colour_button.h"

namespace {

constexpr int kGap = 12;
constexpr int kCell = 48;

} // namespace

SettingsColourRow::SettingsColourRow(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingsColourRow::add(SettingsColourButton *button)
{
    button->setParent(this);
    m_buttons.append(button);
    updateGeometry();
}

int SettingsColourRow::place(int width, bool move) const
{
    int x = 0;
    int y = 0;
    for (SettingsColourButton *button : m_buttons) {
        // The first cell of a row stays even when the width is too small for it. At width 168
        // cells start at 0, 60 and 120, since 120 + 48 just fits; the fourth wraps to y 60.
        if (x > 0 && x + kCell > width) {
            x = 0;
            y += kCell + kGap;
        }
        if (move)
            button->setGeometry(isRightToLeft() ? width - x - kCell : x, y, kCell, kCell);
        x += kCell + kGap;
    }
    return m_buttons.isEmpty() ? 0 : y + kCell;
}

int SettingsColourRow::heightForWidth(int width) const
{
    return place(width, false);
}

QSize SettingsColourRow::sizeHint() const
{
    const int count = int(m_buttons.size());
    // The wish is one unwrapped row: five buttons give 5 * 48 + 4 * 12 = 288.
    return {count * kCell + std::max(0, count - 1) * kGap, kCell};
}

QSize SettingsColourRow::minimumSizeHint() const
{
    return {kCell, kCell};
}

void SettingsColourRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}
