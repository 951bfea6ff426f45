// The options dialog: its controls, filling them from the settings, and the handlers that write back.
#include "dialogs/U_Nastr.h"

#include "controls/AccessibleLabel.h"
#include "controls/AccessibleLineEdit.h"
#include "controls/ErrorBox.h"
#include "controls/MaskEdit.h"
#include "controls/SpeedButton.h"
#include "desktop/AccessibleNames.h"
#include "desktop/DesignFonts.h"
#include "desktop/DesktopWindow.h"
#include "desktop/PngFile.h"
#include "platform/HourMinute.h"
#include "settings/ClockSettings.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>

#include <algorithm>

namespace {

// The box starts unticked, so a later setChecked(true) emits toggled and runs its handler, while
// setChecked(false) emits nothing.
QCheckBox *tickBox(const QString &caption, const QString &hint, QWidget *parent, const QRect &place)
{
    auto *c = new QCheckBox(caption, parent);
    c->setGeometry(place);
    c->setToolTip(hint);
    return c;
}

// The line of the quiet hours lies below the three announcement switches; everything designed
// below them moves down by its height.
constexpr int QuietLine = 21;
// The same for the line of the own voice, below the quiet hours.
constexpr int VoiceLine = 18;

MaskEdit *timeBox(const QString &name, QWidget *parent, const QRect &place)
{
    auto *e = new MaskEdit(QStringLiteral("!90:00;1;_"), parent);
    e->setGeometry(place);
    AccessibleNames::setNamingHint(e, name);
    e->setEnabled(false);
    // A time that is none is refused aloud as the box is left, not put back without a word.
    e->setCheck([](const QString &text) {
        return HourMinute::parse(text.trimmed()) ? QString() : MaskEdit::timeRefusal(text);
    });
    return e;
}

// A whole time of day in a time box (" 7:05" as well as "07:05"), or nothing.
std::optional<QTime> timeIn(const MaskEdit *box)
{
    return HourMinute::parse(box->Text().trimmed());
}

} // namespace

