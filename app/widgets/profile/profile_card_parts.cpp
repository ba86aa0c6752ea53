/*
 * Builds the labels, cards, pills and bars that the profile cards are put together from, so that
 * their look is set in one place. Each function returns a new widget without a parent, which the
 * caller has to place in a layout.
 */
#include "app/widgets/profile/profile_card_parts.h"

#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

namespace ProfileCardParts {

QLabel *text(const QString &text, qreal pointSize, bool bold, QRgb color, int maxLines)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(QColor::fromRgba(color).name()));
    // Cuts the text off by height, without dots. With a line spacing of 16, two lines allow 16 * 2
    // + 4 = 36 pixels. The font must be set before this, as the metrics come from it.
    if (maxLines > 0)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 4);
    ScriptTexts::setText(label, text);
    return label;
}

QWidget *whiteCard(QWidget *content, const QString &objectName)
{
    AppPanel::Options options;
    options.color = QColor(Qt::white);
    options.radius = 20;
    options.padding = QMargins(16, 16, 16, 16);
    auto *panel = new AppPanel(content, options);
    panel->setObjectName(objectName);
    return panel;
}

QWidget *metricPill(char16_t icon, const QString &label, qint64 count)
{
    auto *pill = new QWidget;
    pill->setObjectName(u"profile-metric-pill"_s);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(u"#profile-metric-pill { background: #EEF4F0; border-radius: 14px; }"_s);
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(10, 6, 12, 6);
    layout->setSpacing(6);
    layout->addWidget(new MaterialIcon(icon, 16, QColor::fromRgba(kGreen)));
    auto *caption = text(label + u": "_s + QString::number(count), 9, true, kGreen);
    // text() turns wrapping on; a pill has to stay on one line.
    caption->setWordWrap(false);
    layout->addWidget(caption);
    return pill;
}

QProgressBar *thinBar(std::optional<double> fraction, QRgb color, int height)
{
    auto *bar = new QProgressBar;
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    // The bar counts in thousandths: 0.5 becomes 500, and 1.7 is first held to 1.0 and becomes
    // 1000.
    if (fraction) {
        bar->setRange(0, 1000);
        bar->setValue(int(std::clamp(*fraction, 0.0, 1.0) * 1000));
    } else {
        // An empty range is Qt's sign for a busy bar that moves without a value.
        bar->setRange(0, 0);
    }
    // The radius is half the height in whole pixels, 3 for a height of 6, which rounds the ends
    // fully.
    bar->setStyleSheet(u"QProgressBar { background: #D7DEE8; border: none; border-radius: %1px; }"
                       u"QProgressBar::chunk { background: %2; border-radius: %1px; }"_s.arg(height / 2)
                           .arg(QColor::fromRgba(color).name()));
    return bar;
}

} // namespace ProfileCardParts
