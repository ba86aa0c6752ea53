/*
 * Makes labels, colours and accessible names for the discovery widgets. Both label makers scale
 * the font and colour the text through the palette. `label` can cap its height by a number of
 * lines, and `linesHeight` repeats that sum, so a card's height can be known before any label
 * exists.
 */
#include "app/widgets/home/discovery_parts.h"

#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

namespace DiscoveryParts {

namespace {

void colourLabel(QLabel *label, QColor colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

QLabel *label(QWidget *parent, const QString &text, QColor colour, qreal scale, bool bold, int maxLines)
{
    QLabel *label = ScriptTexts::label(parent, text, scale, bold);
    colourLabel(label, colour);
    // With a line spacing of 20, two lines allow 42. Text beyond the cap is cut off, and the spare
    // 2 must match the one in `linesHeight`.
    if (maxLines > 0)
        label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * maxLines + 2);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

// Starts from the application font, as there is no label to ask. The result fits only labels that
// scale that same font.
int linesHeight(qreal scale, bool bold, int lines)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    return QFontMetrics(font).lineSpacing() * lines + 2;
}

QLabel *storedLabel(QWidget *parent, const QString &text, QColor colour, qreal scale, bool bold)
{
    auto *label = new QLabel(text, parent);
    // Keeps QLabel from reading markup in the text as formatting.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    colourLabel(label, colour);
    return label;
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor towardsWhite(QColor colour, qreal amount)
{
    // Adding 0.5 rounds to the nearest whole, since `int` cuts the fraction: channel 100 with
    // amount 0.45 gives 169.75 and becomes 170. The alpha is passed through unmixed.
    const auto mix = [amount](int channel) { return int(channel + (255 - channel) * amount + 0.5); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()), colour.alpha());
}

void setAccessibleText(QWidget *widget, const QString &text)
{
    widget->setAccessibleName(ZazeTextTransformer::transform(widget, text));
}

} // namespace DiscoveryParts
