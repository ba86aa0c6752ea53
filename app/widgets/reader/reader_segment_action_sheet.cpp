/*
 * Turns a list of segment actions into a column of flat buttons, in the order given. Each row
 * takes its icon and object name from its action and its text from the item's label, and a click
 * hands the action to the caller's callback. The sheet does not carry out or filter actions
 * itself.
 */
#include "app/widgets/reader/reader_segment_action_sheet.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString iconFor(ReaderSegmentActions::Action action)
{
    using A = ReaderSegmentActions::Action;
    switch (action) {
    case A::Edit:
    case A::ReplaceImage:
        return u"✎"_s;
    case A::Delete:
        return u"🗑"_s;
    case A::BulkDelete:
        return u"☑"_s;
    case A::Copy:
        return u"⧉"_s;
    case A::Underline:
    case A::RemoveUnderline:
        return u"U̲"_s;
    }
    return {};
}

} // namespace

// Underline and its removal share one name, so a lookup finds the row whichever of the two is
// offered.
QString ReaderSegmentActionSheet::objectNameFor(ReaderSegmentActions::Action action)
{
    using A = ReaderSegmentActions::Action;
    switch (action) {
    case A::Edit:
        return u"segment-action-edit"_s;
    case A::ReplaceImage:
        return u"segment-action-replace-image"_s;
    case A::Delete:
        return u"segment-action-delete"_s;
    case A::BulkDelete:
        return u"segment-action-bulk-delete"_s;
    case A::Copy:
        return u"segment-action-copy"_s;
    case A::Underline:
    case A::RemoveUnderline:
        return u"segment-action-underline"_s;
    }
    return {};
}

ReaderSegmentActionSheet::ReaderSegmentActionSheet(const QList<ReaderSegmentActions::Item> &items, bool rightToLeft,
    std::function<QString(const QString &)> transform, std::function<void(ReaderSegmentActions::Action)> chosen,
    QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"segment-action-sheet"_s);
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 16);
    layout->setSpacing(2);
    for (const ReaderSegmentActions::Item &item : items) {
        // An empty transform leaves the label as it came.
        const QString label = transform ? transform(item.label) : item.label;
        auto *row = new QPushButton(iconFor(item.action) + u"   "_s + label, this);
        row->setObjectName(objectNameFor(item.action));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(44);
        // A push button centres its text by default, so the side is set here to match the layout
        // direction.
        QString style = u"QPushButton { text-align: %1; padding: 8px 12px; font-size: 15px; }"_s.arg(
            rightToLeft ? u"right"_s : u"left"_s);
        if (item.action == ReaderSegmentActions::Action::Delete)
            style += u"QPushButton { color: #DC2626; }"_s;
        row->setStyleSheet(style);
        // Copied for the click handler, which runs after the loop's item reference is gone; the
        // callback is captured by value for the same reason.
        const ReaderSegmentActions::Action action = item.action;
        connect(row, &QPushButton::clicked, this, [chosen, action] {
            if (chosen)
                chosen(action);
        });
        layout->addWidget(row);
    }
    // Takes up the spare height, so the rows stay together at the top.
    layout->addStretch();
}
