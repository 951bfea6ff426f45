// The alarm list window: holds the alarm list frame over the alarm schedule, and only hides when
// closed; the schedule, made by the program, reads, checks and writes the alarms whether or not
// the window is ever shown.
#pragma once

#include <QWidget>

class AlarmSchedule;
class TFrame3;

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(AlarmSchedule &schedule, QWidget *parent = nullptr);

    TFrame3 *Frame31;

    void Frame31CloseBtnClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the window, as it closes a dialog.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};
