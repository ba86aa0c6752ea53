#pragma once

#include "app/models/segments/inline_span.h"
#include "app/theme/text_style.h"

#include <QList>
#include <QString>
#include <optional>

// The bracket markers ("[B]", "[TERM]", "[I]", "[QUOTE]") and asterisks inside the text of HTML markup. One
// object serves one fragment: a marker opened in one text node stays open in the following ones.
class HtmlInlineMarkers {
public:
    // The runs of one text node in `style`, each in the style of the markers open where it starts.
    QList<InlineSpan> buildSpans(const QString &text, const TextStyle &style);
    bool anyOpen() const { return m_bold || m_strong || m_emphasis || m_term || m_italic || m_quote; }

    // Short bracket tokens in canonical form ("[ b ]" is "[B]"); link and callout tokens removed.
    static QString normalizeTokens(const QString &text);
    static std::optional<QString> canonicalToken(const QString &token);
    static QString stripBidiControls(const QString &text);

private:
    TextStyle styleForState(const TextStyle &style) const;
    void apply(const QString &marker);

    bool m_bold = false;
    bool m_strong = false;
    bool m_emphasis = false;
    bool m_term = false;
    bool m_italic = false;
    bool m_quote = false;
};
