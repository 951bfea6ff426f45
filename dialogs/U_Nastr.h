// The options dialog: the three announcement switches, the quiet hours, the own voice beside a
// screen reader, the choice of face and the transparency of the clock's window, each written to the
// clock's settings the moment it changes.
#pragma once

#include <QDialog>

class MaskEdit;
class QCheckBox;
class QLabel;
class QSlider;
class ClockSettings;
class SpeedButton;

// It keeps nothing of its own: created for each opening, it shows the settings (and follows them
// while open), and there is no cancel, so closing it in any way keeps every change.
class TF_Nastr : public QDialog
{
    Q_OBJECT

public:
    explicit TF_Nastr(ClockSettings &settings, QWidget *parent = nullptr);

    static constexpr int DesignWidth = 186;
    static constexpr int DesignHeight = 192;
    static constexpr int LevelMin = 30; // the window never turns invisible
    static constexpr int LevelMax = 255;

    // Controls, in the order they were designed.
    QCheckBox *CheckBox1; // every 15 minutes: every15(), the menu's N151
    QCheckBox *CheckBox2; // every 30 minutes: every30(), N301
    QCheckBox *CheckBox3; // every hour: everyHour(), N8
    QCheckBox *CheckBox5; // quiet hours on: quietHours().on
    MaskEdit *MaskEdit1;  // quiet from, "hh:mm"
    QLabel *Label1;       // "до"
    MaskEdit *MaskEdit2;  // quiet until
    QCheckBox *CheckBox6; // the own voice while a screen reader runs: ownVoiceWithScreenReader()
    SpeedButton *SpeedButton1; // digital face: digital(), N10
    SpeedButton *SpeedButton2; // analog face: analog(), N9
    QCheckBox *CheckBox4; // transparency on: alphaBlend()
    QSlider *TrackBar1;   // the level: alphaBlendValue()
    SpeedButton *SpeedButton3; // ОК

    void FormCreate();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
    void CheckBox4Click();
    // Ticking it enables the two time boxes.
    void CheckBox5Click();
    void CheckBox6Click();
    // A time box changed: a whole time of day reaches the settings at once, anything else waits.
    void MaskEdit1Change(QObject *Sender);
    // A time box left holding no time of day ("25:00") shows the settings' time again: when the
    // dialog closes (within it, the box refuses it aloud, MaskEdit::setCheck).
    void MaskEdit1Exit(QObject *Sender);
    void TrackBar1Change();
    // Shared by both face buttons, after the click has put the pressed one down.
    void SpeedButton1Click(QObject *Sender);
    void SpeedButton3Click();

protected:
    // Return and Enter close the dialog as ОК does, from any of its controls.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The tick's name for screen readers tells the hours in effect: "Молчать с 23:00 до 07:00".
    void nameQuietHours();
    // The controls as the settings have them; a time box that has the focus is left to the user.
    void showSettings();

    ClockSettings &m_settings;
};
