// The about box: the oval window, its labels and links, and their handlers.
#include "dialogs/Unit2.h"

#include "controls/ErrorBox.h"
#include "controls/LinkLabel.h"
#include "controls/SpeedButton.h"
#include "desktop/DesignFonts.h"
#include "desktop/DesktopWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace {

const QColor LinkRed(255, 0, 0);
const QColor LinkBlue(0, 0, 255);

LinkLabel *link(QWidget *parent, int left, int top)
{
    auto *l = new LinkLabel(parent);
    l->move(left, top);
    QFont bold(parent->font());
    bold.setBold(true);
    l->setFont(bold);
    l->setFontColor(LinkRed);
    return l;
}

// The program's icon at its designed size, 32 x 32.
QPixmap applicationIcon()
{
    return QApplication::windowIcon().pixmap(QSize(32, 32));
}

} // namespace

TForm2::TForm2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("О программе"));
    setAccessibleName(QStringLiteral("О программе"));
    QFont f = DesignFonts::font(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    setPalette(pal);
    setAutoFillBackground(true);

    Label1 = new QLabel(this);
    Label1->move(52, 48);
    Image1 = new QLabel(this);
    Image1->setGeometry(105, 8, 49, 41);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2 = link(this, 48, 101);
    Label4 = link(this, 64, 117);
    SpeedButton1 = new SpeedButton(this);
    SpeedButton1->setGeometry(112, 132, 20, 18);
    SpeedButton1->setText(QStringLiteral("X"));
    QFont bold(font());
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    SpeedButton1->setAccessibleName(QStringLiteral("Закрыть"));
    Timer1 = new QTimer(this);
    Timer1->setInterval(700);

    connect(Label2, &LinkLabel::OnClick, this, [this] { ErrorBox::guard([&] { Label2Click(); }); });
    connect(Label4, &LinkLabel::OnClick, this, [this] { ErrorBox::guard([&] { Label4Click(); }); });
    for (LinkLabel *l : {Label2, Label4}) {
        connect(l, &LinkLabel::OnMouseEnter, this, [this](LinkLabel *sender) {
            ErrorBox::guard([&] { Label4MouseEnter(sender); });
        });
        connect(l, &LinkLabel::OnMouseLeave, this, [this](LinkLabel *sender) {
            ErrorBox::guard([&] { Label4MouseLeave(sender); });
        });
    }
    connect(SpeedButton1, &SpeedButton::clicked, this, [this] { ErrorBox::guard([&] { SpeedButton1Click(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { ErrorBox::guard([&] { Timer1Timer(); }); });
    Timer1->start();

    setFixedSize(DesignWidth, DesignHeight);
    // The box never changes size: its shape is given once, before it is first shown, rather than
    // on every paint (setting a window's shape repaints it).
    setMask(shape(size()));
    move(DesktopWindow::centredOnPrimary(QSize(DesignWidth, DesignHeight)));

    ErrorBox::guard([&] { FormCreate(); });
}

QString TForm2::credits()
{
    return QString::fromUtf8(TIKTAK_MADE "\n" TIKTAK_AUTHORS "\n" TIKTAK_TITLE " " TIKTAK_VERSION);
}

QString TForm2::mailAddress()
{
    return QString::fromUtf8(TIKTAK_CONTACT);
}

QString TForm2::shownWebAddress()
{
    return QUrl(webAddress()).host();
}

QString TForm2::webAddress()
{
    return QString::fromUtf8(TIKTAK_HOMEPAGE);
}

QRegion TForm2::shape(const QSize &size)
{
    return QRegion(QRect(QPoint(0, 0), size), QRegion::Ellipse);
}

void TForm2::FormCreate()
{
    Label1->setText(credits());
    Label1->adjustSize();
    Label2->setText(QLatin1Char(' ') + mailAddress() + QLatin1Char(' '));
    Label2->adjustSize();
    Label2->setAccessibleName(mailAddress());
    Label4->setText(shownWebAddress());
    Label4->adjustSize();
    Label4->setAccessibleName(shownWebAddress());
    Image1->setPixmap(applicationIcon());
}

void TForm2::FormPaint()
{
    // The outline runs inside the shape: one pixel in at the left and top, two at the right and
    // bottom (the last pixels drawn are at width - 3 and height - 3). Qt's 1-pixel pen draws a
    // rectangle's outline one pixel beyond its width and height, hence 4 less.
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(palette().color(QPalette::Window));
    p.drawEllipse(QRect(1, 1, width() - 4, height() - 4));
}

void TForm2::paintEvent(QPaintEvent *)
{
    FormPaint();
}

void TForm2::Label2Click()
{
    Label2->open(QStringLiteral("mailto:") + mailAddress());
}

void TForm2::Label4Click()
{
    Label4->open(webAddress());
}

void TForm2::Label4MouseEnter(QObject *Sender)
{
    if (auto *l = qobject_cast<LinkLabel *>(Sender))
        l->setFontColor(LinkBlue);
}

void TForm2::Label4MouseLeave(QObject *Sender)
{
    if (auto *l = qobject_cast<LinkLabel *>(Sender))
        l->setFontColor(LinkRed);
}

void TForm2::Timer1Timer()
{
    Image1->setPixmap(applicationIcon());
}

void TForm2::SpeedButton1Click()
{
    close();
}
