// The options dialog: its controls, filling them from the clock, and the handlers that write back.
#include "dialogs/U_Nastr.h"

#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "controls/SpeedButton.h"
#include "platform/DesignFonts.h"
#include "platform/DesktopWindow.h"
#include "platform/PngFile.h"

#include <QAction>
#include <QCheckBox>
#include <QSlider>

#include <algorithm>

namespace {

QCheckBox *tickBox(const QString &caption, const QString &hint, QWidget *parent, const QRect &place)
{
    auto *c = new QCheckBox(caption, parent);
    c->setGeometry(place);
    c->setToolTip(hint);
    return c;
}

} // namespace

TF_Nastr::TF_Nastr(TF_clock *clock, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , F_clock(clock)
{
    setObjectName(QStringLiteral("F_Nastr"));
    setWindowTitle(QStringLiteral("           Настройки"));
    QFont f = DesignFonts::font(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);

    const QString sayTime = QStringLiteral("Произносить время");
    CheckBox1 = tickBox(QStringLiteral("Говорить время каждые 15 мин"), sayTime, this, QRect(0, 0, 185, 17));
    CheckBox2 = tickBox(QStringLiteral("Говорить время каждые 30 мин"), sayTime, this, QRect(0, 16, 185, 17));
    CheckBox3 = tickBox(QStringLiteral("Говорить время каждый час"), sayTime, this, QRect(0, 32, 185, 17));
    SpeedButton1 = new SpeedButton(this, 1);
    SpeedButton1->setGeometry(48, 56, 41, 33);
    SpeedButton1->setPicture(readPng(QStringLiteral(":/pictures/latch_digital.png")));
    SpeedButton1->setHint(QStringLiteral("Цифровой вид"));
    SpeedButton1->setChecked(true);
    SpeedButton2 = new SpeedButton(this, 1);
    SpeedButton2->setGeometry(88, 56, 41, 33);
    SpeedButton2->setPicture(readPng(QStringLiteral(":/pictures/latch_analog.png")));
    SpeedButton2->setHint(QStringLiteral("Аналоговый вид"));
    CheckBox4 = tickBox(QStringLiteral("Прозрачность"), QStringLiteral("Разрешает прозрачность\n         W2000 и >"), this,
                        QRect(0, 90, 97, 17));
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setGeometry(0, 112, 185, 17);
    TrackBar1->setRange(LevelMin, LevelMax);
    TrackBar1->setValue(LevelMin);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(2);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(10);
    TrackBar1->setToolTip(QStringLiteral("Степень прозрачности"));
    TrackBar1->setAccessibleName(QStringLiteral("Степень прозрачности"));
    TrackBar1->setEnabled(false);
    SpeedButton3 = new SpeedButton(this);
    SpeedButton3->setGeometry(4, 136, 177, 17);
    SpeedButton3->setText(QStringLiteral("ОК"));

    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, CheckBox3);
    setTabOrder(CheckBox3, CheckBox4);
    setTabOrder(CheckBox4, TrackBar1);

    // Set from code or by the user, a tick box or the track bar runs its handler when its value
    // changes, so that filling the dialog ends in the same state as a user's clicks would.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox1Click(); }); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox2Click(); }); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox3Click(); }); });
    connect(CheckBox4, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox4Click(); }); });
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { ErrorBox::guard([&] { TrackBar1Change(); }); });
    for (SpeedButton *b : {SpeedButton1, SpeedButton2})
        connect(b, &SpeedButton::clicked, this, [this, b] { ErrorBox::guard([&] { SpeedButton1Click(b); }); });
    connect(SpeedButton3, &SpeedButton::clicked, this, [this] { ErrorBox::guard([&] { SpeedButton3Click(); }); });

    setFixedSize(DesignWidth, DesignHeight);
    move(DesktopWindow::centredOnPrimary(QSize(DesignWidth, DesignHeight)));

    ErrorBox::guard([&] { FormCreate(); });
}

void TF_Nastr::FormCreate()
{
    TrackBar1->setValue(std::clamp(int(F_clock->AlphaBlendValue()), LevelMin, LevelMax));
    // Ticking it enables the track bar through its handler; it is disabled as designed otherwise.
    CheckBox4->setChecked(F_clock->AlphaBlend());
    CheckBox1->setChecked(F_clock->N151->isChecked());
    CheckBox2->setChecked(F_clock->N301->isChecked());
    CheckBox3->setChecked(F_clock->N8->isChecked());
    // The digital button is down as designed and cannot be raised from code: with neither face
    // checked it stays down.
    SpeedButton1->setChecked(F_clock->N10->isChecked());
    SpeedButton2->setChecked(F_clock->N9->isChecked());
}

void TF_Nastr::CheckBox1Click()
{
    F_clock->N151->setChecked(CheckBox1->isChecked());
}

void TF_Nastr::CheckBox2Click()
{
    F_clock->N301->setChecked(CheckBox2->isChecked());
}

void TF_Nastr::CheckBox3Click()
{
    F_clock->N8->setChecked(CheckBox3->isChecked());
}

void TF_Nastr::CheckBox4Click()
{
    TrackBar1->setEnabled(CheckBox4->isChecked());
    F_clock->setAlphaBlend(CheckBox4->isChecked());
}

void TF_Nastr::TrackBar1Change()
{
    F_clock->setAlphaBlendValue(quint8(TrackBar1->value()));
}

void TF_Nastr::SpeedButton1Click(QObject *Sender)
{
    F_clock->N10->setChecked(SpeedButton1->isChecked());
    F_clock->N9->setChecked(SpeedButton2->isChecked());
    if (F_clock->N10->isChecked())
        F_clock->N10Click(Sender);
    else
        F_clock->N9Click(Sender);
}

void TF_Nastr::SpeedButton3Click()
{
    close();
}
