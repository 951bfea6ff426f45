// What screen readers read of a label: Qt's own for a QLabel (QAccessibleDisplay: static text
// named by its text, or a picture; the control it labels), and besides the label's text as a
// text, whose units come from TextBoundary and whose attribute run is the whole text (Qt gives a
// label no text at all). The project's own labels (GlyphLabel, LedLabel, LinkLabel) derive their
// interfaces from this one.
#pragma once

#include <QAccessibleWidget>

class QLabel;

// Read-only: the cursor stays at 0 and there is no selection but a selectable QLabel's own.
class AccessibleLabel : public QAccessibleWidget, public QAccessibleTextInterface, public QAccessibleImageInterface
{
public:
    explicit AccessibleLabel(QWidget *label, QAccessible::Role role = QAccessible::StaticText);

    // From now on, every QLabel and every class derived from it that has no interface of its own
    // gets this one. Call it once the QApplication exists and before any label is made (an
    // interface, once made, is kept for its label's life); again, it does nothing.
    static void install();

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(
        QAccessible::Relation match = QAccessible::AllRelations) const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleImageInterface, for a QLabel that shows a picture
    QString imageDescription() const override;
    QSize imageSize() const override;
    QPoint imagePosition() const override;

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

protected:
    // The text the label shows, as plain text: a QLabel's without its markup and, when it has a
    // buddy, without the '&' of its shortcut; another widget's accessible name.
    virtual QString shownText() const;
    // Where the label draws the character at `offset` of shownText(), in its own coordinates: by
    // default in lines of the widget's font, placed as a QLabel aligns them (a widget that is not
    // a QLabel: left and centred vertically); a wrapped line is not followed.
    virtual QRect characterBox(int offset) const;

private:
    QLabel *label() const; // or null
    // Whether the label shows a picture or a film rather than a text.
    bool showsPicture() const;
};
