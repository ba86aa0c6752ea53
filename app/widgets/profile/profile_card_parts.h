#pragma once

#include <QRgb>
#include <QString>
#include <optional>

class QLabel;
class QProgressBar;
class QWidget;

// Small pieces the profile's cards share.
namespace ProfileCardParts {

inline constexpr QRgb kGreen = 0xFF2F654B;
inline constexpr QRgb kInk = 0xFF1F2937;
inline constexpr QRgb kGrey = 0xFF6B7280;

// A wrapped label in the picture's script; maxLines 0 leaves its height free.
QLabel *text(const QString &text, qreal pointSize = 10, bool bold = false, QRgb color = kInk, int maxLines = 0);
// A white rounded card around the content.
QWidget *whiteCard(QWidget *content, const QString &objectName);
// A rounded pill: icon, the label, ": " and the count.
QWidget *metricPill(char16_t icon, const QString &label, qint64 count);
// A thin rounded bar filled to the fraction (0..1); none: running without a value.
QProgressBar *thinBar(std::optional<double> fraction, QRgb color = 0xFF22C55E, int height = 6);

} // namespace ProfileCardParts
