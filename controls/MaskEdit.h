// A single-line edit box with an edit mask of digit places and fixed separators, as the alarm
// editor's time box uses it ("!90:00;1;_").
#pragma once

#include <QLineEdit>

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

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_unchanged; // what Esc goes back to
};
