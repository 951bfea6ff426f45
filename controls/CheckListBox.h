// A list of lines, each with a tick box of its own and a record it owns: the stand-in for the
// Windows check list box. Lines keep the order they were added in; at most one is selected; the
// user ticks a line with the mouse on its box or with the space bar.
#pragma once

#include <QListWidget>

#include <memory>
#include <vector>

template <class Record>
class CheckListBox : public QListWidget
{
public:
    explicit CheckListBox(QWidget *parent = nullptr)
        : QListWidget(parent)
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setUniformItemSizes(true);
    }

    int Count() const { return int(m_records.size()); }

    // Appends an unticked line that owns the record; gives its index.
    int AddObject(const QString &text, std::unique_ptr<Record> record)
    {
        auto *line = new QListWidgetItem(text);
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        line->setCheckState(Qt::Unchecked);
        addItem(line);
        m_records.push_back(std::move(record));
        return Count() - 1;
    }

    Record *Objects(int index) const { return m_records.at(size_t(index)).get(); }

    bool Checked(int index) const { return item(index)->checkState() == Qt::Checked; }
    void setChecked(int index, bool checked) { item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked); }

    // The selected line, or -1.
    int ItemIndex() const
    {
        const QList<QListWidgetItem *> selected = selectedItems();
        return selected.isEmpty() ? -1 : row(selected.first());
    }
    void setItemIndex(int index)
    {
        if (index < 0) {
            clearSelection();
            setCurrentRow(-1, QItemSelectionModel::Clear);
        } else {
            setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        }
    }

    // Replaces a line's text; it keeps its record and its tick.
    void setText(int index, const QString &text) { item(index)->setText(text); }

    // Deletes a line and its record; afterwards no line is selected.
    void Delete(int index)
    {
        delete takeItem(index);
        m_records.erase(m_records.begin() + index);
        setItemIndex(-1);
    }

    // Deletes every line and its record.
    void Clear()
    {
        clear();
        m_records.clear();
    }

private:
    std::vector<std::unique_ptr<Record>> m_records;
};
