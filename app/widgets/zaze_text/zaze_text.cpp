/*
 * Keeps the source text, span tree, style and direction apart from what is drawn and derives the
 * drawn spans from them in rebuild. Each setter stores its value and rebuilds; attach follows the
 * settings found above the widget, so their changes end in rebuild as well. Font and direction are
 * chosen from the characters in the converted result and not from the setting, so source text
 * already in Arabic script gets them too.
 */
#include "app/widgets/zaze_text/zaze_text.h"

#include "app/theme/app_fonts.h"
#include "app/theme/display_settings.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEvent>
#include <algorithm>

ZazeText::ZazeText(QWidget *parent)
    : RichParagraph(parent)
{
    AppFonts::ensureRoleSubstitutions();
    // Forced, because without settings the lookup gives null, which equals the initial m_settings,
    // and attach would return before the first rebuild.
    attach(true);
}

ZazeText::ZazeText(const QString &text, std::optional<TextStyle> style, QWidget *parent)
    : RichParagraph(parent)
    , m_text(text)
    , m_style(std::move(style))
{
    AppFonts::ensureRoleSubstitutions();
    attach(true);
}

void ZazeText::setText(const QString &text)
{
    m_text = text;
    rebuild();
}

void ZazeText::setTextSpan(std::optional<InlineSpan> span)
{
    // The plain text is kept while a span is set, so passing nullopt brings it back.
    m_span = std::move(span);
    rebuild();
}

void ZazeText::setBaseStyle(std::optional<TextStyle> style)
{
    m_style = std::move(style);
    rebuild();
}

void ZazeText::setPreferredDirection(std::optional<Qt::LayoutDirection> direction)
{
    m_direction = direction;
    rebuild();
}

bool ZazeText::event(QEvent *event)
{
    // A text can end up under other settings when an ancestor is moved, which sends it no ParentChange of its
    // own; it looks again before it is first drawn and whenever it is shown.
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::Show:
        attach();
        break;
    default:
        break;
    }
    // The base class still receives each event, after the spans have been brought up to date.
    return RichParagraph::event(event);
}

void ZazeText::attach(bool always)
{
    DisplaySettings *found = DisplaySettings::find(this);
    // The usual case on a repeated Show: changes within the same settings already arrive through
    // the signal.
    if (found == m_settings && !always)
        return;
    if (found != m_settings) {
        // The old connection goes first; otherwise a text moved to other settings would also
        // rebuild on changes of the former ones. On the first call the connection is empty and
        // nothing is disconnected.
        disconnect(m_connection);
        m_settings = found;
        if (found != nullptr)
            m_connection = connect(found, &DisplaySettings::changed, this, &ZazeText::rebuild);
    }
    rebuild();
}

void ZazeText::rebuild()
{
    const bool useZaze = m_settings != nullptr && m_settings->useZaze();
    InlineSpan root;
    bool zazeScript = false;
    if (m_span) {
        root = transformSpan(*m_span, useZaze);
        zazeScript = spanContainsZazeScript(root);
    } else {
        root = InlineSpan::plain(ZazeTextTransformer::transformText(m_text, useZaze));
        zazeScript = ZazeTextTransformer::containsZazeScript(root.text);
    }
    const std::optional<TextStyle> style = resolveTextStyle(m_style, zazeScript);
    setSpans({root}, style.value_or(TextStyle {}));
    // The direction is set on each rebuild, with nullopt for text without Arabic script, so a text
    // that returns to Cyrillic does not keep its earlier right-to-left direction.
    if (m_direction)
        setTextDirection(m_direction);
    else
        setTextDirection(zazeScript ? std::optional(Qt::RightToLeft) : std::nullopt);
}

InlineSpan ZazeText::transformSpan(const InlineSpan &span, bool useZaze)
{
    // Embedded spans pass through unconverted, and spanContainsZazeScript counts them as having no
    // script.
    if (span.isEmbedded())
        return span;
    InlineSpan rebuilt;
    bool childHasZaze = false;
    for (const InlineSpan &child : span.children) {
        rebuilt.children.append(transformSpan(child, useZaze));
        // Checked on the converted child. A parent gets the font even when its own text is only
        // "12", as long as some descendant holds Zaze script.
        childHasZaze = childHasZaze || spanContainsZazeScript(rebuilt.children.back());
    }
    rebuilt.text = ZazeTextTransformer::transformText(span.text, useZaze);
    rebuilt.style = resolveTextStyle(span.style, childHasZaze || ZazeTextTransformer::containsZazeScript(rebuilt.text));
    return rebuilt;
}

bool ZazeText::spanContainsZazeScript(const InlineSpan &span)
{
    if (span.isEmbedded())
        return false;
    if (ZazeTextTransformer::containsZazeScript(span.text))
        return true;
    return std::any_of(span.children.cbegin(), span.children.cend(), &ZazeText::spanContainsZazeScript);
}

std::optional<TextStyle> ZazeText::resolveTextStyle(const std::optional<TextStyle> &style, bool zazeScript)
{
    if (!zazeScript)
        return style;
    TextStyle resolved = style.value_or(TextStyle {});
    // A family named in the style stays. With no style at all, the result is a default one with
    // just this font filled in.
    if (!resolved.fontFamily)
        resolved.fontFamily = AppFonts::zaze;
    return resolved;
}
