#include "clock/U_clock.h"

#include "clock/Kroz1_Image.h"
#include "clock/timer_u.h"
#include "controls/EllipseShape.h"
#include "controls/ErrorBox.h"
#include "controls/GlyphLabel.h"
#include "controls/LedLabel.h"
#include "controls/MarginMenu.h"
#include "controls/PaintBox.h"
#include "desktop/AccessibleNames.h"
#include "desktop/DesignFonts.h"
#include "desktop/DesktopWindow.h"
#include "desktop/PngFile.h"
#include "dialogs/U_Nastr.h"
#include "dialogs/Unit2.h"
#include "platform/DoNotDisturb.h"
#include "platform/PlatformError.h"
#include "platform/ScreenReader.h"
#include "platform/TimeSource.h"
#include "settings/ClockSettings.h"
#include "sound/SpeechDispatcher.h"
#include "speech/Composer.h"
#include "speech/PieceList.h"
#include "speech/ReaderVoice.h"
#include "speech/VoicePlayer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

namespace {

// A window that is never painted (never shown, or shown wholly covered) is taken to be up after
// this long, so that what waits for it is not put off for ever.
constexpr int UpAtTheLatestMs = 3000;

constexpr auto MenuTitle = "*             Тиктаковорчалька            *";

// A rectangle with rounded corners, (x1, y1) to (x2, y2) exclusive, corners cut by ellipses of
// cw x ch.
QRegion roundRect(int x1, int y1, int x2, int y2, int cw, int ch)
{
    const int w = x2 - x1, h = y2 - y1;
    QRegion r = QRegion(x1 + cw / 2, y1, w - cw, h) + QRegion(x1, y1 + ch / 2, w, h - ch);
    for (const QPoint corner : {QPoint(x1, y1), QPoint(x2 - cw, y1), QPoint(x1, y2 - ch), QPoint(x2 - cw, y2 - ch)})
        r += QRegion(QRect(corner, QSize(cw, ch)), QRegion::Ellipse);
    return r;
}

// The ellipse inside the rectangle (x1, y1) to (x2, y2) exclusive.
QRegion ellipse(int x1, int y1, int x2, int y2)
{
    return QRegion(QRect(x1, y1, x2 - x1, y2 - y1), QRegion::Ellipse);
}

// The time the dial's hands show now: whole seconds.
QTime handsTime()
{
    const QTime now = TimeSource::now().time();
    return QTime(now.hour(), now.minute(), now.second());
}

bool onSomeScreen(const QRect &r)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&r](const QScreen *s) { return s->geometry().intersects(r); });
}

QString twoDigits(int n)
{
    const QChar d[2] = {QChar(u'0' + n / 10), QChar(u'0' + n % 10)};
    return QString(d, 2);
}

QString hoursMinutes(const QTime &t)
{
    return twoDigits(t.hour()) + u':' + twoDigits(t.minute());
}

// The clock as screen readers see it: a window (AT-SPI's frame) named by the program and the time,
// whose title a screen reader reads, not a filler, which is what Qt makes of a plain widget; and
// the dial as static text, the time it shows with its place on the screen, as the LED readout is,
// so that flat review finds the time on either face.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String(TF_clock::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String(PaintBox::staticMetaObject.className())
        && qobject_cast<TF_clock *>(widget->parentWidget()) && widget->objectName() == QLatin1String("Clock"))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    return nullptr;
}

} // namespace

