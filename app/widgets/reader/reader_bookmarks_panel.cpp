/*
 * Builds one pressable row for each bookmark and hands the pressed bookmark to the open callback.
 * The base class supplies the box, the dividers and the placeholder; this class fills them from
 * scratch whenever the list differs from the one shown.
 */
#include "app/widgets/reader/reader_bookmarks_panel.h"

#include "app/services/reader/reader_panel_layout.h"
#include "app/services/reader/reader_texts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReaderBookmarksPanel::ReaderBookmarksPanel(
    std::function<void(const BookmarkModel &)> onOpen, std::function<void()> onClose, QWidget *parent)
    : ReaderFloatingPanel(u"reader-bookmarks-panel"_s, ReaderTexts::bookmarks, std::move(onClose), parent)
    , m_onOpen(std::move(onOpen))
{
    // Shows the placeholder until a list is set.
    setBookmarks({});
}

void ReaderBookmarksPanel::setBookmarks(const QList<BookmarkModel> &bookmarks)
{
    // The built flag lets the constructor's empty list through, which would otherwise equal the
    // initial empty member and leave the panel unbuilt.
    if (m_built && bookmarks == m_bookmarks)
        return;
    m_built = true;
    m_bookmarks = bookmarks;
    refreshChrome();
    resetBox(ReaderPanelLayout::kBookmarksBoxHeight);
    if (bookmarks.isEmpty()) {
        placeholder(ReaderTexts::noBookmarks, u"reader-bookmarks-empty"_s);
        return;
    }
    QVBoxLayout *column = resetBox(ReaderPanelLayout::kBookmarksBoxHeight);
    const QColor colour = ink();
    const QColor accent = DiscoveryColors::of(this).accent();
    for (int i = 0; i < bookmarks.size(); ++i) {
        // The row's handler keeps its own copy, so it does not depend on the caller's list, which
        // may be gone by the time of a press.
        const BookmarkModel bookmark = bookmarks[i];
        if (i > 0)
            column->addWidget(divider());
        auto *row = new Pressable(
            [this, bookmark] {
                if (m_onOpen)
                    m_onOpen(bookmark);
            },
            column->parentWidget());
        row->setObjectName(u"reader-bookmark-row-%1"_s.arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 8, 4, 8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        TextStyle titleStyle;
        titleStyle.fontSize = 14;
        titleStyle.fontWeight = 600;
        titleStyle.color = colour;
        auto *title = new ZazeText(bookmark.title, titleStyle);
        title->setObjectName(u"reader-bookmark-title"_s);
        texts->addWidget(title);
        // A missing note and an empty one are treated alike: the row then has only its title.
        if (bookmark.note && !bookmark.note->isEmpty()) {
            TextStyle noteStyle;
            noteStyle.fontSize = 12.5;
            QColor muted = colour;
            // Replaces the ink's own alpha instead of scaling it.
            muted.setAlphaF(0.65);
            noteStyle.color = muted;
            auto *note = new ZazeText(*bookmark.note, noteStyle);
            note->setObjectName(u"reader-bookmark-note"_s);
            note->setMaxLines(1);
            note->setOverflow(RichTextLayout::Overflow::Ellipsis);
            texts->addWidget(note);
        }
        // The texts take all the spare width, which pushes the icon to the row's end.
        line->addLayout(texts, 1);
        line->addWidget(new MaterialIcon(MaterialIcons::bookmark, 20, accent), 0, Qt::AlignVCenter);
        column->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top.
    column->addStretch(1);
}
