#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QVBoxLayout;

// The voice picker sheet's content: a header counting every voice, the sentence-rhythm row when the engine can
// render intonation, a search field from nine voices up, and the voices that match it, the selected one checked.
// A tap reports the choice; the sheet closes before the reader acts on it.
class ReaderTtsVoicePicker : public QWidget {
public:
    static constexpr double kMaxHeightShare = 0.68;
    static constexpr QRgb kDarkSheet = 0xFF141B2D;
    static constexpr QRgb kDarkAccent = 0xFFF59E0B;
    static constexpr QRgb kLightAccent = 0xFF42745B;

    struct Look {
        bool dark = false;
        QColor background;
        QColor text;
        bool useZaze = false;
    };
    struct Choice {
        enum class Kind { None, Voice, Rhythm };
        Kind kind = Kind::None;
        // The voice's index in the full list.
        int index = -1;
    };

    ReaderTtsVoicePicker(
        QStringList speakers, int selected, bool punctuationProsody, Look look, QWidget *parent = nullptr);

    void setOnChosen(std::function<void(Choice)> onChosen) { m_onChosen = std::move(onChosen); }
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    void setQuery(const QString &query);
    // The voices listed now, as indexes into the full list.
    const QList<int> &shownVoices() const { return m_shown; }
    QColor sheetColour() const;
    QColor accent() const;

    // Opens the sheet over `host`'s window; completes with what was chosen once it has closed. Nothing opens
    // without voices.
    static QCoro::Task<Choice> open(
        QWidget *host, QStringList speakers, int selected, bool punctuationProsody, Look look);

private:
    void rebuildList();
    void choose(Choice choice);
    QString shown(const QString &text) const;

    QStringList m_speakers;
    int m_selected;
    Look m_look;
    QLineEdit *m_search = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<int> m_shown;
    std::function<void(Choice)> m_onChosen;
    std::function<void()> m_onClose;
};
