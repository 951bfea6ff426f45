// The alarm list window: holds the alarm list frame, reads the alarm file when it is created,
// writes it after every change and at exit, and only hides when closed.
#pragma once

#include "alarms/AlarmFile.h"

#include <QWidget>

class TFrame3;

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    TFrame3 *Frame31;

    // The reading pass: every alarm of the file becomes a ticked line.
    void FormCreate();
    // The writing pass at exit; runs once.
    void FormDestroy();
    void Frame31CloseBtnClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Writes the whole list, so that a crash or a power cut loses nothing already done.
    void saveAlarms();

    AlarmFile m_file;
    bool m_placed = false;
    bool m_destroyed = false;
};
