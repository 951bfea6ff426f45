#include "alarms/U_alarm.h"

#include "alarms/U_frame_main.h"
#include "platform/ErrorBox.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TForm1::TForm1(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString(27, QLatin1Char(' ')) + QStringLiteral("Будильники"));
    setAccessibleName(QStringLiteral("Будильники"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(291, 195);
    Frame31 = new TFrame3(this);
    Frame31->setGeometry(0, 0, 291, 195);
    connect(Frame31->CloseBtn, &QPushButton::clicked, this, [this] { Frame31CloseBtnClick(); });
    connect(Frame31, &TFrame3::changed, this, [this] { ErrorBox::guard([&] { saveAlarms(); }); });
    ErrorBox::guard([&] { FormCreate(); });
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::FormCreate()
{
    m_file.read([this](TAlarm *alarm) { Frame31->AddAlarm(std::unique_ptr<TAlarm>(alarm)); });
}

void TForm1::saveAlarms()
{
    QList<const TAlarm *> alarms;
    for (int i = 0; i < Frame31->AlarmList->Count(); ++i)
        alarms << Frame31->AlarmList->Objects(i);
    m_file.write(alarms);
}

void TForm1::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // The event loop is gone by now: a failure is shown at once.
    try {
        saveAlarms();
    } catch (const std::exception &e) {
        ErrorBox::showNow(QString::fromUtf8(e.what()));
    }
}

void TForm1::Frame31CloseBtnClick()
{
    hide();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window: the list and its checks live on.
    event->ignore();
    hide();
}

void TForm1::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->availableGeometry();
            move(desk.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(event);
}
