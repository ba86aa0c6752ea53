/*
 * Builds a voice list with an optional search field and runs it as a bottom sheet that resolves to
 * a choice. The constructor lays out the fixed parts and ends by calling rebuildList(), which runs
 * again whenever the search text changes and replaces the voice rows. Row taps go through choose()
 * to the callback set by setOnChosen(). open() sets that callback to record the choice and dismiss
 * the sheet, then waits for the sheet to close before it returns what was recorded.
 */
#include "app/widgets/reader/reader_tts_voice_picker.h"

#include "app/controllers/reader/reader_tts_dock_model.h"
#include "app/controllers/reader/reader_tts_texts.h"
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_speaker_names.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/draggable_bottom_sheet.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/reader/reader_tts_icon_button.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

// A flat row of the sheet: an icon and a text, the whole row tappable.
QPushButton *pickerRow(
    QWidget *parent, char16_t icon, QColor iconColour, const QString &text, QColor textColour, QFont::Weight weight)
{
    auto *row = new QPushButton(parent);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    row->setFixedHeight(48);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->setStyleSheet(u"QPushButton { border: none; border-radius: 10px; text-align: left; }"
                       "QPushButton:hover { background: rgba(127, 127, 127, 30); }"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(new MaterialIcon(icon, 22, iconColour, row));
    auto *label = new QLabel(text, row);
    label->setObjectName(u"tts-voice-name"_s);
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    label->setStyleSheet(u"color: %1;"_s.arg(textColour.name()));
    // Without this the label would take the clicks that land on it, and the button beneath would
    // miss taps on its own text.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

ReaderTtsVoicePicker::ReaderTtsVoicePicker(
    QStringList speakers, int selected, bool punctuationProsody, Look look, QWidget *parent)
    : QWidget(parent)
    , m_speakers(std::move(speakers))
    , m_selected(selected)
    , m_look(look)
{
    setObjectName(u"tts-voice-picker"_s);
    setLayoutDirection(look.useZaze ? Qt::RightToLeft : Qt::LeftToRight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 12);
    column->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->addWidget(new MaterialIcon(MaterialIcons::recordVoiceOver, 24, accent(), this));
    auto *title = new QLabel(shown(ReaderTtsDockModel::voiceTitle(int(m_speakers.size()))), this);
    title->setObjectName(u"tts-voice-title"_s);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    title->setFont(bold);
    title->setStyleSheet(u"color: %1;"_s.arg(look.text.name()));
    header->addWidget(title, 1);
    // The callback is looked up at the click, not here, because setOnClose() can only be called
    // once the constructor is done.
    auto *close = new ReaderTtsIconButton(
        MaterialIcons::close, 22, look.text, shown(ReaderTtsTexts::close),
        [this] {
            if (m_onClose)
                m_onClose();
        },
        this);
    close->setObjectName(u"tts-voice-close"_s);
    header->addWidget(close);
    column->addLayout(header);

    if (punctuationProsody) {
        QPushButton *rhythm = pickerRow(
            this, MaterialIcons::hearing, accent(), shown(ReaderTtsTexts::listenToRhythm), look.text, QFont::Medium);
        rhythm->setObjectName(u"tts-voice-rhythm"_s);
        // A Rhythm choice carries the voice that was selected when the picker was made, so the
        // receiver knows which voice to use it with.
        connect(rhythm, &QPushButton::clicked, this, [this] { choose({Choice::Kind::Rhythm, m_selected}); });
        column->addWidget(rhythm);
    }
    // m_search stays null for a list too short to search; setQuery() and rebuildList() both check
    // for that.
    if (ReaderTtsDockModel::showsVoiceSearch(int(m_speakers.size()))) {
        m_search = new QLineEdit(this);
        m_search->setObjectName(u"tts-voice-search"_s);
        m_search->setPlaceholderText(ReaderTtsTexts::voiceSearchHint); // as written, in either script
        m_search->setClearButtonEnabled(true);
        m_search->setStyleSheet(u"QLineEdit { color: %1; background: rgba(127, 127, 127, 36); border: none; "
                                "border-radius: 12px; padding: 8px 12px; }"_s.arg(look.text.name()));
        // By the time this fires the field already holds the new text, so setQuery() takes its
        // rebuild branch and does not set the text again.
        connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setQuery(text); });
        column->addWidget(m_search);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"tts-voice-scroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                          "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                          "QScrollBar::handle:vertical { background: rgba(127, 127, 127, 110); border-radius: 3px; "
                          "min-height: 24px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page "
                          "{ height: 0; background: none; }"_s);
    m_list = new QWidget(scroll);
    m_list->setObjectName(u"tts-voice-list"_s);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(2);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);
    // Has to come last: it reads m_search and fills m_listLayout, so both must be settled by now.
    rebuildList();
}

