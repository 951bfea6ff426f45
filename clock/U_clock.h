// The clock's main window: the program itself. It owns the voice, the timers, the popup menu and
// the picture buttons, shows the clock's settings (ClockSettings) in its menu, face and
// transparency and hands them its position, and ends the program when it closes.
#pragma once

#include "platform/SecondTimer.h"
#include "settings/QuietHours.h"

#include <QPointer>
#include <QTime>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DoNotDisturb;
class EllipseShape;
class ReaderVoice;
class ScreenReader;
class SpeechService;
class GlyphLabel;
class LedLabel;
class MarginMenu;
class PaintBox;
class PieceList;
class PiecePlayer;
class QAction;
class QActionGroup;
class QTimer;
class TKroz1_Image;
class VoicePlayer;

class TF_clock : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool AlphaBlend READ AlphaBlend WRITE setAlphaBlend)
    Q_PROPERTY(quint8 AlphaBlendValue READ AlphaBlendValue WRITE setAlphaBlendValue)

public:
    // The clock speaks through its own voice, or through `player` when one is given (tests).
    explicit TF_clock(PiecePlayer *player = nullptr, QWidget *parent = nullptr);
    ~TF_clock() override;

    static constexpr int DesignWidth = 187;
    static constexpr int DesignHeight = 128;
    // How many different speeches may wait for the one being said (a time asked for over the bus,
    // the time now, a number).
    static constexpr int MaxWaitingSpeeches = 2;

    // Controls, in the order the window creates them (a later one lies above an earlier one).
    LedLabel *LMDLEDLabel1;     // digital face: hours and minutes
    SecondTimer *Timer1;        // digital face: refreshes the readout just after each second
    GlyphLabel *Label1;         // digital face: seconds
    TKroz1_Image *Kroz1_Image3; // close
    TKroz1_Image *Kroz1_Image5; // about
    EllipseShape *Shape2;       // analog face: the round face
    PaintBox *Clock;            // analog face: the dial
    SecondTimer *Timer4;        // analog face: moves the hands just after each second
    TKroz1_Image *Kroz1_Image1; // options
    TKroz1_Image *Kroz1_Image4; // alarms
    TKroz1_Image *Kroz1_Image2; // say the time
    QTimer *Timer2;             // takes the window off the taskbar once, 100 ms after start
    SecondTimer *Timer3;        // the announcement scheduler, every 10 s
    MarginMenu *RxPopupMenu1;
    QAction *N2, *N3, *N6, *N5, *N151, *N301, *N8, *N7, *N10, *N9, *N11, *N4, *N1;
    QActionGroup *FaceGroup; // N10 and N9: at most one checked
    QList<QImage> ImageList1; // the say-time button's picture: 0 analog face, 1 digital face

    QWidget *Form1 = nullptr; // the alarm list window, made by the program after this one

    quint16 SaidFlag = 0;      // 5 once the current announcement mark has been spoken
    quint16 ActivatedMark = 0; // 8 once the settings have been restored

    // Speech. Each hands the whole speech to the voice and returns at once: the window goes on
    // answering while the clock speaks. Asked for while the clock speaks, a speech is said after
    // the one in progress (and after those asked for before it), not inside it.
    void SayDigit(quint16 n);
    void SayNumber(quint16 value, quint16 kind);
    void BitBtn1Click(QObject *Sender);
    // Says `time` (hours and minutes) as the menu's say-time item says the time now; an invalid
    // time is the time when the speech starts.
    void SayTime(const QTime &time = QTime());
    // From a speech handed to the voice until speechEnded.
    bool speaking() const { return m_speaking; }
    // False once preparing the clock's own voice has failed (the caption is then "Silent"). Any
    // thread may ask.
    bool hasVoice() const { return !m_silent; }
    // The quarter, half and full hour, as the settings have them switched on; held back while the
    // desktop is set to do-not-disturb, passed over in the quiet hours.
    void Timer3Timer();
    // What the announcements ask before they speak; none: they always speak.
    void setDoNotDisturb(const DoNotDisturb *doNotDisturb) { m_doNotDisturb = doNotDisturb; }
    // While `screenReader` says a screen reader runs, every speech (the say-time button, the menu,
    // the marks, the bus's say-time) goes through the speech service, queued with the screen
    // reader's speech in its voice, unless the settings keep the clock's own voice
    // (ownVoiceWithScreenReader); the own voice takes over what the service cannot say. None: the
    // own voice always.
    void setScreenReader(const ScreenReader *screenReader) { m_screenReader = screenReader; }
    // The speech service: the clock's own voice has speech-dispatcher (SpeechDispatcher); a clock
    // made with a player of a test's has none, unless the test gives one here.
    void setSpeechService(SpeechService *service);
    // Whether the next speech goes through the speech service.
    bool speaksThroughReader() const;
    // The hours without announcements, set from the options dialog and kept in the settings
    // file (ClockSettings); off on a first start. They apply from the scheduler's next tick.
    const QuietHours &quietHours() const;
    void setQuietHours(const QuietHours &hours);
    // Switches the announcement of the menu item `Sender` (N151, N301, N8) over, in the settings.
    void N151Click(QObject *Sender);

    // Recolours a picture button's picture in place (1, 2: exchange green and blue; 3, 4: invert).
    // Throws PlatformError "Invalid class typecast" for a sender that is not a picture button.
    static void ColorEffect(QObject *Sender, quint16 Effect);
    void Kroz1_Image2MouseEnter(QObject *Sender);
    void Kroz1_Image2MouseLeave(QObject *Sender);
    void Kroz1_Image4MouseDown(QObject *Sender);
    void Kroz1_Image4MouseUp(QObject *Sender);

    // Faces.
    void SetDigitalView();
    void SetAnalogView();
    // Choose the face in the settings (ClockSettings::chooseFace), which the window then shows,
    // also when it is shown already.
    void N10Click(QObject *Sender);
    void N9Click(QObject *Sender);
    void Timer1Timer();
    void Timer4Timer();
    void ClockPaint();

    // Commands.
    void Kroz1_Image3Click();
    // Shows the alarm list window (not modal); the keyboard focus comes back to the clock when it
    // is closed.
    void Kroz1_Image4Click();
    // Open the options dialog and the about box: each made afresh, shown modally, freed after,
    // and the keyboard focus back on the clock.
    void Kroz1_Image1Click();
    void Kroz1_Image5Click();
    // Shows the clock, raises it and gives it the keyboard focus, on the control that had it: a
    // dialog or the alarm list closing. The clock has no taskbar entry and window managers pass
    // over it when they give the focus to another window (Alt+Tab never reaches it), so it takes
    // it itself.
    void bringForward();
    // The way back to the clock from anywhere: a second start (the bus's Activate). Brings the
    // clock forward with the focus on its first command, the say-time button, wherever it was.
    void Activate();

    // Transparency of the whole window, set from the options dialog and kept with the settings
    // (ClockSettings::alphaBlend): off at level 170 at every start and never stored. While on, the
    // window is drawn with the opacity AlphaBlendValue / 255 (255 opaque). Where the window system
    // cannot blend (Wayland, X11 without a compositor) both values are still kept and nothing shows.
    bool AlphaBlend() const;
    void setAlphaBlend(bool on);
    quint8 AlphaBlendValue() const;
    void setAlphaBlendValue(quint8 value);

    // Life cycle.
    void FormCreate();
    // Starts preparing the clock's own voice, once; FormCreate has it done as soon as the program
    // waits for events, speaking at once if it is asked for sooner.
    void startVoice();
    void FormShow();
    void FormActivate();
    void FormDestroy();
    void Timer2Timer();

    // Where the window goes when the settings hold no usable position: centred on the primary
    // screen for the designed size, rounding halves to even.
    static QPoint defaultPosition();

