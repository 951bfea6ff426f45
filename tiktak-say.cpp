// tiktak-say: speaks the current time, or the time given as HH:MM, in Russian, then exits.
// Meant for a keyboard shortcut; it uses the clock's own voice and grammar.
#include "platform/TimeSource.h"
#include "speech/Composer.h"
#include "speech/VoicePlayer.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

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

    int hour = 0, minute = 0;
    if (args.isEmpty()) {
        const QTime now = TimeSource::now().time();
        hour = now.hour();
        minute = now.minute();
    } else {
        static const QRegularExpression form(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
        const QRegularExpressionMatch m = args.size() == 1 ? form.match(args.first()) : QRegularExpressionMatch();
        if (!m.hasMatch()) {
            complain(QStringLiteral("expected one time from 00:00 to 23:59, got \"%1\"").arg(args.join(u' ')));
            return 2;
        }
        hour = m.captured(1).toInt();
        minute = m.captured(2).toInt();
    }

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
