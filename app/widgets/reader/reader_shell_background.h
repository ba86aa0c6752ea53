#pragma once

#include "app/utils/reader/reader_palette.h"

#include <QWidget>

// The reader's backdrop: the shell's vertical gradient and two large soft glows fading to nothing, the teal one
// toward the upper left and the indigo one toward the upper right. Decoration only: it takes no input.
class ReaderShellBackground : public QWidget {
public:
    explicit ReaderShellBackground(QWidget *parent = nullptr);

    void setPalette(const ReaderPalette &palette);
    const ReaderPalette &readerPalette() const { return m_palette; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ReaderPalette m_palette;
};