TF_clock::TF_clock(PiecePlayer *player, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_player(player)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("F_clock"));
    setWindowTitle(QStringLiteral("F_clock"));
    // The caption stays "F_clock", which scripts look for; the screen reader is told the
    // program's name and the time (nameTime, from the first Timer1Timer below), and how to reach
    // its commands.
    AccessibleNames::setDescription(this, QStringLiteral("Говорящие часы, меню: Shift+F10"));
    resize(DesignWidth, DesignHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f = DesignFonts::font(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(10);
    setFont(f);

    LMDLEDLabel1 = new LedLabel(this);
    LMDLEDLabel1->setGeometry(2, 6, 101, 32);
    Timer1 = new SecondTimer(1000, this);
    connect(Timer1, &SecondTimer::timeout, this, [this] { ErrorBox::guard([&] { Timer1Timer(); }); });
    Timer1->start();
    Label1 = new GlyphLabel(QStringLiteral("01"), this);
    Label1->setGeometry(98, 18, 12, 13);
    QFont small(font());
    small.setPixelSize(9);
    Label1->setFont(small);
    QPalette lime = Label1->palette();
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    lime.setColor(QPalette::Window, Qt::black);
    Label1->setPalette(lime);

    Kroz1_Image3 = makeButton(QStringLiteral("close"), 157, 0, QStringLiteral("Закрыть"));
    Kroz1_Image5 = makeButton(QStringLiteral("about"), 140, 0, QStringLiteral("О программе"));
    Shape2 = new EllipseShape(clInfoBk, this);
    Shape2->setGeometry(1, 1, 126, 126);
    Shape2->hide();
    Clock = new PaintBox(QSize(120, 120), this);
    Clock->setObjectName(QStringLiteral("Clock"));
    Clock->move(4, 3);
    Clock->OnPaint = [this] { ClockPaint(); };
    Clock->hide();
    Timer4 = new SecondTimer(1000, this);
    connect(Timer4, &SecondTimer::timeout, this, [this] { ErrorBox::guard([&] { Timer4Timer(); }); });
    ImageList1 = {readPng(QStringLiteral(":/pictures/face_analog.png")),
                  readPng(QStringLiteral(":/pictures/face_digital.png"))};
    Kroz1_Image1 = makeButton(QStringLiteral("settings"), 75, 0, QStringLiteral("Настройка"));
    Kroz1_Image4 = makeButton(QStringLiteral("alarms"), 123, 0, QStringLiteral("Будильники"));
    Kroz1_Image2 = makeButton(QString(), 107, 16, QStringLiteral("Сказать Время"));
    Kroz1_Image2->resize(49, 27); // until a face gives it its picture
    // Tab goes from the say-time button, the clock's first command, which has the focus when the
    // window is first activated, along its other commands. A control with the focus is also what
    // Qt gives the keyboard back to when the menu closes: with none, a menu closed by a command
    // kept the keyboard, and the menu key never reached the clock again.
    setTabOrder(Kroz1_Image2, Kroz1_Image4);
    setTabOrder(Kroz1_Image4, Kroz1_Image1);
    setTabOrder(Kroz1_Image1, Kroz1_Image5);
    setTabOrder(Kroz1_Image5, Kroz1_Image3);
    Kroz1_Image2->setFocus();
    for (TKroz1_Image *b : {Kroz1_Image3, Kroz1_Image5, Kroz1_Image1, Kroz1_Image4}) {
        connect(b, &TKroz1_Image::OnMouseUp, this, [this](TKroz1_Image *sender) {
            ErrorBox::guard([&] { Kroz1_Image4MouseUp(sender); });
        });
    }
    // Every button hands a right release on to the window's menu, after its own feedback.
    for (TKroz1_Image *b : {Kroz1_Image3, Kroz1_Image5, Kroz1_Image1, Kroz1_Image4, Kroz1_Image2}) {
        connect(b, &TKroz1_Image::OnMouseUp, this, [this](TKroz1_Image *, Qt::MouseButton button) {
            if (button == Qt::RightButton)
                popupMenu(QCursor::pos());
        });
    }
    connect(Kroz1_Image3, &TKroz1_Image::OnClick, this, [this] { ErrorBox::guard([&] { Kroz1_Image3Click(); }); });
    connect(Kroz1_Image4, &TKroz1_Image::OnClick, this, [this] { ErrorBox::guard([&] { Kroz1_Image4Click(); }); });
    connect(Kroz1_Image1, &TKroz1_Image::OnClick, this, [this] { ErrorBox::guard([&] { Kroz1_Image1Click(); }); });
    connect(Kroz1_Image5, &TKroz1_Image::OnClick, this, [this] { ErrorBox::guard([&] { Kroz1_Image5Click(); }); });
    connect(Kroz1_Image2, &TKroz1_Image::OnClick, this, [this](TKroz1_Image *sender) {
        ErrorBox::guard([&] { BitBtn1Click(sender); });
    });
    // A pointer on the say-time button, or the menu opening, is likely to ask for speech soon.
    connect(Kroz1_Image2, &TKroz1_Image::OnMouseEnter, this, [this] { warmUp(); });

    RxPopupMenu1 = new MarginMenu(QString::fromUtf8(MenuTitle), this);
    N2 = makeItem(QStringLiteral("Сказать время"));
    N3 = makeItem(QStringLiteral("Будильники"));
    N6 = makeItem(QStringLiteral("Настройки"));
    N5 = RxPopupMenu1->addSeparator();
    N151 = makeItem(QStringLiteral("Говорить каждые 15 мин"));
    N301 = makeItem(QStringLiteral("Говорить каждые 30 мин"));
    N8 = makeItem(QStringLiteral("Говорить каждый час"));
    N7 = RxPopupMenu1->addSeparator();
    N10 = makeItem(QStringLiteral("Электронные"));
    N9 = makeItem(QStringLiteral("Аналоговые"));
    N11 = RxPopupMenu1->addSeparator();
    N4 = makeItem(QStringLiteral("О программе"));
    N1 = makeItem(QStringLiteral("Выход"));
    for (QAction *a : {N151, N301, N8, N10, N9})
        a->setCheckable(true);
    FaceGroup = new QActionGroup(this);
    FaceGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    FaceGroup->addAction(N10);
    FaceGroup->addAction(N9);
    connect(N2, &QAction::triggered, this, [this] { ErrorBox::guard([&] { BitBtn1Click(N2); }); });
    for (QAction *a : {N151, N301, N8}) {
        connect(a, &QAction::triggered, this, [this, a] {
            // Qt flips a checkable item before it reports the click; the toggle handler is what
            // flips it here, so Qt's flip is taken back first.
            a->setChecked(!a->isChecked());
            ErrorBox::guard([&] { N151Click(a); });
        });
    }
    // The menu's ticks and the window show the settings (ClockSettings), whoever changes them:
    // the menu, the options dialog. Until the file is read they are a first start's, also for a
    // clock made after another one (tests).
    ClockSettings &settings = ClockSettings::instance();
    settings.restoreDefaults();
    connect(&settings, &ClockSettings::writeFailed, this, [](const QString &message) { ErrorBox::show(message); });
    connect(&settings, &ClockSettings::readFailed, this, [](const QString &message) { ErrorBox::show(message); });
    connect(&settings, &ClockSettings::changed, this, &TF_clock::showSettings);
    connect(&settings, &ClockSettings::faceChosen, this, [this] {
        showFace();
        showSettings();
    });
    // A switch ticked in any way is the setting: the item's tick follows the setting back.
    connect(N151, &QAction::toggled, &settings, &ClockSettings::setEvery15);
    connect(N301, &QAction::toggled, &settings, &ClockSettings::setEvery30);
    connect(N8, &QAction::toggled, &settings, &ClockSettings::setEveryHour);
    showSettings();
    connect(N10, &QAction::triggered, this, [this] { ErrorBox::guard([&] { N10Click(N10); }); });
    connect(N9, &QAction::triggered, this, [this] { ErrorBox::guard([&] { N9Click(N9); }); });
    connect(N1, &QAction::triggered, this, [this] { ErrorBox::guard([&] { Kroz1_Image3Click(); }); });
    connect(N3, &QAction::triggered, this, [this] { ErrorBox::guard([&] { Kroz1_Image4Click(); }); });
    connect(N6, &QAction::triggered, this, [this] { ErrorBox::guard([&] { Kroz1_Image1Click(); }); });
    connect(N4, &QAction::triggered, this, [this] { ErrorBox::guard([&] { Kroz1_Image5Click(); }); });
    // The menu key comes as a context menu event (contextMenuEvent); Shift+F10, its stand-in on
    // keyboards without one, does not.
    auto *menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] { popupMenu(mapToGlobal(rect().center()), true); });

    Timer2 = new QTimer(this);
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, [this] { ErrorBox::guard([&] { Timer2Timer(); }); });
    Timer2->start();
    Timer3 = new SecondTimer(10000, this);
    connect(Timer3, &SecondTimer::timeout, this, [this] { ErrorBox::guard([&] { Timer3Timer(); }); });
    Timer3->start();

    ErrorBox::guard([&] { FormCreate(); });
    Timer1Timer(); // the readout shows the time from the first paint, not "00:00"
}

