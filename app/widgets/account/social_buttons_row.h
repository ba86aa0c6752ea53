#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

// The outlined Google and Apple buttons of the sign-in and registration screens, Google first: side by side in
// equal parts from 430 of width, one above the other when narrower. While busy they read "Жүктелуде..." and do
// nothing.
class SocialButtonsRow : public QWidget {
public:
    static constexpr int kSideBySideWidth = 430;
    static constexpr int kGap = 12;

    struct Labels {
        QString google;
        QString apple;
    };

    SocialButtonsRow(const QString &keyPrefix, Labels labels, std::function<void()> onGoogle,
        std::function<void()> onApple, QWidget *parent);

    void setWays(bool google, bool apple);
    void setBusy(bool busy);
    bool sideBySide() const { return m_sideBySide; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    int shownCount() const;
    int buttonHeight() const;

    Labels m_labels;
    QPushButton *m_google;
    QPushButton *m_apple;
    bool m_googleEnabled = false;
    bool m_appleEnabled = false;
    bool m_sideBySide = false;
};
