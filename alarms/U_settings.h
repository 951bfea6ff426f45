// The alarm editor: the modal dialog in which the user sets up one alarm's message, time of day,
// sound switch and repeat rule (every day, one weekday, Monday to Friday, Saturday and Sunday, or
// one date picked in a month calendar).
#pragma once

#include <QDialog>

class DropDownList;
class MaskEdit;
class MonthCalendar;
class QAbstractButton;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TAlarm;
class UpDown;

// The alarm list creates one for each add or edit command, fills it with AlarmToForm when
// editing, shows it modally, and reads it back with FormToAlarm when it closes with OK. The
// dialog itself never touches the list or the alarm file.
class TSettingsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSettingsForm(QWidget *parent = nullptr);

    static constexpr int DesignWidth = 251;
    static constexpr int DesignHeight = 226;

    // Controls, in tab order; each placed in its parent as designed.
    QFrame *Panel1;              // fills the window above Panel2
    QFrame *Panel2;              // the button row along the bottom
    QFrame *Bevel1;              // frames the message, time and sound controls
    QLabel *MessageLabel;
    QLineEdit *MessageEdit;
    QLabel *TimeLabel;
    MaskEdit *TimeMaskEdit;
    QCheckBox *SoundCheck;
    QGroupBox *RecurringGroup;   // keeps to the bottom of Panel1
    QRadioButton *EverydayRadio;
    QRadioButton *WeeklyRadio;
    QRadioButton *DateRadio;
    DropDownList *WeeklyCombo;   // index 0 Sunday .. 6 Saturday (the repeat rule less one), then
                                 // 7 Monday to Friday (rule 9), 8 Saturday and Sunday (rule 10)
    DropDownList *MonthCombo;    // index 0 January .. 11 December
    QLineEdit *YearEdit;         // read-only: shows YearUpDown's value (a spin box to a screen reader)
    UpDown *YearUpDown;
    MonthCalendar *Calendar;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

    // Today's values: the current time, this year, today's weekday and month.
    void FormCreate();
    void AlarmToForm(const TAlarm &alarm);
    // All the fields or none: a time that cannot be read ("'<text>' is not a valid time") throws
    // and leaves the alarm as it was.
    void FormToAlarm(TAlarm &alarm) const;
    // What the time box says of a time it does not take ("Неверное время «25:00». ..."), or an
    // empty text for a time that converts.
    static QString timeRefusal(const QString &text);
    // OK (or Enter) with a time that does not convert leaves the dialog open: the time box
    // refuses it aloud and has the focus.
    void accept() override;

    // The enable rule, run whenever one of the three repeat buttons becomes checked (by the user
    // or from code): the weekday list only for "День недели", the month list, year and calendar
    // only for "Дата". A rule kept from the alarm that no button stands for is dropped.
    void EverydayRadioClick(QAbstractButton *sender);
    // The user chose a month: the calendar goes to its first day.
    void MonthComboClick();
    // The spinner stepped the year: the calendar follows, 29 February becoming the 28th first.
    void YearUpDownClick(bool up);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The group's title, and with a rule the editor does not offer, the title saying so.
    static QString recurringTitle(int keptRule = -1);
    // Gives the group that title, and screen readers its words.
    void setRecurringTitle(int keptRule);

    // Places the panels, the bevel and the group at their edges and stretches the controls
    // anchored on both sides to the window's width.
    void arrange();

    // A repeat rule that none of the three buttons stands for (11 to 65535: never due), as the
    // alarm came with it; -1 once a button is checked. It is kept unless the user picks a rule.
    int m_keptRule = -1;
};
