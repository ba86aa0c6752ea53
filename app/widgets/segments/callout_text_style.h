#pragma once

#include "app/models/segments/inline_span.h"
#include "app/theme/text_style.h"

class QWidget;

// A callout's layout gives its content a text style. Its size, line height, colour and family apply over the
// paragraph's own base style (its root style): the root takes them, and a run that repeats the root's value
// takes them too, while what a run sets for itself (a bold word's weight, a marked term's colour) stays. The
// layout style's other fields are not applied.
namespace CalloutTextStyle {

// A span tree restyled: its root style (absent fields included) takes the layout's values, its runs as above.
InlineSpan restyle(const InlineSpan &root, const TextStyle &layoutStyle);

// Restyles every paragraph in `content` (itself included) and gives `content` the layout's font and text colour,
// for the elements that take their look from their surroundings.
void apply(QWidget *content, const TextStyle &layoutStyle);

} // namespace CalloutTextStyle
