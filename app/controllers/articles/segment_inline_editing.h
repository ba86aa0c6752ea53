#pragma once

#include "app/models/account/user_model.h"
#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_model.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

// One segment open for editing in place, over a host's editable document: start, save, cancel, underline and
// delete, with the open position kept right when segments go. Shared by the article reader and the article
// editor; the host redraws after each change it is told of.
class SegmentInlineEditing {
public:
    struct Host {
        // The document edited; none: every operation does nothing.
        std::function<EditableSegmentsDocument *()> document;
        // The name written as "edited_by".
        std::function<QString()> editorIdentity;
        // The document changed (text, underline or a deleted segment): the host takes its segments anew.
        std::function<void()> documentChanged;
        // None: the host lets everyone edit who sees the list.
        std::function<bool()> mayEdit {};
    };

    enum class SaveOutcome { NothingOpen, EmptyText, Unchanged, Saved };

    explicit SegmentInlineEditing(Host host);

    // Text kinds only: no pictures, tables, dividers, videos or book cards.
    static bool canInlineEdit(const Segment &segment);
    // The reader's "edited_by": the user's id, else user name, else email, else "unknown".
    static QString readerIdentity(const std::optional<UserModel> &user);
    // An administrator sees every edited segment marked, others only their own edits.
    static bool shouldHighlight(const Segment &segment, const std::optional<UserModel> &user);

    // Opens the field on the segment at `position` with its plain text; closes any other one. False when nothing
    // opened.
    bool start(qsizetype position);
    SaveOutcome save();
    void cancel();
    bool toggleUnderline(qsizetype position);
    // Deletes without asking (the host confirms first); the open field follows its segment.
    bool deleteSegment(qsizetype position);

    std::optional<qsizetype> editingIndex() const { return m_editingIndex; }
    bool isOpen() const { return m_editingIndex.has_value(); }
    const QString &draft() const { return m_draft; }
    void setDraft(QString text) { m_draft = std::move(text); }
    // The field's trimmed text differs from its segment's trimmed plain text.
    bool hasUnsavedDraft() const;
    // Drops the open field and its text (media added, a thumbnail applied, content replaced).
    void close();

private:
    bool mayEdit() const { return !m_host.mayEdit || m_host.mayEdit(); }
    EditableSegmentsDocument *document() const { return m_host.document ? m_host.document() : nullptr; }

    Host m_host;
    std::optional<qsizetype> m_editingIndex;
    QString m_draft;
};

// The Zaze display form of segment texts, each distinct text converted once: the inline markers are kept out of
// the conversion and come back in their canonical form.
class ZazeDisplayCache {
public:
    using Converter = std::function<QString(const QString &)>;

    // None: the application's converter.
    explicit ZazeDisplayCache(Converter converter = {});

    QString convert(const QString &text);

private:
    Converter m_converter;
    QHash<QString, QString> m_cache;
};
