// tiktak-say: speaks the current time, or the time given as HH:MM, in Russian, then exits.
// Meant for a keyboard shortcut; it uses the clock's own voice and grammar. When the clock runs in
// the session it asks the clock to speak instead, so that two voices never speak at once.
#include "platform/ClockService.h"
#include "platform/HourMinute.h"
#include "platform/TimeSource.h"
#include "speech/Composer.h"
#include "speech/VoicePlayer.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariantMap>

#include <cstdio>
#include <optional>

namespace {

constexpr char Usage[] = "Usage: tiktak-say [HH:MM]\n"
                         "Says the current time, or the given time (00:00 to 23:59), in Russian.\n";

void complain(const QString &message)
{
    std::fprintf(stderr, "tiktak-say: %s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    if (args == QStringList{QStringLiteral("--help")}) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (args == QStringList{QStringLiteral("--version")}) {
        std::printf("tiktak-say %s\n", TIKTAK_VERSION);
        return 0;
    }

    std::optional<QTime> given;
    if (!args.isEmpty()) {
        given = args.size() == 1 ? HourMinute::parse(args.first()) : std::nullopt;
        if (!given) {
            complain(QStringLiteral("expected one time from 00:00 to 23:59, got \"%1\"").arg(args.join(u' ')));
            return 2;
        }
    }

    // The running clock says it, the time now read when it speaks. Should it refuse or not
    // answer, the time is said here after all.
    if (ClockService::isRunning()) {
        const QVariantList parameter = given ? QVariantList{args.first()} : QVariantList();
        if (ClockService::callRunning(QStringLiteral("ActivateAction"),
                                      {QStringLiteral("say-time"), parameter, QVariantMap()}))
            return 0;
    }

    const QTime time = given ? *given : TimeSource::now().time();
    const int hour = time.hour(), minute = time.minute();
    VoicePlayer voice;
    QString error;
    if (!voice.Prepare(&error)) {
        complain(QStringLiteral("no sound: %1").arg(error));
        return 1;
    }
    const auto processMessages = [] { QCoreApplication::processEvents(); };
    Composer::SayNumber(voice, quint16(hour), Composer::KindHour, processMessages);
    Composer::SayNumber(voice, quint16(minute), Composer::KindMinute, processMessages);
    // The last piece's wait is over when it was handed to the sound server; give it time to
    // leave the speaker before the stream closes.
    QThread::msleep(150);
    return 0;
}
