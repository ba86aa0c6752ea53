#pragma once

#include <QWidget>

class DraggableBottomSheet;

// What the article reader's share sheet offers: the heading "Бөлісу", then copying the link, saving a picture and
// exporting a PDF. A choice closes the sheet first and is announced after, so an export never draws the sheet.
class ArticleShareSheet : public QWidget {
    Q_OBJECT
public:
    enum class Choice { CopyLink, SavePicture, ExportPdf };

    explicit ArticleShareSheet(QWidget *parent = nullptr);

    // Shows the sheet over the host window's lower part; the sheet deletes itself once dismissed.
    static ArticleShareSheet *open(QWidget *host);

    void choose(Choice choice);

signals:
    void chosen(ArticleShareSheet::Choice choice);

private:
    DraggableBottomSheet *m_sheet = nullptr;
};
