/*
 * Lists a book's table of contents as pressable rows, indented and weighted by whether an entry is
 * a title. A changed list replaces every row; an equal one is ignored. Pressing a row passes its
 * entry to the open callback.
 */
#include "app/widgets/reader/reader_contents_panel.h"

#include "app/services/reader/reader_texts.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/segments/scrollable_line_clamp.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReaderContentsPanel::ReaderContentsPanel(
    std::function<void(const ReaderTocEntry &)> onOpen, std::function<void()> onClose, QWidget *parent)
    : ReaderFloatingPanel(u"reader-contents-panel"_s, ReaderTexts::contents, std::move(onClose), parent)
    , m_onOpen(std::move(onOpen))
{
    setEntries({});
}

void ReaderContentsPanel::setEntries(const QList<ReaderTocEntry> &entries)
{
    // On the constructor's call the empty list already equals the member, so only the built flag
    // makes the placeholder appear.
    if (m_built && entries == m_entries)
        return; // the rows stand; rebuilding would reset the list's scrolling
    m_built = true;
    m_entries = entries;
    refreshChrome();
    // The box is sized by the number of entries, so the height is worked out before either branch
    // resets it.
    const int height = ReaderToc::boxHeight(entries.size());
    if (entries.isEmpty()) {
        resetBox(height);
        placeholder(ReaderTexts::noContents, u"reader-contents-empty"_s);
        return;
    }
    QVBoxLayout *column = resetBox(height);
    for (int i = 0; i < entries.size(); ++i) {
        const ReaderTocEntry entry = entries[i];
        if (i > 0)
            column->addWidget(divider());
        // Made inside the panel, so that each title finds the script's settings the moment it is placed.
        auto *row = new Pressable(
            [this, entry] {
                if (m_onOpen)
                    m_onOpen(entry);
            },
            column->parentWidget());
        row->setObjectName(u"reader-toc-row-%1"_s.arg(i));
        // Only a minimum: a title of several lines can make its row taller.
        row->setMinimumHeight(ReaderToc::kRowHeight - 1);
        auto *line = new QHBoxLayout(row);
        // Entries that are not titles start 14 further in, 18 against 4, which shows them as
        // subordinate.
        line->setContentsMargins(entry.isTitle ? 4 : 18, 6, 4, 6);
        TextStyle style;
        style.fontSize = entry.isTitle ? 14.5 : 13.5;
        style.fontWeight = entry.isTitle ? 700 : 500;
        style.height = 1.25;
        style.color = ink();
        auto *title = new ZazeText(entry.title, style);
        title->setObjectName(u"reader-toc-title"_s);
        // The clamp gets the same style as the text it holds, with a limit of three lines.
        line->addWidget(
            new ScrollableLineClamp(title, style, 3, Qt::AlignLeft | Qt::AlignVCenter, std::nullopt, row), 1);
        column->addWidget(row);
    }
    column->addStretch(1);
}
