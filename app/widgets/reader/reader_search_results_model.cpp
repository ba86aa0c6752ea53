/*
 * Holds the panel's rows and tells the list as little as possible about a new set: nothing, a
 * repaint or a full reset.
 */
#include "app/widgets/reader/reader_search_results_model.h"

#include "app/widgets/reader/reader_search_result_delegate.h"

void ReaderSearchResultsModel::setRows(QList<Row> rows)
{
    // Equal rows send no signal, so repeated refreshes cost the list nothing.
    if (rows == m_rows)
        return;
    // Only the selection moved: the rows repaint where they are, and the list keeps its scroll place.
    const bool sameResults = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const Row &a, const Row &b) { return a.label == b.label && a.snippet == b.snippet; });
    if (sameResults) {
        m_rows = std::move(rows);
        // The last index is valid: two empty lists are equal and returned above. Naming no roles
        // marks them all as changed, the replace flag included.
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int ReaderSearchResultsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ReaderSearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.snippet;
    case Qt::AccessibleTextRole:
        // Screen readers get the label too, which the display role leaves out.
        return row.label + u' ' + row.snippet;
    case ReaderSearchResultDelegate::LabelRole:
        return row.label;
    case ReaderSearchResultDelegate::SelectedRole:
        return row.selected;
    case ReaderSearchResultDelegate::ReplaceRole:
        return row.replace;
    default:
        return {};
    }
}
