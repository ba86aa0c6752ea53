#pragma once

#include <QDialog>
#include <functional>

class QProgressBar;
class ZazeText;

// The modal dialog shown while an update downloads: a bar with the whole percentage below it, or a running bar
// and "Дайындалуда…" until a size is known, and one button that cancels. Neither Escape nor a click outside
// closes it; the launch closes it when the download ends.
class UpdateDownloadDialog : public QDialog {
    Q_OBJECT

public:
    explicit UpdateDownloadDialog(std::function<void()> onCancel, QWidget *parent = nullptr);

    // A fraction from 0 to 1; 0 or less shows the running bar.
    void setProgress(double fraction);
    // The text below the bar, as written (before any script transform).
    QString progressText() const { return m_progressText; }
    // Whole percent of a positive fraction: 0.426 gives "43%", 0.004 "0%"; otherwise none.
    static QString percentText(double fraction);

    void reject() override { }

private:
    QProgressBar *m_bar;
    ZazeText *m_label;
    QString m_progressText;
};