TF_clock::~TF_clock()
{
    FormDestroy();
}

TKroz1_Image *TF_clock::makeButton(const QString &picture, int left, int top, const QString &hint)
{
    auto *b = new TKroz1_Image(this);
    if (!picture.isEmpty())
        b->setPicture(readPng(QStringLiteral(":/pictures/%1.png").arg(picture)));
    b->move(left, top);
    b->setHint(hint);
    connect(b, &TKroz1_Image::OnMouseDown, this, [this](TKroz1_Image *sender) {
        ErrorBox::guard([&] { Kroz1_Image4MouseDown(sender); });
    });
    connect(b, &TKroz1_Image::OnMouseEnter, this, [this](TKroz1_Image *sender) {
        ErrorBox::guard([&] { Kroz1_Image2MouseEnter(sender); });
    });
    connect(b, &TKroz1_Image::OnMouseLeave, this, [this](TKroz1_Image *sender) {
        ErrorBox::guard([&] { Kroz1_Image2MouseLeave(sender); });
    });
    return b;
}

QAction *TF_clock::makeItem(const QString &caption)
{
    return RxPopupMenu1->addAction(caption);
}

// --- Speech -------------------------------------------------------------------------------

void TF_clock::SayDigit(quint16 n)
{
    if (speakingAlready(QStringLiteral("digit %1").arg(n), [this, n] { SayDigit(n); }))
        return;
    PieceList speech;
    Composer::SayDigit(speech, n);
    speak(speech);
}