TF_Nastr::TF_Nastr(ClockSettings &settings, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_settings(settings)
{
    // The program installs them at start; made elsewhere (a test), the dialog's boxes and label
    // answer screen readers the same.
    AccessibleLineEdit::install();
    AccessibleLabel::install();
    setObjectName(QStringLiteral("F_Nastr"));
    setWindowTitle(QStringLiteral("           Настройки"));
    setAccessibleName(windowTitle().simplified()); // the spaces only centre the caption
    QFont f = DesignFonts::font(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);

    const QString sayTime = QStringLiteral("Произносить время");
    CheckBox1 = tickBox(QStringLiteral("Говорить время каждые 15 мин"), sayTime, this, QRect(0, 0, 185, 17));
    CheckBox2 = tickBox(QStringLiteral("Говорить время каждые 30 мин"), sayTime, this, QRect(0, 16, 185, 17));
    CheckBox3 = tickBox(QStringLiteral("Говорить время каждый час"), sayTime, this, QRect(0, 32, 185, 17));
    CheckBox5 = tickBox(QStringLiteral("Молчать с"), QStringLiteral("Не говорить время в эти часы"), this,
                        QRect(0, 51, 74, 17));
    MaskEdit1 = timeBox(QStringLiteral("Молчать с"), this, QRect(74, 49, 40, 21));
    Label1 = new QLabel(QStringLiteral("до"), this);
    Label1->setGeometry(118, 53, 15, 13);
    Label1->setEnabled(false);
    MaskEdit2 = timeBox(QStringLiteral("Молчать до"), this, QRect(136, 49, 40, 21));
    CheckBox6 = tickBox(QStringLiteral("Свой голос при экранном чтеце"),
                        QStringLiteral("Говорить время своим голосом, а не голосом экранного чтеца"), this,
                        QRect(0, 71, 185, 17));
    SpeedButton1 = new SpeedButton(this, 1);
    SpeedButton1->setGeometry(48, 56 + QuietLine + VoiceLine, 41, 33);
    SpeedButton1->setPicture(readPng(QStringLiteral(":/pictures/latch_digital.png")));
    SpeedButton1->setHint(QStringLiteral("Цифровой вид"));
    SpeedButton1->setChecked(true);
    SpeedButton2 = new SpeedButton(this, 1);
    SpeedButton2->setGeometry(88, 56 + QuietLine + VoiceLine, 41, 33);
    SpeedButton2->setPicture(readPng(QStringLiteral(":/pictures/latch_analog.png")));
    SpeedButton2->setHint(QStringLiteral("Аналоговый вид"));
    CheckBox4 = tickBox(QStringLiteral("Прозрачность"), QStringLiteral("Разрешает прозрачность\n         W2000 и >"), this,
                        QRect(0, 90 + QuietLine + VoiceLine, 97, 17));
    // The hint's second line names the Windows that could blend windows: nothing to say here.
    CheckBox4->setAccessibleDescription(QStringLiteral("Разрешает прозрачность"));
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setGeometry(0, 112 + QuietLine + VoiceLine, 185, 17);
    TrackBar1->setRange(LevelMin, LevelMax);
    TrackBar1->setValue(LevelMin);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(2);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(10);
    AccessibleNames::setNamingHint(TrackBar1, QStringLiteral("Степень прозрачности"));
    TrackBar1->setEnabled(false);
    SpeedButton3 = new SpeedButton(this);
    SpeedButton3->setGeometry(4, 136 + QuietLine + VoiceLine, 177, 17);
    SpeedButton3->setText(QStringLiteral("ОК"));

    setTabOrder(CheckBox1, CheckBox2);
    setTabOrder(CheckBox2, CheckBox3);
    setTabOrder(CheckBox3, CheckBox5);
    setTabOrder(CheckBox5, MaskEdit1);
    setTabOrder(MaskEdit1, MaskEdit2);
    setTabOrder(MaskEdit2, CheckBox6);
    setTabOrder(CheckBox6, SpeedButton1);
    setTabOrder(SpeedButton1, SpeedButton2);
    setTabOrder(SpeedButton2, CheckBox4);
    setTabOrder(CheckBox4, TrackBar1);
    setTabOrder(TrackBar1, SpeedButton3);

    // Set from code or by the user, a tick box or the track bar runs its handler when its value
    // changes, so that filling the dialog ends in the same state as a user's clicks would.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox1Click(); }); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox2Click(); }); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox3Click(); }); });
    connect(CheckBox4, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox4Click(); }); });
    connect(CheckBox5, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox5Click(); }); });
    connect(CheckBox6, &QCheckBox::toggled, this, [this] { ErrorBox::guard([&] { CheckBox6Click(); }); });
    for (MaskEdit *e : {MaskEdit1, MaskEdit2}) {
        connect(e, &QLineEdit::textChanged, this, [this, e] { ErrorBox::guard([&] { MaskEdit1Change(e); }); });
        connect(e, &QLineEdit::editingFinished, this, [this, e] { ErrorBox::guard([&] { MaskEdit1Exit(e); }); });
    }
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
    showSettings();
    connect(&m_settings, &ClockSettings::changed, this, [this] { ErrorBox::guard([&] { showSettings(); }); });
}

