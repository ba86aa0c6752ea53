/*
 * Animates a ring from one fraction to another and paints it round a disc with an icon, a figure
 * and a caption. The constructor fixes both ends of the movement and its start time; a periodic
 * timer then calls step(), which works out the fraction from the elapsed time and asks for a
 * repaint. The figure and the caption come straight from the percentile and do not animate.
 */
#include "app/widgets/profile/profile_percentile_gauge.h"

#include "app/controllers/profile/profile_activity_rules.h"
#include "app/services/account/profile_texts.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

using namespace Qt::StringLiterals;

ProfilePercentileGauge::ProfilePercentileGauge(
    Clock &clock, std::optional<double> percent, double from, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_percent(percent)
    , m_from(std::clamp(from, 0.0, 1.0))
    , m_target(percent ? std::clamp(*percent / 100.0, 0.0, 1.0) : 0.0)
    , m_shown(m_from)
    , m_startMicros(clock.steadyMicros())
{
    setObjectName(u"profile-percentile-gauge"_s);
    setFixedSize(kSize, kSize);
    // With no distance to cover no timer is started, and the widget paints its final state at
    // once.
    if (m_from != m_target)
        m_timer = m_clock.periodic(std::chrono::milliseconds(16), [this] { step(); });
    else
        m_shown = m_target;
}

void ProfilePercentileGauge::step()
{
    // Progress is taken from the clock and not from a count of ticks, so late ticks do not
    // lengthen the movement: 425 of the 850 ms give t = 0.5.
    const double t = std::clamp(double(m_clock.steadyMicros() - m_startMicros)
            / double(std::chrono::duration_cast<std::chrono::microseconds>(kAnimation).count()),
        0.0, 1.0);
    // At t = 0.5 this is 1 - 0.125 = 0.875, so a fill going from 0.2 to 0.6 already stands at
    // 0.55.
    const double eased = 1.0 - std::pow(1.0 - t, 3); // ease-out cubic
    m_shown = m_from + (m_target - m_from) * eased;
    if (t >= 1.0) {
        m_shown = m_target;
        m_timer.cancel();
    }
    update();
}

void ProfilePercentileGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 11 pixel pen falls outside the path; the inset of 8 keeps that half inside the
    // widget.
    const QRectF ring = QRectF(rect()).adjusted(8, 8, -8, -8);
    QPen track(QColor(0xFFD2DAE8), 11, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(track);
    painter.drawEllipse(ring);
    if (m_shown > 0) {
        QPen fill(m_percent ? QColor(0xFF59E287) : QColor(0xFFA8B7D2), 11, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(fill);
        // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock: 90 * 16
        // starts at the top and the negative span fills clockwise. A fraction of 0.7 gives a span
        // of -4032.
        painter.drawArc(ring, 90 * 16, -int(std::round(m_shown * 360 * 16)));
    }
    // The disc, with its soft shadow under it.
    const QPointF centre = QRectF(rect()).center();
    const QRectF disc(centre.x() - 76, centre.y() - 76, 152, 152);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(15, 30, 50, 40));
    painter.drawEllipse(disc.translated(0, 4));
    QRadialGradient gradient(centre, 76);
    gradient.setColorAt(0, QColor(0xFF304B70));
    gradient.setColorAt(1, QColor(0xFF1E324F));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 102), 2));
    painter.drawEllipse(disc);

    painter.setPen(Qt::white);
    AppFonts::ensureRoleSubstitutions();
    QFont icons;
    icons.setFamilies(AppFonts::familiesFor(AppFonts::icons));
    icons.setPixelSize(22);
    painter.setFont(icons);
    painter.drawText(QRectF(disc.left(), disc.top() + 22, disc.width(), 26), Qt::AlignCenter,
        QString(QChar(MaterialIcons::menuBook)));
    QFont figure = font();
    figure.setPixelSize(34);
    figure.setBold(true);
    painter.setFont(figure);
    painter.drawText(QRectF(disc.left(), disc.top() + 50, disc.width(), 44), Qt::AlignCenter, valueText());
    QFont caption = font();
    caption.setPixelSize(13);
    painter.setFont(caption);
    painter.setPen(QColor(255, 255, 255, 210));
    painter.drawText(QRectF(disc.left() + 8, disc.top() + 96, disc.width() - 16, 24), Qt::AlignCenter,
        ZazeTextTransformer::transform(this, captionText()));
}

QString ProfilePercentileGauge::valueText() const
{
    return m_percent ? ProfileActivityRules::formatPercentileValue(*m_percent) : ProfileTexts::gaugeNoValue;
}

QString ProfilePercentileGauge::captionText() const
{
    return m_percent ? ProfileTexts::gaugeAhead : ProfileTexts::gaugePending;
}