void TF_clock::SayNumber(quint16 value, quint16 kind)
{
    if (speakingAlready(QStringLiteral("number %1 %2").arg(value).arg(kind), [this, value, kind] { SayNumber(value, kind); }))
        return;
    PieceList speech;
    Composer::SayNumber(speech, value, kind);
    speak(speech);
}

void TF_clock::BitBtn1Click(QObject *Sender)
{
    // Asked for during a speech, the time is read when its turn comes; the button pressed keeps
    // its turn's cue, which gives it its look back, however many asked for the time meanwhile.
    if (sayNowLater()) {
        if (Sender)
            m_nowSender = Sender;
        return;
    }
    sayHoursMinutes(TimeSource::now().time(), Sender); // one reading for both numbers
}

void TF_clock::SayTime(const QTime &time)
{
    if (!time.isValid()) {
        if (!sayNowLater())
            sayHoursMinutes(TimeSource::now().time(), nullptr);
        return;
    }
    if (speakingAlready(time.toString(QStringLiteral("'time' hh:mm")), [this, time] { SayTime(time); }))
        return;
    sayHoursMinutes(time, nullptr);
}

bool TF_clock::sayNowLater()
{
    return speakingAlready(QStringLiteral("now"), [this] {
        QObject *sender = m_nowSender;
        m_nowSender = nullptr;
        BitBtn1Click(sender);
    });
}

void TF_clock::sayHoursMinutes(const QTime &time, QObject *Sender)
{
    PieceList speech;
    Composer::SayNumber(speech, quint16(time.hour()), Composer::KindHour);
    // The say-time button was inverted by its press and has no mouse-up of its own: it gets
    // its look back as the minute begins.
    speech.cue([this, Sender] {
        if (SaidFlag != 5 && qobject_cast<TKroz1_Image *>(Sender))
            ErrorBox::guard([&] { ColorEffect(Sender, 4); });
    });
    Composer::SayNumber(speech, quint16(time.minute()), Composer::KindMinute);
    speak(speech);
}