void TF_Nastr::showSettings()
{
    // The level first: a level below the bar's stays in the settings until the bar is moved.
    const int level = std::clamp(int(m_settings.alphaBlendValue()), LevelMin, LevelMax);
    if (TrackBar1->value() != level)
        TrackBar1->setValue(level);
    // Ticking it enables the track bar through its handler; it is disabled as designed otherwise.
    CheckBox4->setChecked(m_settings.alphaBlend());
    CheckBox1->setChecked(m_settings.every15());
    CheckBox2->setChecked(m_settings.every30());
    CheckBox3->setChecked(m_settings.everyHour());
    const QuietHours &quiet = m_settings.quietHours();
    for (MaskEdit *box : {MaskEdit1, MaskEdit2}) {
        const QTime time = box == MaskEdit1 ? quiet.from : quiet.to;
        // " 7:05" stays as typed: it is the time the settings have.
        if (!box->hasFocus() && timeIn(box) != time)
            box->setText(QuietHours::text(time));
    }
    CheckBox5->setChecked(quiet.on);
    nameQuietHours();
    CheckBox6->setChecked(m_settings.ownVoiceWithScreenReader());
    // The digital button is down as designed and cannot be raised from code: with neither face
    // checked it stays down.
    SpeedButton1->setChecked(m_settings.digital());
    SpeedButton2->setChecked(m_settings.analog());
}

void TF_Nastr::CheckBox1Click()
{
    m_settings.setEvery15(CheckBox1->isChecked());
}

void TF_Nastr::CheckBox2Click()
{
    m_settings.setEvery30(CheckBox2->isChecked());
}

void TF_Nastr::CheckBox3Click()
{
    m_settings.setEveryHour(CheckBox3->isChecked());
}

void TF_Nastr::CheckBox4Click()
{
    TrackBar1->setEnabled(CheckBox4->isChecked());
    m_settings.setAlphaBlend(CheckBox4->isChecked());
}

void TF_Nastr::CheckBox5Click()
{
    for (QWidget *w : std::initializer_list<QWidget *>{MaskEdit1, Label1, MaskEdit2})
        w->setEnabled(CheckBox5->isChecked());
    QuietHours quiet = m_settings.quietHours();
    quiet.on = CheckBox5->isChecked();
    m_settings.setQuietHours(quiet);
}

void TF_Nastr::CheckBox6Click()
{
    m_settings.setOwnVoiceWithScreenReader(CheckBox6->isChecked());
}

void TF_Nastr::MaskEdit1Change(QObject *Sender)
{
    const std::optional<QTime> time = timeIn(static_cast<MaskEdit *>(Sender));
    if (!time)
        return;
    QuietHours quiet = m_settings.quietHours();
    (Sender == MaskEdit1 ? quiet.from : quiet.to) = *time;
    m_settings.setQuietHours(quiet);
    nameQuietHours();
}

void TF_Nastr::MaskEdit1Exit(QObject *Sender)
{
    auto *box = static_cast<MaskEdit *>(Sender);
    // Return in the box finishes it too: the box keeps the focus, and ОК refuses the time aloud.
    if (box->hasFocus())
        return;
    if (!timeIn(box)) {
        const QuietHours &quiet = m_settings.quietHours();
        box->setText(QuietHours::text(Sender == MaskEdit1 ? quiet.from : quiet.to));
    }
}

void TF_Nastr::nameQuietHours()
{
    const QuietHours &quiet = m_settings.quietHours();
    CheckBox5->setAccessibleName(QStringLiteral("Молчать с %1 до %2").arg(QuietHours::text(quiet.from), QuietHours::text(quiet.to)));
}

void TF_Nastr::TrackBar1Change()
{
    m_settings.setAlphaBlendValue(quint8(TrackBar1->value()));
}

void TF_Nastr::SpeedButton1Click(QObject *)
{
    // One of the two is down after a click; the clock shows the face even when it is shown already.
    m_settings.chooseFace(SpeedButton2->isChecked());
}

void TF_Nastr::SpeedButton3Click()
{
    // ОК with a time box holding no time of day: refused aloud, the dialog stays.
    for (MaskEdit *box : {MaskEdit1, MaskEdit2}) {
        if (box->isEnabled() && !timeIn(box)) {
            box->refuse(MaskEdit::timeRefusal(box->Text()));
            return;
        }
    }
    close();
}

void TF_Nastr::keyPressEvent(QKeyEvent *event)
{
    // ОК is a flat button, which Qt's dialog does not press for Return as it does a default push
    // button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        SpeedButton3->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
