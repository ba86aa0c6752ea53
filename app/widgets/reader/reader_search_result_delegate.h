#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Draws one in-book search result as a card: its label above its snippet (at most four lines, cut with an
// ellipsis), the selected one framed in amber on a pale fill. Cards are 12 apart.
class ReaderSearchResultDelegate : public QStyledItemDelegate {
public:
    enum Role { LabelRole = Qt::UserRole + 1, SelectedRole, ReplaceRole };

    static constexpr int kGap = 12;
    static constexpr int kPadding = 10;
    static constexpr int kSnippetLines = 4;

    ReaderSearchResultDelegate(bool dark, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a row's "Replace" action is drawn: at the end of its label line.
    static QRect replaceRect(const QRect &rowRect, bool rightToLeft);

    // The snippet as drawn in `width`: its lines, the last one cut with an ellipsis when more text follows.
    static QStringList snippetLines(const QString &text, const QFont &font, int width);

private:
    static QFont labelFont(const QFont &base);
    static QFont snippetFont(const QFont &base);

    bool m_dark;
};