void TF_clock::setSpeechService(SpeechService *service)
{
    m_readerVoice.reset();
    if (!service || !m_player)
        return;
    m_readerVoice = std::make_unique<ReaderVoice>(*m_player, *service);
    // The own voice took over a speech the service could not say, and failed too.
    m_readerVoice->onFailure = [](const QString &message) { ErrorBox::show(message); };
}

bool TF_clock::speaksThroughReader() const
{
    return m_readerVoice && m_screenReader && m_screenReader->isOn()
        && !ClockSettings::instance().ownVoiceWithScreenReader();
}

PiecePlayer *TF_clock::voice()
{
    if (!m_readerVoice)
        return m_player;
    m_readerVoice->setThroughService(speaksThroughReader());
    return m_readerVoice.get();
}

void TF_clock::warmUp()
{
    if (m_player)
        voice()->WarmUp();
}

bool TF_clock::speakingAlready(const QString &what, std::function<void()> later)
{
    if (!m_speaking)
        return false;
    // Asked for again while it waits, a speech is said once, in its first place; the button, the
    // menu, the bus and the scheduler asking for the time now are one. Past the few that may wait
    // the newest takes the last one's place, so that no stream of calls queues minutes of speech.
    const auto same = std::find_if(m_toSay.begin(), m_toSay.end(), [&](const WaitingSpeech &w) { return w.what == what; });
    if (same != m_toSay.end())
        return true;
    if (m_toSay.size() >= MaxWaitingSpeeches)
        m_toSay.removeLast();
    m_toSay.append({what, std::move(later)});
    return true;
}

void TF_clock::speak(PieceList &speech)
{
    startVoice();
    speech.cue([this] { speechDone(); });
    m_speaking = true;
    try {
        voice()->Speak(speech, this);
    } catch (...) {
        // Not said: the clock is not left believing it speaks, and what waited follows.
        speechDone();
        throw;
    }
}

void TF_clock::speechDone()
{
    m_speaking = false;
    Q_EMIT speechEnded();
    // What was asked for meanwhile follows from the event loop, each once the one before ends.
    if (!m_toSay.isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (!m_speaking && !m_toSay.isEmpty())
                ErrorBox::guard([&] { m_toSay.takeFirst().say(); });
        });
}

void TF_clock::Timer3Timer()
{
    const QTime now = TimeSource::now().time();
    const int m = now.minute();
    const ClockSettings &settings = ClockSettings::instance();
    const auto isMark = [&settings](int minute) {
        return (settings.every15() && minute % 15 == 0) || (settings.every30() && minute % 30 == 0)
            || (settings.everyHour() && minute == 0);
    };
    // Read from what the desktop last told, never asked here: a tick does not wait on the desktop.
    const bool quiet = m_doNotDisturb && m_doNotDisturb->isOn();
    if (!isMark(m)) {
        SaidFlag = 0;
        // The sound stream is let go in silence; have it back before the next mark, unless that
        // mark is to be kept quiet.
        if (isMark((m + 1) % 60) && !quiet && !quietHours().silences(now.addSecs(60)))
            warmUp();
        return;
    }
    if (SaidFlag != 0)
        return;
    // A mark in the quiet hours is passed over: latched as though said, so that it is not said
    // later in its minute either, even should the quiet hours be switched off meanwhile.
    if (quietHours().silences(now)) {
        SaidFlag = 5;
        return;
    }
    // Announce once per mark: the latch is set before speaking, so that ticks during the speech,
    // and a failure, do not announce or report again. A mark held
    // back by do-not-disturb is not latched: should the desktop end it within the mark's minute,
    // a later tick says it then, once; after that minute it is not said at all.
    if (!quiet) {
        SaidFlag = 5;
        BitBtn1Click(Kroz1_Image2);
    }
}

const QuietHours &TF_clock::quietHours() const
{
    return ClockSettings::instance().quietHours();
}

void TF_clock::setQuietHours(const QuietHours &hours)
{
    ClockSettings::instance().setQuietHours(hours);
}

