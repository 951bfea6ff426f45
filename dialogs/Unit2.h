// The about box: a small oval window with the program's credits, its icon, a mail link, a web link
// and a close button "X".
#pragma once

#include <QDialog>

class LinkLabel;
class QLabel;
class QTimer;
class SpeedButton;

// Created for each opening, so both links start red. It has no title bar and cannot be moved.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);

    static constexpr int DesignWidth = 248;
    static constexpr int DesignHeight = 166;

    // What the box says, all from the project's metadata in the build: the credits (where and when
    // the program was made, who made it, its title and version), the mail address, the web address
    // shown (its host) and the one the web link opens.
    static QString credits();
    static QString mailAddress();
    static QString shownWebAddress();
    static QString webAddress();

    // The shape: the ellipse filling the window. Outside it nothing is drawn and clicks reach the
    // window below.
    static QRegion shape(const QSize &size);

    // Controls.
    QLabel *Label1;      // the credits
    QLabel *Image1;      // the application's icon
    LinkLabel *Label2;   // the mail address
    LinkLabel *Label4;   // the web address
    SpeedButton *SpeedButton1; // "X"
    QTimer *Timer1;      // copies the icon again every 700 ms

    void FormCreate();
    void FormPaint();
    void Label2Click();
    void Label4Click();
    // Shared by both links: each lights up by itself.
    void Label4MouseEnter(QObject *Sender);
    void Label4MouseLeave(QObject *Sender);
    void Timer1Timer();
    void SpeedButton1Click();

protected:
    void paintEvent(QPaintEvent *event) override;
};
