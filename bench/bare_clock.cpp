// The reference the clock's idle cost is measured against: a bare frameless, always-on-top
// Qt tool window with a mask and a label set every 200 ms.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    label.setWindowTitle(QStringLiteral("bare_clock"));
    label.resize(187, 40);
    label.setMask(QRegion(0, 0, 187, 40, QRegion::Ellipse));
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label,
                     [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
    timer.start(200);
    label.show();
    return app.exec();
}
