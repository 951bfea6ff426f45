// A flat button, reached with Tab and pressed with Space (a click leaves the focus where it was): a
// push button, or with a group index a latching button that stays down until another of its group
// is pressed. Tab reaches the one that is down; the arrow keys press the others of its group, and
// screen readers are told they are radio buttons.
#pragma once

#include <QToolButton>

// Latching buttons of one parent with the same group index form one group in which exactly one is
// down: pressing the up one puts it down and raises the others; pressing the down one leaves it
// down (and still reports the click); setting the down one up from code has no effect. Down is
// Qt's checked state. clicked() comes after a click has updated which one is down.
class SpeedButton : public QToolButton
{
    Q_OBJECT

public:
    explicit SpeedButton(QWidget *parent = nullptr, int groupIndex = 0);

    // The picture, drawn at its own size in the middle of the button.
    void setPicture(const QImage &picture);

    // The tooltip, which is also the name screen readers announce.
    void setHint(const QString &hint);
};
