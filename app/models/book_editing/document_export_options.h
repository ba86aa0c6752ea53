#pragma once

#include <QSizeF>
#include <QString>
#include <Qt>
#include <optional>

enum class BookPdfPagePreset { a4, a5, format32 };

// The page options an administrator confirms before a PDF or Word export: format, margins in centimetres
// (odd and even pages apart) and monochrome. Compared field by field.
struct DocumentExportOptions {
    BookPdfPagePreset preset = BookPdfPagePreset::a4;
    double top = 1;
    double bottom = 1;
    double oddLeft = 2.5;
    double oddRight = 2;
    double evenLeft = 2;
    double evenRight = 2.5;
    bool monochrome = false;

    bool operator==(const DocumentExportOptions &) const = default;

    // The wider margin lies on the left of odd pages for left-to-right books, on the right for right-to-left ones.
    static DocumentExportOptions leftToRightDefault() { return {}; }
    static DocumentExportOptions rightToLeftDefault();
    static DocumentExportOptions uniform();
    static DocumentExportOptions defaultFor(Qt::LayoutDirection direction);

    // Same preset and monochrome flag, every margin within 0.01 cm.
    bool matches(const DocumentExportOptions &other) const;
    bool isBuiltIn() const;
    // The first failing rule's message, or none.
    std::optional<QString> validate() const;

    static QString presetLabel(BookPdfPagePreset preset);
    static QString presetSuffix(BookPdfPagePreset preset);
    static QSizeF presetSizeCm(BookPdfPagePreset preset);

    // "1" for whole values, else two decimals without trailing zeros ("2.5", "1.25").
    static QString formatMarginCm(double value);
    // Trimmed, commas read as points; none when empty or not a number.
    static std::optional<double> parseMarginCm(const QString &text);
};
