// The alarm list frame: the list of alarms with their ticks, the add/edit/delete buttons, and the
// two-second check that shows the reminders that fall due.
#pragma once

#include "schedule/AlarmChanges.h"
#include "schedule/SnoozedReminders.h"
#include "schedule/TAlarm.h"
#include "controls/CheckListBox.h"
#include "platform/SecondTimer.h"

#include <QDateTime>
#include <QWidget>

class QPushButton;
class TSettingsForm;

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
    SecondTimer *Timer1; // checks the ticked alarms every 2 s, from creation to exit, shown or hidden

    // The adds, edits and deletes made since the alarm file was last written.
    AlarmChanges Unsaved;
    // The reminders put off, shown again by the checks when their time comes.
    SnoozedReminders Snoozed;

    // Appends an alarm as a new line; ticked, as every alarm is at start.
    int AddAlarm(std::unique_ptr<TAlarm> alarm);

    // The list as read from the alarm file again, with the unsaved changes made on it anew. A line
    // that the file still holds keeps its tick, its reminder's state and its selection; a new one
    // comes ticked. Not while the editor is open.
    void ReplaceAlarms(std::vector<std::unique_ptr<TAlarm>> alarms);

    // The moment up to which every reminder due has been shown (or passed over on an unticked
    // line): the latest check, or the moment resumed from while the clock has not passed it yet;
    // it never goes back. Invalid before the first check.
    QDateTime CheckedUpTo() const { return m_checkedUpTo; }
    // Takes up from an earlier run of the clock that had shown every reminder due up to `moment`:
    // the first check shows, late, what fell due since. A moment still to come (the clock was
    // set back, or started before its time was set) holds until the clock passes it.
    void ResumeFrom(const QDateTime &moment);

    // The alarm of line `index` as the state file names it between runs: its TAlarm::FileKey,
    // followed by "\n2", "\n3"... for the second, third... line that the file holds alike, so
    // that each of several identical alarms keeps what was put off from it.
    QString AlarmKey(int index) const;
    // The key of the alarm of this run with that Id, or an empty one when no line holds it.
    QString KeyOfAlarm(quint64 id) const;
    // The alarm of this run that a key names, or 0.
    quint64 AlarmOfKey(const QString &key) const;

    // The alarm editor is open: the list must not change under it.
    bool Editing() const { return m_editing; }

    void NewBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    void Timer1Timer();
    // Edit and delete need a selected line.
    void ApplicationEvents1Idle();
    void CloseBtnClick() {}

Q_SIGNALS:
    // A check has run over every line and the reminders put off; `handled` when it showed a
    // reminder or passed over a due one on an unticked line.
    void checked(bool handled);
    // An alarm was added, edited or deleted.
    void changed();
    // The alarm editor has closed, after the change it made, if any, was signalled.
    void editorClosed();
    // What was put off from an alarm was dropped as its line was unticked.
    void snoozedDropped();

private:
    // Shows the editor modally; true when it closed with OK.
    bool runEditor(TSettingsForm &editor);

    bool m_editing = false;
    QDateTime m_checkedUpTo;
    QDateTime m_resumedFrom;
};
