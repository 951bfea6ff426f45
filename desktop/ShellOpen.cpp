// Opening through xdg-open (its exit code watched) or QDesktopServices, or into a test's sink.
#include "desktop/ShellOpen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

std::function<bool(const QString &)> &sink()
{
    static std::function<bool(const QString &)> s;
    return s;
}

void tellFailure(const std::function<void()> &failed)
{
    if (failed)
        QTimer::singleShot(0, qApp, failed);
}

} // namespace

void ShellOpen::open(const QString &text, const std::function<void()> &failed)
{
    // The owner window only matters to desktops that place a started program's window by it;
    // Qt's desktop services take none.
    if (sink()) {
        if (!sink()(text))
            tellFailure(failed);
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl(text, QUrl::TolerantMode)))
            tellFailure(failed);
        return;
    }
    // xdg-open ends at once when it finds no program (exit code 3 or 4); given one, it may wait
    // for it to end. The process object lives until then (a QProcess destroyed ends its process:
    // at the clock's exit only xdg-open, not the program it started).
    auto *process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({text});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            tellFailure(failed);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        tellFailure(failed);
        process->deleteLater();
    });
    process->start();
}

void ShellOpen::setSink(std::function<bool(const QString &)> sink)
{
    ::sink() = std::move(sink);
}