void TF_clock::N151Click(QObject *Sender)
{
    ClockSettings &settings = ClockSettings::instance();
    if (Sender == N151)
        settings.setEvery15(!settings.every15());
    else if (Sender == N301)
        settings.setEvery30(!settings.every30());
    else if (Sender == N8)
        settings.setEveryHour(!settings.everyHour());
}

// --- Picture button feedback ----------------------------------------------------------------

void TF_clock::ColorEffect(QObject *Sender, quint16 Effect)
{
    auto *image = qobject_cast<TKroz1_Image *>(Sender);
    if (!image)
        throw PlatformError(QStringLiteral("Invalid class typecast"));
    ApplyColorEffect(image->picture(), Effect);
    image->update();
}

void TF_clock::Kroz1_Image2MouseEnter(QObject *Sender)
{
    ColorEffect(Sender, 1);
}

void TF_clock::Kroz1_Image2MouseLeave(QObject *Sender)
{
    ColorEffect(Sender, 2);
}

void TF_clock::Kroz1_Image4MouseDown(QObject *Sender)
{
    ColorEffect(Sender, 3);
}

void TF_clock::Kroz1_Image4MouseUp(QObject *Sender)
{
    ColorEffect(Sender, 4);
}

// --- Faces ----------------------------------------------------------------------------------

void TF_clock::Timer1Timer()
{
    // The readout repaints itself only when its text changes, once a minute; the seconds once a
    // second.
    const QTime now = TimeSource::now().time();
    const QString shown = hoursMinutes(now);
    LMDLEDLabel1->setCaption(shown);
    const QString seconds = twoDigits(now.second());
    Label1->setText(seconds);
    nameTime(shown);
}

void TF_clock::Timer4Timer()
{
    nameTime(hoursMinutes(TimeSource::now().time()));
    DrawHands(Clock->surface());
    // The hands are brought up to date at each tick; what they changed is repainted, and only
    // when they moved.
    const QTime shown = handsTime();
    if (shown != m_handsShown) {
        m_handsShown = shown;
        Clock->updateDrawn();
    } else {
        Clock->keepDrawn();
    }
}

void TF_clock::nameTime(const QString &shown)
{
    if (shown == m_namedTime)
        return;
    m_namedTime = shown;
    AccessibleNames::set(this, ErrorBox::title() + QStringLiteral(", ") + shown);
    AccessibleNames::set(Clock, shown);
}

void TF_clock::ClockPaint()
{
    DrawDial(Clock->surface(), Shape2->brushColor());
    m_handsShown = handsTime();
}

void TF_clock::SetDigitalView()
{
    resize(187, 40);
    LMDLEDLabel1->show();
    Label1->show();
    Clock->hide();
    Shape2->hide();
    Timer1->start();
    Timer4->stop();
    Kroz1_Image2->setPicture(ImageList1.at(1));
    // A rounded strip whose right end lies beyond the window, so that only its left end is
    // round, less an ellipse that cuts the right-hand corner away below the close button.
    setMask(roundRect(0, 0, width() + 10, height(), 29, 29) - ellipse(139, 4, 235, 100));
}

void TF_clock::SetAnalogView()
{
    resize(187, 132);
    LMDLEDLabel1->hide();
    Label1->hide();
    Shape2->show();
    Clock->show();
    Timer1->stop();
    Timer4->start();
    Kroz1_Image2->setPicture(ImageList1.at(0));
    setMask((roundRect(50, 0, width() + 10, 40, 29, 29) - ellipse(139, 4, 235, 100)) + ellipse(2, 2, 129, 129));
}

void TF_clock::N10Click(QObject *)
{
    ClockSettings::instance().chooseFace(false);
}

void TF_clock::N9Click(QObject *)
{
    ClockSettings::instance().chooseFace(true);
}

void TF_clock::showFace()
{
    m_dialShown = ClockSettings::instance().showsDial();
    if (*m_dialShown)
        SetAnalogView();
    else
        SetDigitalView();
}

