// What screen readers read of every one-line edit box (QLineEdit, and MaskEdit, which has no
// interface of its own): Qt's own line edit interface, whose text units come from Qt 6.4's
// QAccessibleTextInterface defaults (which never return for the word at the end of a text
// ending in a letter or a digit, Orca's Ctrl+Right at the end of "Сообщение") and whose attribute
// runs are empty (which makes Orca drop the last character: "Сообщени", "17:5"), made again with
// the units of TextBoundary and one attribute run over the whole text.
#pragma once

#include <QAccessibleWidget>

class QLineEdit;

// The box's text is what it shows: a box with an input mask has its separators and its empty
// places, read as blanks, so that every offset is the place of the cursor it names (Qt's reads
// the text without the empty places). Editing, the cursor, the selection and the text's events
// are the box's own, as Qt reports them; a password box's text is not given.
class AccessibleLineEdit : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleLineEdit(QLineEdit *edit);

    // From now on, every QLineEdit and every class derived from it that has no interface of its
    // own gets this one, but the one inside a spin box, which Qt keeps out of the tree. Call it
    // once the QApplication exists and before any box is made (an interface, once made, is kept
    // for its box's life); again, it does nothing.
    static void install();

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTextInterface
    void addSelection(int startOffset, int endOffset) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    int cursorPosition() const override;
    QRect characterRect(int offset) const override;
    int selectionCount() const override;
    int offsetAtPoint(const QPoint &point) const override;
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;
    void removeSelection(int selectionIndex) override;
    void setCursorPosition(int position) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int characterCount() const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QLineEdit *lineEdit() const;
    // The text as the box shows it, each empty place of a mask a blank; empty for a password box.
    QString shownText() const;
    // The same with a mask's empty places as the mask's blank character, as setText takes them.
    QString editedText() const;
    // -2, Qt's rule for "at the cursor", as the cursor's offset.
    int resolved(int offset) const;
};
