// The spinner: two small arrows stacked on each other that step a number shown in a read-only
// box beside them. A screen reader sees that box as what it is, a spin box whose value the arrows
// change (not a read-only text), and is told each change.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The arrows take no focus; Up and Down in the attached box step as well. No wrap-around: at an
// end of the range a press changes nothing and reports nothing.
class UpDown : public QWidget
{
    Q_OBJECT

public:
    explicit UpDown(QWidget *parent = nullptr);

    // The box that shows the value (and whose Up and Down keys step it). Given before the box is
    // first shown to a screen reader, as its accessible is made then.
    void setAssociate(QLineEdit *box);
    // The spinner whose value the box shows, or nullptr.
    static UpDown *of(const QLineEdit *box);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setRange(int minimum, int maximum);
    int value() const { return m_value; }
    // Shows the value in the box, kept within the range; reports nothing.
    void setValue(int value);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

Q_SIGNALS:
    // A press of an arrow or key changed the value (already shown).
    void stepped(bool up);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void step(int delta);
    void display();

    QToolButton *m_up;
    QToolButton *m_down;
    QLineEdit *m_box = nullptr;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
};
