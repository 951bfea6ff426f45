// A text label that acts as a link: it reports the pointer entering and leaving it and a click
// on it, and shows the hand pointer. Tab reaches it and Space or Return clicks it; screen readers
// see a link, which their press clicks. It opens its address through the desktop, and says so
// when the desktop cannot.
#pragma once

#include <QLabel>

class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(QWidget *parent = nullptr);

    // Hands the address to the desktop (ShellOpen); when the desktop cannot open it, the screen
    // reader is told "Не удалось открыть" and the link's name (ReaderNotice).
    void open(const QString &address);
    // "Не удалось открыть <name>", for the link's accessible name (its text when it has none).
    QString failureText() const;

    // The colour of the text.
    QColor fontColor() const;
    void setFontColor(const QColor &colour);

Q_SIGNALS:
    void OnClick(LinkLabel *sender);
    void OnMouseEnter(LinkLabel *sender);
    void OnMouseLeave(LinkLabel *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_pressed = false;
};