QColor ReaderTtsVoicePicker::sheetColour() const
{
    return m_look.dark ? QColor::fromRgba(kDarkSheet) : m_look.background;
}

QColor ReaderTtsVoicePicker::accent() const
{
    return QColor::fromRgba(m_look.dark ? kDarkAccent : kLightAccent);
}

QString ReaderTtsVoicePicker::shown(const QString &text) const
{
    return ZazeTextTransformer::transformText(text, m_look.useZaze);
}

// With a search field, a new query is written into the field, whose signal calls this again with
// equal text, and that second call rebuilds the list. Without a field the query is dropped and the
// list is rebuilt unfiltered.
void ReaderTtsVoicePicker::setQuery(const QString &query)
{
    if (m_search && m_search->text() != query)
        m_search->setText(query); // comes back here through textChanged
    else
        rebuildList();
}

void ReaderTtsVoicePicker::rebuildList()
{
    const QString query = m_search ? m_search->text() : QString();
    m_shown = ReaderTtsDockModel::matchingVoices(m_speakers, query, &ZelmoraTtsSpeakerNames::speakerDisplayName);
    // takeAt() hands the item over but leaves the row a child of m_list, so both are deleted here.
    // The closing stretch is an item too; its widget() is null, and deleting null does nothing.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Rows carry the index into m_speakers, not their place in the filtered list. If the query
    // leaves voices 4 and 7, the first row is named tts-voice-4 and reports index 4.
    for (const int index : m_shown) {
        const bool selected = index == m_selected;
        QPushButton *row = pickerRow(m_list, selected ? MaterialIcons::check : MaterialIcons::graphicEq,
            selected ? accent() : m_look.text, shown(ZelmoraTtsSpeakerNames::speakerDisplayName(m_speakers[index])),
            selected ? accent() : m_look.text, selected ? QFont::Bold : QFont::Medium);
        row->setObjectName(u"tts-voice-%1"_s.arg(index));
        connect(row, &QPushButton::clicked, this, [this, index] { choose({Choice::Kind::Voice, index}); });
        m_listLayout->addWidget(row);
    }
    // Takes up the spare height so that a few matches stay together at the top instead of
    // spreading out.
    m_listLayout->addStretch(1);
}

// Only reports the choice; closing the sheet is left to the callback that open() installs.
void ReaderTtsVoicePicker::choose(Choice choice)
{
    if (m_onChosen)
        m_onChosen(choice);
}

QCoro::Task<ReaderTtsVoicePicker::Choice> ReaderTtsVoicePicker::open(
    QWidget *host, QStringList speakers, int selected, bool punctuationProsody, Look look)
{
    // The default choice has kind None and index -1, the same result as closing the sheet without
    // a tap.
    if (speakers.isEmpty() || !host)
        co_return Choice {};
    QWidget *window = host->window();
    auto *picker = new ReaderTtsVoicePicker(std::move(speakers), selected, punctuationProsody, look);
    // At most 68 % of the window, less when the voices need less.
    const double wanted = (picker->sizeHint().height() + 48.0) / std::max(1, window->height());
    // In a window 800 high, a picker asking for 352 gives (352 + 48) / 800 = 0.5. One asking for
    // 100 gives 0.185 and is raised to 0.3; one asking for 1000 is cut to 0.68. The lower bound
    // also means the sheet's first share below is 0.3.
    const double share = std::clamp(wanted, 0.3, kMaxHeightShare);
    QPointer<DraggableBottomSheet> sheet
        = new DraggableBottomSheet(window, picker, {std::min(0.3, share), share, kMaxHeightShare});
    sheet->setObjectName(u"tts-voice-sheet"_s);
    sheet->panel()->setStyleSheet(u"#bottom-sheet-panel { background: %1; border-top-left-radius: 24px; "
                                  "border-top-right-radius: 24px; }"_s.arg(picker->sheetColour().name()));
    // Shared between this coroutine and the callback, so the result outlives the picker. It keeps
    // kind None unless a row is tapped.
    auto choice = std::make_shared<Choice>();
    picker->setOnChosen([sheet, choice](Choice chosen) {
        *choice = chosen;
        // The callbacks hold a QPointer, which turns null once the sheet is destroyed, so a late
        // call does not reach a dead sheet.
        if (sheet)
            sheet->dismiss(); // the sheet closes before the reader acts
    });
    picker->setOnClose([sheet] {
        if (sheet)
            sheet->dismiss();
    });
    // Past this point only the shared choice is read. The host, the window and the picker may be
    // gone when the coroutine resumes, so do not use them below.
    co_await DraggableBottomSheet::untilClosed(sheet);
    const Choice chosen = *choice;
    co_return chosen;
}
