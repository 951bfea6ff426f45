// The alarm list frame: the alarm schedule's records as lines with their ticks, and the
// add/edit/delete buttons. The lines mirror the schedule; a tick, an add, an edit or a delete is
// made on the schedule, whose change the lines then follow.
#pragma once

#include "controls/CheckListBox.h"
#include "schedule/TAlarm.h"

#include <QWidget>

class AlarmSchedule;
class QPushButton;
class TSettingsForm;

class TFrame3 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrame3(AlarmSchedule &schedule, QWidget *parent = nullptr);

    // Each line holds a copy of its record as the schedule had it when the line last followed it.
    CheckListBox<TAlarm> *AlarmList;
    QWidget *Panel1;
    QPushButton *NewBtn;
    QPushButton *EditBtn;
    QPushButton *DeleteBtn;
    QPushButton *CloseBtn;

    AlarmSchedule &Schedule() const { return m_schedule; }

    // Add and edit: after OK the focus is on the alarm's line, selected.
    void NewBtnClick();
    void EditBtnClick();
    // Asks first (a question box naming the alarm, "Удалить" its default, Escape "Отмена"); once
    // the alarm is deleted the focus is on the list, which says it (ReaderNotice).
    void DeleteBtnClick();
    // Edit and delete need a selected line.
    void ApplicationEvents1Idle();
    void CloseBtnClick() {}

private:
    // Shows the editor modally; true when it closed with OK.
    bool runEditor(TSettingsForm &editor);
    // The question before a delete; true when it is answered "Удалить".
    bool confirmDelete(const QString &spoken);
    // Selects the line and gives the list the focus (now, or when its window is active again).
    void focusLine(int line);
    // The lines as the schedule's records are now: a line added or deleted alone, or every line
    // anew (the selection staying with its record); then each line's text and tick.
    void follow();
    // The line of the record with that Id, or -1.
    int lineOf(quint64 id) const;

    AlarmSchedule &m_schedule;
    bool m_following = false; // the lines are being made to follow: a tick set is no user's
};
