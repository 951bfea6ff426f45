/*
 * An exception caught by guard() goes through show() to a queued modal box, while showNow() blocks
 * until its box is closed; a sink, when set, takes the finished text instead of either box.
 */
#include "controls/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <exception>

namespace {

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}

} // namespace

QString ErrorBox::title()
{
    return QStringLiteral(TIKTAK_TITLE);
}

QString ErrorBox::text(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ErrorBox::show(const QString &message)
{
    const QString shown = text(message);
    if (sink()) {
        sink()(shown);
        return;
    }
    // The text is captured by value, as this call has returned by the time the box opens.
    QTimer::singleShot(0, qApp, [shown] {
        QMessageBox box(QMessageBox::Critical, title(), shown, QMessageBox::Ok);
        box.exec();
    });
}

void ErrorBox::showNow(const QString &message)
{
    const QString shown = text(message);
    if (sink()) {
        sink()(shown);
        return;
    }
    QMessageBox box(QMessageBox::Critical, title(), shown, QMessageBox::Ok);
    box.exec();
}

void ErrorBox::guard(const std::function<void()> &handler)
{
    // Only std::exception and its subclasses stop here; anything else thrown passes on to the
    // caller.
    try {
        handler();
    } catch (const std::exception &e) {
        show(QString::fromUtf8(e.what()));
    }
}

void ErrorBox::setSink(std::function<void(const QString &)> s)
{
    sink() = std::move(s);
}
