// The "Warning" box of a due reminder and the handler that opens it.
#include "alarms/ReminderBox.h"

#include "alarms/Reminder.h"
#include "sound/AlertSound.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

AlertSound *alertSound = nullptr;

void endAlertSound()
{
    delete alertSound;
    alertSound = nullptr;
}

void showReminder(const QString &text, bool sound)
{
    if (sound) {
        if (!alertSound) {
            alertSound = new AlertSound;
            // Ends with the application, before Qt's sound and window machinery goes.
            qAddPostRoutine(endAlertSound);
        }
        alertSound->play(text);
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
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace

void ReminderBox::install()
{
    Reminder::setHandler(showReminder);
}
