// The references the clock's idle cost is measured against: a bare frameless, always-on-top Qt
// tool window with a mask and a label set every 200 ms; and, with --each-second, the same window
// with its label set once a second, just past the second, its pixels sent over the X connection
// (no shared memory), as the clock draws its own seconds: the least a Qt window showing the
// seconds can cost.
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QTime>
#include <QTimer>

#include <cstring>

int main(int argc, char *argv[])
{
    const bool eachSecond = argc > 1 && std::strcmp(argv[1], "--each-second") == 0;
    if (eachSecond)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    label.setWindowTitle(QStringLiteral("bare_clock"));
    label.resize(187, 40);
    label.setMask(QRegion(0, 0, 187, 40, QRegion::Ellipse));
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &label, [&] {
        label.setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        if (eachSecond)
            timer.start(1000 - int(QDateTime::currentMSecsSinceEpoch() % 1000) + 3);
    });
    timer.start(eachSecond ? 1000 : 200);
    label.show();
    return app.exec();
}