Q_SIGNALS:
    // Once, when the window has first been painted, so that work the window does not need waits
    // until the window manager has mapped it; or, for a window never painted (never shown, or
    // wholly covered), a few seconds after it was made.
    void windowUp();
    // When the clock has been closed, just before the application is asked to quit.
    void closing();
    // When a speech has ended: the wait of its last piece is over, or the voice refused it.
    void speechEnded();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TKroz1_Image *makeButton(const QString &picture, int left, int top, const QString &hint);
    QAction *makeItem(const QString &caption);
    // Opened from the keyboard, the menu has its first item chosen, so that arrows and a screen
    // reader start there.
    void popupMenu(const QPoint &globalPos, bool fromKeyboard = false);
    // The clock's accessible name, "Тиктаковорчалька, 10:08", and the dial's, "10:08": changed
    // once a minute, when the minute shown changes, so that a screen reader is not kept busy.
    void nameTime(const QString &hoursMinutes);
    void sayHoursMinutes(const QTime &time, QObject *Sender);
    // The menu's ticks, the face once one is shown and the transparency, as the settings have them.
    void showSettings();
    // The settings' face, shown anew.
    void showFace();
    // False when nothing is being said; otherwise `later` waits, under the name `what`, to be
    // said after the speech in progress (and those waiting before it), and the caller says nothing.
    bool speakingAlready(const QString &what, std::function<void()> later);
    // The same for the time now, whoever asks.
    bool sayNowLater();
    void speak(PieceList &speech);
    void speechDone();
    // The player the next speech goes to: the speech service's route, switched as the screen
    // reader and the settings have it, or the own voice.
    PiecePlayer *voice();
    void warmUp();
    void becomeUp();

    std::unique_ptr<VoicePlayer> m_voice;
    std::unique_ptr<SpeechService> m_speechService; // the clock's own: speech-dispatcher
    std::unique_ptr<ReaderVoice> m_readerVoice;     // over m_player and a speech service
    bool m_voiceStarted = false;
    bool m_speaking = false;
    struct WaitingSpeech
    {
        QString what;
        std::function<void()> say;
    };
    QList<WaitingSpeech> m_toSay; // asked for during a speech: said, in turn, after it
    QPointer<QObject> m_nowSender; // the button or item that asked for the time now meanwhile
    std::atomic<bool> m_silent{false};    // preparing the voice failed
    QTime m_handsShown; // the time the dial's hands show, so that a tick that moves none repaints nothing
    QString m_namedTime; // the time the accessible names give
    PiecePlayer *m_player;
    const DoNotDisturb *m_doNotDisturb = nullptr;
    const ScreenReader *m_screenReader = nullptr;
    bool m_up = false;
    bool m_destroyed = false;
    // Where the window was put when the file's place lay off every screen: not written as the
    // place until the window leaves it.
    std::optional<QPoint> m_placedInstead;
    std::optional<bool> m_dialShown; // the face shown, once one is: the dial or the readout
    qreal m_opacity = 1.0;             // the window's opacity as last set
    bool m_alphaBlendShown = false;
    // Dragging the window by hand where the window manager cannot.
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_movingByHand = false;
};
