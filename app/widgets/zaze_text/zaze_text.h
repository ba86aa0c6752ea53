#pragma once

#include "app/models/segments/inline_span.h"
#include "app/widgets/rich_text/rich_paragraph.h"

#include <QPointer>
#include <optional>

class DisplaySettings;

// The text element of the interface: a plain text or a span tree, shown in Cyrillic, or in the Zaze script
// while the settings above it ask for that. Text in Arabic script gets the Zaze font (unless its style names a
// family) and runs right to left unless a direction is given. It follows every change of the settings.
class ZazeText : public RichParagraph {
    Q_OBJECT

public:
    explicit ZazeText(QWidget *parent = nullptr);
    ZazeText(const QString &text, std::optional<TextStyle> style = std::nullopt, QWidget *parent = nullptr);

    void setText(const QString &text);
    // A span tree shown instead of the text.
    void setTextSpan(std::optional<InlineSpan> span);
    void setBaseStyle(std::optional<TextStyle> style);
    // An explicit direction, which wins over the automatic right-to-left choice.
    void setPreferredDirection(std::optional<Qt::LayoutDirection> direction);

    const QString &sourceText() const { return m_text; }
    const std::optional<InlineSpan> &textSpan() const { return m_span; }
    const std::optional<TextStyle> &baseStyle() const { return m_style; }
    // What is shown, after conversion.
    QString shownText() const { return spanText({span()}); }

    // The pieces of the build, for tests and for elements that draw text themselves.
    static InlineSpan transformSpan(const InlineSpan &span, bool useZaze);
    static bool spanContainsZazeScript(const InlineSpan &span);
    static std::optional<TextStyle> resolveTextStyle(const std::optional<TextStyle> &style, bool zazeScript);

protected:
    bool event(QEvent *event) override;

private:
    // Looks the settings up again; rebuilds when they are not the ones followed so far (or when `always`).
    void attach(bool always = false);
    void rebuild();

    QString m_text;
    std::optional<InlineSpan> m_span;
    std::optional<TextStyle> m_style;
    std::optional<Qt::LayoutDirection> m_direction;
    QPointer<DisplaySettings> m_settings;
    QMetaObject::Connection m_connection;
};
