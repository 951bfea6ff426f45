// The alarm list as the program makes it: the schedule on the alarm and state files of
// XDG_CONFIG_HOME and XDG_STATE_HOME, its faults given to the error box, read, its checks started,
// and its window over it, hidden. Its reminders go to `remind`, not to boxes.
#pragma once

#include "alarms/U_alarm.h"
#include "alarms/U_frame_main.h"
#include "controls/ErrorBox.h"
#include "schedule/AlarmSchedule.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Answers the next question box (the one before a delete) with its button of that text,
// "Удалить" or "Отмена"; `asked` gets the question's text.
inline void answerQuestion(const QString &button, QString *asked = nullptr)
{
    QTimer::singleShot(0, [button, asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (asked)
            *asked = box->text();
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == button) {
                b->click();
                return;
            }
        }
    });
}

struct AlarmWindow
{
    explicit AlarmWindow(const std::function<void(const Reminder &)> &remind = {}, bool start = true)
    {
        QObject::connect(&schedule, &AlarmSchedule::fault, &schedule, [](const QString &fault) { ErrorBox::show(fault); });
        if (remind)
            QObject::connect(&schedule, &AlarmSchedule::reminderDue, &schedule, remind);
        for (const QString &fault : schedule.load())
            ErrorBox::show(fault);
        if (start)
            schedule.start();
    }

    AlarmSchedule schedule;
    TForm1 form{schedule};
    TFrame3 &frame = *form.Frame31;
};
