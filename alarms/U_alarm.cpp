#include "alarms/U_alarm.h"

#include "alarms/U_frame_main.h"
#include "desktop/DesignFonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFont>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace {

// A window (AT-SPI's frame), whose title a screen reader reads: Qt makes a filler of a plain widget.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TForm1::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

TForm1::TForm1(AlarmSchedule &schedule, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString(27, QLatin1Char(' ')) + QStringLiteral("Будильники"));
    setAccessibleName(QStringLiteral("Будильники"));
    QFont f = DesignFonts::font(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(291, 195);
    Frame31 = new TFrame3(schedule, this);
    Frame31->setGeometry(0, 0, 291, 195);
    // The window names its list: named again, "Будильники" was said twice as the list opened.
    Frame31->AlarmList->setAccessibleName(QString());
    connect(Frame31->CloseBtn, &QPushButton::clicked, this, [this] { Frame31CloseBtnClick(); });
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

void TForm1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Frame31CloseBtnClick();
        return;
    }
    QWidget::keyPressEvent(event);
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