void TF_clock::showSettings()
{
    const ClockSettings &settings = ClockSettings::instance();
    N151->setChecked(settings.every15());
    N301->setChecked(settings.every30());
    N8->setChecked(settings.everyHour());
    N10->setChecked(settings.digital());
    N9->setChecked(settings.analog());
    // The face follows once one is shown (FormActivate, or a face chosen).
    if (m_dialShown && *m_dialShown != settings.showsDial())
        showFace();
    const bool blend = settings.alphaBlend();
    const qreal opacity = blend ? settings.alphaBlendValue() / 255.0 : 1.0;
    if (opacity != m_opacity) {
        m_opacity = opacity;
        setWindowOpacity(opacity);
    }
    if (std::exchange(m_alphaBlendShown, blend) && !blend)
        update(); // drawn opaque again at once, not at the next second
}

// --- Commands -------------------------------------------------------------------------------

void TF_clock::Kroz1_Image3Click()
{
    close();
}

void TF_clock::Kroz1_Image4Click()
{
    if (!Form1)
        return;
    Form1->installEventFilter(this); // its hiding gives the focus back here (eventFilter)
    Form1->show();
    Form1->raise();
    Form1->activateWindow();
}

// The dialogs are children of the clock so that the window manager keeps them above the
// always-on-top clock. Their modal loops hold no timer slot, so the clock's timers keep ticking.
void TF_clock::Kroz1_Image1Click()
{
    const auto F_Nastr = std::make_unique<TF_Nastr>(ClockSettings::instance(), this);
    F_Nastr->exec();
    bringForward();
}

void TF_clock::Kroz1_Image5Click()
{
    const auto Form2 = std::make_unique<TForm2>(this);
    Form2->exec();
    bringForward();
}

void TF_clock::bringForward()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TF_clock::Activate()
{
    Kroz1_Image2->setFocus(Qt::OtherFocusReason);
    bringForward();
}

bool TF_clock::AlphaBlend() const
{
    return ClockSettings::instance().alphaBlend();
}

void TF_clock::setAlphaBlend(bool on)
{
    ClockSettings::instance().setAlphaBlend(on);
}

quint8 TF_clock::AlphaBlendValue() const
{
    return ClockSettings::instance().alphaBlendValue();
}

void TF_clock::setAlphaBlendValue(quint8 value)
{
    ClockSettings::instance().setAlphaBlendValue(value);
}

// --- Life cycle -----------------------------------------------------------------------------

void TF_clock::FormCreate()
{
    SaidFlag = 0;
    if (m_player)
        return;
    m_voice = std::make_unique<VoicePlayer>();
    m_player = m_voice.get();
    m_speechService = std::make_unique<SpeechDispatcher>();
    setSpeechService(m_speechService.get());
    // Not before the window is up: writing the voice file and connecting to the sound server
    // (libpulse and its libraries loaded) would take a processor from the window manager while it
    // maps the window.
    connect(this, &TF_clock::windowUp, this, &TF_clock::startVoice);
    QTimer::singleShot(UpAtTheLatestMs, this, &TF_clock::becomeUp);
}

void TF_clock::becomeUp()
{
    if (std::exchange(m_up, true))
        return;
    Q_EMIT windowUp();
}

void TF_clock::startVoice()
{
    if (!m_voice || m_voiceStarted)
        return;
    m_voiceStarted = true;
    // The window appears without waiting for the sound server; the outcome comes back here.
    m_voice->PrepareInBackground([this](bool ok, const QString &) {
        if (ok)
            return;
        m_silent = true; // for the bus service at once, whatever this thread is doing
        QMetaObject::invokeMethod(this, [this] {
            setWindowTitle(QStringLiteral("Silent")); // speaking will report that no device is open
        }, Qt::QueuedConnection);
    });
}

void TF_clock::FormShow()
{
    raise();
    activateWindow();
}

QPoint TF_clock::defaultPosition()
{
    return DesktopWindow::centredOnPrimary(QSize(DesignWidth, DesignHeight));
}

