// Opening through the desktop with QDesktopServices, or into a test's sink.
#include "desktop/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> s;
    return s;
}

} // namespace

void ShellOpen::open(const QString &text)
{
    // The owner window only matters to desktops that place a started program's window by it;
    // Qt's desktop services take none.
    if (sink()) {
        sink()(text);
        return;
    }
    QDesktopServices::openUrl(QUrl(text, QUrl::TolerantMode));
}

void ShellOpen::setSink(std::function<void(const QString &)> sink)
{
    ::sink() = std::move(sink);
}
