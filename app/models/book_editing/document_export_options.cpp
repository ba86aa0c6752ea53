/*
 * Supplies the built-in page setups, checks margins against the page and converts margins to and
 * from text. Margins and page sizes are in centimetres throughout. Parsing only decides whether
 * the text is a number; whether the value fits the page is left to validate, so input has to pass
 * through both.
 */
#include "app/models/book_editing/document_export_options.h"

#include "app/models/book_editing/book_editing_texts.h"
#include "app/utils/text/ecma_regex.h"

#include <cmath>

using namespace Qt::StringLiterals;

// Starts from the member defaults, which are the left-to-right setup, and mirrors the side
// margins. Format, top and bottom stay as they are.
DocumentExportOptions DocumentExportOptions::rightToLeftDefault()
{
    DocumentExportOptions options;
    options.oddLeft = 2;
    options.oddRight = 2.5;
    options.evenLeft = 2.5;
    options.evenRight = 2;
    return options;
}

DocumentExportOptions DocumentExportOptions::uniform()
{
    DocumentExportOptions options;
    options.oddLeft = options.oddRight = options.evenLeft = options.evenRight = 1;
    return options;
}

DocumentExportOptions DocumentExportOptions::defaultFor(Qt::LayoutDirection direction)
{
    // Any direction other than right-to-left, automatic included, gets the left-to-right setup.
    return direction == Qt::RightToLeft ? rightToLeftDefault() : leftToRightDefault();
}

bool DocumentExportOptions::matches(const DocumentExportOptions &other) const
{
    // Tolerates rounding in stored or typed values: 2.5 and 2.505 agree, 2.5 and 2.52 do not. The
    // defaulted == stays exact.
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
    return preset == other.preset && near(top, other.top) && near(bottom, other.bottom) && near(oddLeft, other.oddLeft)
        && near(oddRight, other.oddRight) && near(evenLeft, other.evenLeft) && near(evenRight, other.evenRight)
        && monochrome == other.monochrome;
}

// The built-in setups are all A4 in colour, so default margins on A5 or with monochrome set do not
// count as built-in.
bool DocumentExportOptions::isBuiltIn() const
{
    return matches(uniform()) || matches(leftToRightDefault()) || matches(rightToLeftDefault());
}

std::optional<QString> DocumentExportOptions::validate() const
{
    for (double margin : {top, bottom, oddLeft, oddRight, evenLeft, evenRight}) {
        if (margin < 0 || margin > 10)
            return BookEditingTexts::marginRange;
    }
    // At least 2 cm must remain for the content in each direction, and exactly 2 cm passes. On the
    // 13 cm wide format32, side margins of 6 and 5.5 make 11.5, which exceeds 11 and fails.
    const QSizeF page = presetSizeCm(preset);
    if (top + bottom > page.height() - 2)
        return BookEditingTexts::topBottomTooLarge;
    if (oddLeft + oddRight > page.width() - 2)
        return BookEditingTexts::oddMarginsTooLarge;
    if (evenLeft + evenRight > page.width() - 2)
        return BookEditingTexts::evenMarginsTooLarge;
    return std::nullopt;
}

QString DocumentExportOptions::presetLabel(BookPdfPagePreset preset)
{
    switch (preset) {
    case BookPdfPagePreset::a4:
        return u"A4"_s;
    case BookPdfPagePreset::a5:
        return u"A5"_s;
    case BookPdfPagePreset::format32:
        break;
    }
    // The size in the label repeats the 13 by 20 cm of presetSizeCm and must change with it.
    return u"32 формат (130 x 200 мм)"_s;
}

QString DocumentExportOptions::presetSuffix(BookPdfPagePreset preset)
{
    switch (preset) {
    case BookPdfPagePreset::a4:
        return u"a4"_s;
    case BookPdfPagePreset::a5:
        return u"a5"_s;
    case BookPdfPagePreset::format32:
        break;
    }
    return u"format32"_s;
}

QSizeF DocumentExportOptions::presetSizeCm(BookPdfPagePreset preset)
{
    switch (preset) {
    case BookPdfPagePreset::a4:
        return {21.0, 29.7};
    case BookPdfPagePreset::a5:
        return {14.8, 21.0};
    case BookPdfPagePreset::format32:
        break;
    }
    return {13.0, 20.0};
}

QString DocumentExportOptions::formatMarginCm(double value)
{
    if (value == std::round(value))
        return QString::number(qint64(std::round(value)));
    QString text = QString::number(value, 'f', 2);
    // The decimal point stops this loop, so 10.001 goes from "10.00" to "10." and then "10", never
    // down to "1".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

std::optional<double> DocumentExportOptions::parseMarginCm(const QString &text)
{
    QString value = text.trimmed();
    value.replace(u',', u'.');
    if (value.isEmpty())
        return std::nullopt;
    // A plain decimal number: "2.5", ".5", "3."; "2.5.1" or "1e2" is not a margin.
    static const EcmaRegex decimal(u"^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)$"_s);
    if (!decimal.test(value))
        return std::nullopt;
    return value.toDouble();
}
