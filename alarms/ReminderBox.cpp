// The "Warning" box of a due reminder and the handler that opens it.
#include "alarms/ReminderBox.h"

#include "alarms/Reminder.h"
#include "sound/AlertSound.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

AlertSound *alertSound = nullptr;
int alertSoundNumber = 0; // which alertSound it is: a play's id means something to that one only
QByteArray alertEvent = AlertSound::AlarmEvent;

void endAlertSound()
{
    delete alertSound;
    alertSound = nullptr;
}

void showReminder(const QString &text, bool sound)
{
    AlertSound::PlayId ring = 0;
    if (sound) {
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
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace

void ReminderBox::install(const QByteArray &soundEvent)
{
    if (soundEvent != alertEvent) {
        endAlertSound(); // the next reminder's sound plays the new one
        alertEvent = soundEvent;
    }
    Reminder::setHandler(showReminder);
}
