#pragma once

#include "app/models/segments/inline_box.h"
#include "app/theme/text_style.h"

#include <QString>

// An inline callout as data: where a card goes in a paragraph, its tag, content and the style in force there.
// It takes no space; a view that draws callouts puts a card in its place.
class InlineCalloutBox : public InlineBox {
public:
    InlineCalloutBox(QString tag, QString content, TextStyle style)
        : m_tag(std::move(tag))
        , m_content(std::move(content))
        , m_style(std::move(style))
    {
    }

    const QString &tag() const { return m_tag; }
    const QString &content() const { return m_content; }
    const TextStyle &style() const { return m_style; }

    QSizeF layout(qreal) override { return {}; }
    void paint(QPainter &, const QRectF &) override { }

private:
    QString m_tag;
    QString m_content;
    TextStyle m_style;
};
