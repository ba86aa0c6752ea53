/*
 * Builds the theme's translucent colours, shadows and glass gradient from three opaque base
 * colours, nearly all through withOpacity.
 */
#include "app/theme/app_colors.h"

#include <algorithm>
#include <cmath>

namespace {
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kPrimary = QColor::fromRgba(0xFF2F654B);
const QColor kShadowBase = QColor::fromRgba(0xFF192A21);
} // namespace

QColor withOpacity(QColor colour, double percent)
{
    // Replaces the alpha rather than scaling it: 78 percent is 198.9, rounded to 199. Nothing is
    // clamped, so percent must lie within 0 to 100.
    colour.setAlpha(int(std::lround(percent / 100.0 * 255)));
    return colour;
}

QColor lerpColour(const QColor &from, const QColor &to, double t)
{
    // Halfway from 255 to 47 is 151. A t outside 0 to 1 overshoots, and the clamp keeps the
    // channel within 0 to 255.
    const auto channel = [t](int a, int b) { return int(std::clamp(std::lround(a + (b - a) * t), 0L, 255L)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
        channel(from.alpha(), to.alpha()));
}

QColor AppColors::panelBackground()
{
    return withOpacity(kWhite, 78);
}
QColor AppColors::panelBackgroundStrong()
{
    return withOpacity(kWhite, 82);
}
QColor AppColors::panelBorder()
{
    return withOpacity(kWhite, 72);
}
// More opaque than panelBorder: alpha 217 against 184.
QColor AppColors::panelBorderMuted()
{
    return withOpacity(kWhite, 85);
}
QColor AppColors::primaryBlue10()
{
    return withOpacity(kPrimary, 10);
}
QColor AppColors::primaryShadow()
{
    return withOpacity(kPrimary, 22);
}
QColor AppColors::shadowColor()
{
    return withOpacity(kShadowBase, 3.5);
}
QColor AppColors::shadowColorStrong()
{
    return withOpacity(kShadowBase, 8);
}
QList<BoxShadow> AppColors::softShadow()
{
    return {{shadowColor(), {0, 5}, 16}};
}
QList<BoxShadow> AppColors::strongShadow()
{
    return {{shadowColorStrong(), {0, 8}, 24}};
}

RelativeLinearGradient AppColors::glassGradient()
{
    // Repeats the opacities of panelBackgroundStrong and panelBackground, so a change there does
    // not carry over.
    return RelativeLinearGradient::diagonal(withOpacity(kWhite, 82), withOpacity(kWhite, 78));
}
