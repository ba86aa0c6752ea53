#pragma once

#include "app/models/segments/segment_model.h"
#include "app/utils/async/clock_timer.h"
#include "app/widgets/segments/segment_media_services.h"
#include "app/widgets/segments/shared_segment_options.h"

#include <QWidget>
#include <functional>
#include <optional>

class Clock;
class QPlainTextEdit;

// The editors' list of an article's segments: each row drawn by the shared renderer, edited ones marked on light
// red, one row open in a plain text field (always the Cyrillic source) with "Бас тарту" and "Сақтау". A double
// tap (the reader) or a tap (the editor) on a text row opens it; a long press asks for the row's actions. Rows
// name their segment by its position in the host's list. Built once; the host builds a new one on a change.
class EditableSegmentsList : public QWidget {
    Q_OBJECT

public:
    struct Entry {
        Segment segment;
        qsizetype sourceIndex = 0;
    };

    struct Look {
        SharedSegmentOptions options;
        SegmentMediaServices media;
        bool rightToLeft = false;
        // The field's text; font size and line height come from the render settings.
        QColor fieldText = QColor::fromRgba(0xFF23382E);
        double fieldFontSize = 20;
        double fieldLineHeight = 1.7;
    };

    struct Behaviour {
        // True: a double tap opens a row (the reader); false: a single tap (the editor).
        bool openOnDoubleTap = true;
        std::function<bool(const Segment &)> highlight;
        std::function<void(qsizetype position)> startEditing;
        std::function<void(const Segment &segment, qsizetype position)> showActions;
        std::function<void(QString draft)> draftChanged;
        std::function<void()> save;
        std::function<void()> cancel;
    };

    static constexpr std::chrono::milliseconds kLongPress {500};
    static inline const QColor kEditedFill = QColor::fromRgba(0xFFFFE5E5);

    EditableSegmentsList(Clock &clock, QList<Entry> entries, Look look, Behaviour behaviour,
        std::optional<qsizetype> editingIndex, QString draft, QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    // The row of the segment at `position`; none when it is left out.
    QWidget *row(qsizetype position) const;
    void focusField();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QWidget *buildField(const Entry &entry, const QString &draft);

    Clock &m_clock;
    Look m_look;
    Behaviour m_behaviour;
    QPlainTextEdit *m_field = nullptr;
};
