#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;

// The submit button of an edited book: a white rounded card holding one dark-green button, "Тапсыру" with a
// cloud, or a spinner dot and "Жіберілуде..." (disabled) while the upload runs.
class BookSubmitButton : public QFrame {
    Q_OBJECT

public:
    explicit BookSubmitButton(std::function<void()> submit, QWidget *parent = nullptr);

    void setSubmitting(bool submitting);
    QPushButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_button;
    QLabel *m_icon;
    QLabel *m_label;
    bool m_submitting = false;
};

// The bar of bulk-delete mode: "Таңдалған: N", "Болдырмау" and a red "Өшіру".
class BookBulkDeleteBar : public QFrame {
    Q_OBJECT

public:
    BookBulkDeleteBar(std::function<void()> cancel, std::function<void()> remove, QWidget *parent = nullptr);

    void setSelectedCount(int count);
    QLabel *countLabel() const { return m_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_count;
};
