// A single-line edit box with an edit mask of digit places and fixed separators, as the alarm
// editor's time box uses it ("!90:00;1;_").
#pragma once

#include <QLineEdit>

#include <functional>

// The mask is written the Windows way: '0' a required digit, '9' an optional digit, '!' optional
// places left empty count as leading blanks, any other character (or one after '\') a separator
// kept in the text; ";1" and ";_" after it (the separators saved with the text, "_" shown in an
// empty place) are what the box always does. Only digit places are known.
class MaskEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MaskEdit(const QString &editMask, QWidget *parent = nullptr);

    static constexpr const char *InvalidInput = "Invalid input value.  Use escape key to abandon changes";

    // The text with each empty place as a blank: " 7:05", "  :  ".
    QString Text() const;
    // Takes blanks (or "_") as empty places; the box counts as unchanged afterwards.
    void setText(const QString &text);

    // What a box whose every required place is filled may still refuse (a time of 25:00): the
    // check gives the refusal to be said for a text, or an empty text for one it takes.
    using Check = std::function<QString(const QString &text)>;
    void setCheck(Check check) { m_check = std::move(check); }
    // The refusal of a time box's text that is no time of day, as said: "Неверное время «25:00».
    // Часы до 23, минуты до 59", or "Время не задано" for a box with no digit.
    static QString timeRefusal(const QString &text);
    // The refusal of the text the box holds now, or an empty text.
    QString refusal() const;
    // Refuses the text aloud: a beep, the focus back in the box, and the refusal said to the
    // screen reader (ReaderNotice). Used on leaving the box and by a window whose OK it stops.
    void refuse(const QString &refusal);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The focus back in the box as it was leaving it, a beep, and the refusal said (when not
    // empty) once the move is over.
    void takeFocusBack(const QString &refusal);

    QString m_unchanged; // what Esc goes back to
    Check m_check;
};
