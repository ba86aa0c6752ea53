#pragma once

#include <QAbstractListModel>
#include <QList>

// The rows of the search panel's list, as shown: each result's label, snippet and whether it is selected.
class ReaderSearchResultsModel : public QAbstractListModel {
public:
    struct Row {
        QString label;
        QString snippet;
        bool selected = false;
        // The "Replace" action shows on the row (editors with the replace tools).
        bool replace = false;

        bool operator==(const Row &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Row> m_rows;
};
