// The "Warning" box of a due reminder.
#include "alarms/ReminderBox.h"

#include "desktop/AccessibleNames.h"
#include "desktop/LayoutKeys.h"
#include "desktop/ReaderNotice.h"
#include "platform/TimeSource.h"
#include "schedule/AlarmSchedule.h"
#include "settings/ClockSettings.h"
#include "sound/AlertSound.h"

#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {

AlertSound *alertSound = nullptr;
int alertSoundNumber = 0; // which alertSound it is: a play's id means something to that one only
QByteArray alertEvent = AlertSound::AlarmEvent;

void endAlertSound()
{
    delete alertSound;
    alertSound = nullptr;
}

// Puts the reminder off and tells the screen reader when it comes back, in the window the box
// gives the focus back to (`back`, when it is still shown).
ReminderBox::Snooze toldSnooze(const ReminderBox::Snooze &putOff, const QPointer<QWidget> &back)
{
    if (!putOff)
        return {};
    return [putOff, back](const Reminder::Source &source, int minutes) {
        putOff(source, minutes);
        ReaderNotice::say(ReminderBox::comesBackText(minutes), back);
    };
}

// Ends the box as an answer does (its ring stops) and puts the reminder off.
void snooze(QMessageBox *box, const ReminderBox::Snooze &putOff, const Reminder::Source &source, int minutes)
{
    box->close();
    if (putOff)
        putOff(source, minutes);
}

// The snooze button for the last length chosen, and the drop-down of every length beside it.
void addSnooze(QMessageBox *box, const ReminderBox::Snooze &putOff, const Reminder::Source &source)
{
    const int minutes = ReminderBox::snoozeMinutes();
    auto *button = new QPushButton(QStringLiteral("&Отложить на ") + ReminderBox::lengthText(minutes));
    LayoutKeys::follow(button); // Alt+О in the Russian layout, the same key (Alt+J) in the US one
    // The box ends itself on a click, as on OK; the reminder is put off after.
    box->addButton(button, QMessageBox::ActionRole);
    QObject::connect(button, &QPushButton::clicked, box, [putOff, source, minutes] {
        if (putOff)
            putOff(source, minutes);
    });

    // Only the style's drop-down arrow: the button's name is for the screen reader and the hint.
    auto *choose = new QPushButton;
    choose->setFixedWidth(choose->fontMetrics().height() * 2);
    AccessibleNames::setNamingHint(choose, QStringLiteral("Отложить на другое время"));
    auto *menu = new QMenu(choose);
    menu->setAccessibleName(AccessibleNames::namingHint(choose));
    for (const int length : ClockSettings::SnoozeChoices) {
        QAction *action = menu->addAction(ReminderBox::lengthText(length));
        QObject::connect(action, &QAction::triggered, box, [box, putOff, source, length] {
            ReminderBox::setSnoozeMinutes(length);
            snooze(box, putOff, source, length);
        });
    }
    choose->setMenu(menu);
    // A button with a menu opens it and is never clicked: the box stays until a length is chosen.
    box->addButton(choose, QMessageBox::ActionRole);
    auto *open = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), box);
    QObject::connect(open, &QShortcut::activated, choose, &QPushButton::showMenu);
}

} // namespace

void ReminderBox::show(const Reminder &reminder, const Snooze &putOff)
{
    const QString &text = reminder.text;
    const QPointer<QWidget> before(QApplication::activeWindow());
    AlertSound::PlayId ring = 0;
    if (reminder.sound) {
        if (!alertSound) {
            alertSound = new AlertSound(alertEvent);
            ++alertSoundNumber;
            // Ends with the application, before Qt's sound and window machinery goes (named
            // once, though a new sound was installed).
            qRemovePostRoutine(endAlertSound);
            qAddPostRoutine(endAlertSound);
        }
        ring = alertSound->play(text);
    }
    // Opened with show(), not exec(): a modal loop here would hold the alarm check's timer
    // slot, and Qt does not fire a timer again while its slot runs.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText); // the user's text as typed, even with "<" in it
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The caption stays "Warning", which scripts look for; a screen reader says what the box is
    // and when it came, reads its text, and is told how to put it off.
    box->setAccessibleName(QStringLiteral("Напоминание, ") + TimeSource::now().time().toString(QStringLiteral("hh:mm")));
    box->setAccessibleDescription(QStringLiteral("Отложить: ") + LayoutKeys::altHint(u'О')
                                  + QStringLiteral(", на другое время: Alt+стрелка вниз"));
    addSnooze(box, toldSnooze(putOff, before), reminder.source);
    // OK stays the answer to Enter and Escape, with the snooze buttons beside it.
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Ok);
    // Not modal: Qt lets only the newest of several modal windows take input, and a box left
    // unanswered while later alarms fall due must still be answerable after theirs open.
    box->setWindowModality(Qt::NonModal);
    // Above the clock, which stays on top itself.
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // The user has seen the reminder: its ring stops, whether the box was answered with OK,
    // Enter, Escape or the window's close box (each of them finishes the box). The rings of
    // the other boxes go on.
    if (ring) {
        QObject::connect(box, &QDialog::finished, box, [ring, number = alertSoundNumber] {
            // The sound is gone once the application has ended, and replaced by a new install.
            if (alertSound && alertSoundNumber == number)
                alertSound->stop(ring);
        });
    }
    // Answered, the box gives the keyboard focus back to the window of the program that had it
    // (the clock, the alarm list, another box): window managers pass over the clock.
    QObject::connect(box, &QDialog::finished, qApp, [before] {
        const QWidget *now = QApplication::activeWindow();
        if (before && before->isVisible() && (!now || !now->isVisible()))
            before->activateWindow();
    }, Qt::QueuedConnection);
    box->show();
    box->raise();
    box->activateWindow();
}

int ReminderBox::snoozeMinutes()
{
    return ClockSettings::instance().snoozeMinutes();
}

void ReminderBox::setSnoozeMinutes(int minutes)
{
    ClockSettings::instance().setSnoozeMinutes(minutes);
}

QString ReminderBox::comesBackText(int minutes)
{
    return QStringLiteral("Напомню в ") + TimeSource::now().addSecs(qint64(minutes) * 60).toString(QStringLiteral("hh:mm"));
}

QString ReminderBox::lengthText(int minutes)
{
    return minutes == 60 ? QStringLiteral("1 час") : QStringLiteral("%1 мин").arg(minutes);
}

void ReminderBox::follow(AlarmSchedule &schedule)
{
    QObject::connect(&schedule, &AlarmSchedule::reminderDue, &schedule, [&schedule](const Reminder &reminder) {
        // A box may be answered after the schedule has gone, at the very end.
        show(reminder, [schedule = QPointer<AlarmSchedule>(&schedule)](const Reminder::Source &source, int minutes) {
            if (schedule)
                schedule->snooze(source, minutes);
        });
    });
}

void ReminderBox::useSound(const QByteArray &soundEvent)
{
    if (soundEvent != alertEvent) {
        endAlertSound(); // the next reminder's sound plays the new one
        alertEvent = soundEvent;
    }
}
