// The alarm list window: holds the alarm list frame, reads the alarm file when it is created and
// again whenever another writer changes it, writes it after every change (and at exit, what could
// not be written before), and only hides when closed. It keeps the moment up to which reminders
// were shown for the next run, which shows late what fell due while the clock was not running.
#pragma once

#include "schedule/AlarmFile.h"
#include "schedule/ReminderState.h"

#include <QFileSystemWatcher>
#include <QTimer>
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
    // The writing pass at exit, when there are changes the file does not hold yet; runs once.
    void FormDestroy();
    // Reads the alarm file again if another writer has changed it since the clock last read or
    // wrote it; waits while the alarm editor is open.
    void FollowFile();
    void Frame31CloseBtnClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the window, as it closes a dialog.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Writes the whole list, so that a crash or a power cut loses nothing already done. A file
    // changed by another writer meanwhile is read first and the changes made on it.
    void saveAlarms();
    // The alarms as the file holds them now, with the unsaved changes made on them.
    void readAgain();
    void watch();
    // Keeps the moment of the latest check as handled: after the first check, when a reminder
    // was shown or a silenced one passed over, when the alarm file was written and at exit;
    // never on a timer of its own.
    void saveState();

    AlarmFile m_file;
    QFileSystemWatcher m_watcher;
    // Editors and our own writer replace the file in several steps: read it once they are done.
    QTimer m_settle;
    bool m_followPending = false;
    bool m_placed = false;
    bool m_destroyed = false;
    ReminderState m_state;
    QDateTime m_keptUpTo;        // the moment the state file named at start
    QList<ReminderState::Snoozed> m_keptSnoozed; // and the reminders put off, as last written
    bool m_stateSaved = false;   // tried at least once since the start
    bool m_stateFailed = false;  // a write failed and was reported: not again in this run
};
