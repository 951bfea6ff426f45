// The alarm list frame: the list of alarms with their ticks, the add/edit/delete buttons, and the
// two-second check that shows the reminders that fall due.
#pragma once

#include "alarms/TAlarm.h"
#include "platform/CheckListBox.h"

#include <QWidget>

class QPushButton;
class QTimer;

class TFrame3 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrame3(QWidget *parent = nullptr);

    CheckListBox<TAlarm> *AlarmList;
    QWidget *Panel1;
    QPushButton *NewBtn;
    QPushButton *EditBtn;
    QPushButton *DeleteBtn;
    QPushButton *CloseBtn;
    QTimer *Timer1; // checks the ticked alarms every 2 s, from creation to exit, shown or hidden

    // Appends an alarm as a new line; ticked, as every alarm is at start.
    int AddAlarm(std::unique_ptr<TAlarm> alarm);

    void NewBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void Timer1Timer();
    // Edit and delete need a selected line.
    void ApplicationEvents1Idle();
    void CloseBtnClick() {}

Q_SIGNALS:
    // An alarm was added, edited or deleted.
    void changed();
};