void TF_clock::FormActivate()
{
    if (ActivatedMark == 8)
        return;
    ClockSettings &settings = ClockSettings::instance();
    const QPoint byDefault = defaultPosition();
    settings.load(byDefault);
    QPoint at = settings.position();
    // A borderless window without a taskbar button that lies wholly off every screen could
    // never be reached again. The place is left in the file, for the monitor that may come
    // back, until the window is moved.
    m_placedInstead.reset();
    if (!onSomeScreen(QRect(at, size()))) {
        at = byDefault;
        m_placedInstead = at;
    }
    move(at);
    showFace(); // the menu's ticks have followed the settings read
    ActivatedMark = 8;
}

void TF_clock::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Settings never restored are not written back: a clock that gave way to the one already
    // running, before it read them, would put its defaults in place of the user's.
    if (ActivatedMark == 8)
        ClockSettings::instance().close();
    // The speeches handed to the screen reader's speech and not yet ended are let go, and the
    // connection closed (half a second at most for a speech-dispatcher that does not answer).
    m_readerVoice.reset();
    m_speechService.reset();
    try {
        if (m_voice)
            m_voice->Release();
    } catch (...) {
    }
}

void TF_clock::Timer2Timer()
{
    DesktopWindow::keepOffTaskbar(this);
    Timer2->stop();
}

// --- Window behaviour -----------------------------------------------------------------------

void TF_clock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The settings are restored before the window first appears, so it never shows at a
    // position it then leaves.
    ErrorBox::guard([&] { FormActivate(); });
    FormShow();
    // The window manager forgets this whenever the window is hidden: written again on the window
    // before each map, which this event comes before.
    DesktopWindow::keepOffTaskbarWhenMapped(this);
}

bool TF_clock::event(QEvent *event)
{
    // Once the settings are restored, the place the window is moved to is kept; not the one it
    // was put in instead of the file's, until it leaves it.
    if (event->type() == QEvent::Move && ActivatedMark == 8 && !(m_placedInstead && pos() == *m_placedInstead)) {
        m_placedInstead.reset();
        ClockSettings::instance().setPosition(pos());
    }
    if (event->type() == QEvent::WindowActivate)
        ErrorBox::guard([&] { FormActivate(); });
    // Up once the first paint is on its way to the screen.
    if (event->type() == QEvent::Paint && !m_up)
        QTimer::singleShot(0, this, &TF_clock::becomeUp);
    return QWidget::event(event);
}

void TF_clock::closeEvent(QCloseEvent *event)
{
    event->accept();
    Q_EMIT closing();
    qApp->quit();
}

void TF_clock::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_movingByHand = false;
    m_pressPos = event->globalPosition().toPoint() - pos();
}

void TF_clock::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPoint global = event->globalPosition().toPoint();
    // The window manager's move is started only once the pointer has really moved: started on
    // the press of a quick click it can stay stuck following the pointer.
    if (!m_movingByHand) {
        if ((global - pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        move(global - m_pressPos); // catch up with the pointer before the window manager takes over
        if (DesktopWindow::startMove(this)) {
            m_pressed = false;
            return;
        }
        m_movingByHand = true;
    }
    move(global - m_pressPos);
}

void TF_clock::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_movingByHand = false;
    if (event->button() == Qt::RightButton)
        popupMenu(event->globalPosition().toPoint());
}

void TF_clock::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse opens the menu on the right button's release; the keyboard's menu key here.
    if (event->reason() != QContextMenuEvent::Mouse)
        popupMenu(mapToGlobal(rect().center()), true);
    event->accept();
}

bool TF_clock::eventFilter(QObject *watched, QEvent *event)
{
    // The alarm list closed, with the focus (it is closed from itself): the focus comes back to
    // the clock, which opened it, unless the clock is closing or another window of the program has
    // the focus by then.
    if (watched == Form1 && event->type() == QEvent::Hide) {
        QTimer::singleShot(0, this, [this] {
            const QWidget *active = QApplication::activeWindow();
            if (isVisible() && (!active || !active->isVisible()))
                bringForward();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TF_clock::popupMenu(const QPoint &globalPos, bool fromKeyboard)
{
    warmUp();
    RxPopupMenu1->popup(globalPos);
    if (fromKeyboard)
        RxPopupMenu1->setActiveAction(N2);
}
