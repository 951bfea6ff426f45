// A drop-down list that cannot be typed in (the Windows combo box of style csDropDownList), as a
// screen reader is told of its choices: the alarm editor's weekday and month lists.
#pragma once

#include <QComboBox>

// Qt 6.4 tells the choice made with the arrows in a closed combo box only as a change of its
// selection, which Orca reads through the selection interface that Qt 6.4 does not offer: Orca
// says nothing. Here the box is a combo box whose entries are its children, its text the chosen
// entry; a choice made while it has the focus and is closed is told as the focus moving to that
// entry, which Orca reads ("Вторник"), as it reads a GTK combo box's.
class DropDownList : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDownList(QWidget *parent = nullptr);
};
