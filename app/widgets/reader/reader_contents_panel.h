#pragma once

#include "app/services/reader/reader_toc.h"
#include "app/widgets/reader/reader_floating_panel.h"

// The contents panel: "Мазмұны" and the book's headings, a title bold in 14.5, a subheading medium in 13.5 and
// indented, each in at most three lines that scroll beyond; "Мазмұн жоқ" in a box of 80 when there are none.
class ReaderContentsPanel : public ReaderFloatingPanel {
public:
    ReaderContentsPanel(
        std::function<void(const ReaderTocEntry &)> onOpen, std::function<void()> onClose, QWidget *parent = nullptr);

    void setEntries(const QList<ReaderTocEntry> &entries);
    const QList<ReaderTocEntry> &entries() const { return m_entries; }

private:
    std::function<void(const ReaderTocEntry &)> m_onOpen;
    QList<ReaderTocEntry> m_entries;
    bool m_built = false;
};
