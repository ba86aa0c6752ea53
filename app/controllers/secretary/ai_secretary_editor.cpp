/*
 * Keeps a title and a text next to copies of their last saved state, so that comparing the pairs
 * tells whether anything is unsaved. Cyrillic becomes Zaze as the user types, when a draft is
 * opened and when the script is switched. Opening and saving move the saved copies too, while
 * typing leaves them alone.
 */
#include "app/controllers/secretary/ai_secretary_editor.h"

#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"

#include <algorithm>

namespace {

// One character of the Cyrillic block, U+0400..U+04FF.
bool containsCyrillicLetter(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

} // namespace

QString AiSecretaryEditor::inScript(const QString &text, bool zaze)
{
    if (zaze && !text.isEmpty() && containsCyrillicLetter(text))
        return Kz2ZazeService::kz2zaze(text);
    return text;
}

void AiSecretaryEditor::editTitle(const QString &text, bool zaze)
{
    // The limit counts the typed characters, because the cut comes before the conversion.
    m_title = text.left(kMaxTitleLength);
    if (zaze && containsCyrillicLetter(m_title))
        m_title = Kz2ZazeService::kz2zaze(m_title);
}

void AiSecretaryEditor::editText(const QString &text, bool zaze)
{
    m_text = text.left(kMaxTextLength);
    if (zaze && containsCyrillicLetter(m_text))
        m_text = Kz2ZazeService::kz2zaze(m_text);
}

bool AiSecretaryEditor::convertToZaze()
{
    bool changedAny = false;
    const auto convert = [&changedAny](QString &field, QString &baseline) {
        if (!containsCyrillicLetter(field))
            return;
        // Compared before the field is overwritten: an unedited field takes its baseline along and
        // stays clean, an edited one keeps its old baseline.
        const bool unchanged = field == baseline;
        field = Kz2ZazeService::kz2zaze(field);
        if (unchanged)
            baseline = field;
        changedAny = true;
    };
    convert(m_title, m_savedTitle);
    convert(m_text, m_savedText);
    return changedAny;
}

void AiSecretaryEditor::open(const std::optional<AiSecretaryDraft> &draft, bool zaze)
{
    m_draftId = draft ? std::optional<QString>(draft->id) : std::nullopt;
    m_title = inScript(draft ? draft->title : QString(), zaze);
    m_text = inScript(draft ? draft->text : QString(), zaze);
    // Taken after the conversion, so a draft stored in Cyrillic opens in Zaze without counting as
    // edited.
    m_savedTitle = m_title;
    m_savedText = m_text;
}

void AiSecretaryEditor::markSaved(const QString &draftId, const QString &title, const QString &text)
{
    m_draftId = draftId;
    m_title = title;
    m_text = text;
    m_savedTitle = title;
    m_savedText = text;
}
