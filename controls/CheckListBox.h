// A list of lines, each with a tick box of its own and a record it owns: the stand-in for the
// Windows check list box. Lines keep the order they were added in; at most one is selected; the
// user ticks a line with the mouse on its box or with the space bar. A line can be read to screen
// readers otherwise than it is shown.
#pragma once

#include "controls/CheckList.h"

#include <memory>
#include <vector>

template <class Record>
class CheckListBox : public CheckList
{
public:
    explicit CheckListBox(QWidget *parent = nullptr)
        : CheckList(parent)
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setUniformItemSizes(true);
    }

    int Count() const { return int(m_records.size()); }

    // Appends an unticked line that owns the record; gives its index. A screen reader reads
    // `spoken` for it, or the text when that is empty.
    int AddObject(const QString &text, std::unique_ptr<Record> record, const QString &spoken = QString())
    {
        auto *line = new QListWidgetItem(text);
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setSpokenText(line, spoken);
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

    // Replaces a line's text, and what a screen reader reads for it; it keeps its record and its
    // tick.
    void setText(int index, const QString &text, const QString &spoken = QString())
    {
        item(index)->setText(text);
        setSpokenText(item(index), spoken);
    }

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
