// A picture button: a picture drawn with its key colour left out, a hint, and the mouse signals the
// clock's button feedback is built on. It is reached with Tab and pressed with Space or Return.
#pragma once

#include <QImage>
#include <QWidget>

class TKroz1_Image : public QWidget
{
    Q_OBJECT

public:
    explicit TKroz1_Image(QWidget *parent = nullptr);
    ~TKroz1_Image() override;

    // The stored picture itself: recolour it in place, then call update(). Replace it with
    // setPicture(), which also gives the widget the picture's size; a null picture leaves the size.
    QImage &picture() { return m_picture; }
    void setPicture(const QImage &picture);

    // The tooltip, which is also the name screen readers announce.
    void setHint(const QString &hint);
    QString hint() const { return toolTip(); }

    // Clicks the button as a left click inside it does: mouse-down, click, mouse-up. Screen
    // readers press it this way, and so do Space and Return while it has the keyboard focus.
    void click();

Q_SIGNALS:
    void OnMouseEnter(TKroz1_Image *sender);
    void OnMouseLeave(TKroz1_Image *sender);
    void OnMouseDown(TKroz1_Image *sender, Qt::MouseButton button);
    void OnMouseUp(TKroz1_Image *sender, Qt::MouseButton button);
    void OnClick(TKroz1_Image *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void pointerEntered();
    void pointerLeft();
    void setHovered(bool hovered);
    void endLeftPress();
    static void releaseHeldBackEnter();

    QImage m_picture;
    bool m_hovered = false;       // OnMouseEnter sent, OnMouseLeave not yet
    bool m_leftDown = false;      // the left button went down on this button and is still held
    bool m_doubleClick = false;   // that press was a double-click's second one: it does not click
    bool m_leavePending = false;  // hidden with its window while hovered: the leave is on its way
};

// Recolours every pixel of the picture in place: effect 1 or 2 exchanges green and blue, 3 or 4
// replaces each of red, green and blue by 255 minus it; any other effect leaves the picture alone.
void ApplyColorEffect(QImage &picture, quint16 effect);
