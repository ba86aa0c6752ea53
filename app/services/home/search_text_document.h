#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The precomputed variants of one searchable item: all its values for matching, and its title, its secondary
// values and the two together for ranking. Built without the shared cache, so any thread may build one.
class SearchTextDocument {
public:
    SearchTextDocument() = default;
    SearchTextDocument(const std::optional<QString> &title, const QList<std::optional<QString>> &secondaryValues,
        const QList<std::optional<QString>> &allValues);

    const QStringList &allValueVariants() const { return m_allValues; }
    const QStringList &titleVariants() const { return m_title; }
    const QStringList &secondaryVariants() const { return m_secondary; }
    const QStringList &titleAndSecondaryVariants() const { return m_titleAndSecondary; }

private:
    QStringList m_allValues;
    QStringList m_title;
    QStringList m_secondary;
    QStringList m_titleAndSecondary;
};
