// The edit box's interface: Qt's QAccessibleLineEdit (qtbase's simplewidgets.cpp) in what it
// says of the box, with the text's units and attribute run of TextBoundary.
#include "controls/AccessibleLineEdit.h"

#include "controls/TextBoundary.h"
#include "controls/UpDown.h"

#include <QLineEdit>
#include <QTextLayout>
#include <QValidator>

namespace {

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // Qt leaves a spin box's own edit out of the tree: the spin box answers for its text. A box
    // with the program's spinner is a spin box of its own (UpDown's interface).
    if (className == QLatin1String("QLineEdit") && object->isWidgetType()
        && object->objectName() != QLatin1String("qt_spinbox_lineedit")
        && !UpDown::of(static_cast<QLineEdit *>(object)))
        return new AccessibleLineEdit(static_cast<QLineEdit *>(object));
    return nullptr;
}

// The character a mask shows in an empty place: what follows its last ';', a blank when there is
// none (QLineEdit::inputMask() names only another character).
QChar maskBlank(const QLineEdit *edit)
{
    const QString mask = edit->inputMask();
    return mask.size() >= 2 && mask[mask.size() - 2] == QLatin1Char(';') ? mask.back() : QLatin1Char(' ');
}

} // namespace

AccessibleLineEdit::AccessibleLineEdit(QLineEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
    addControllingSignal(QStringLiteral("textChanged(QString)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

void AccessibleLineEdit::install()
{
    static const bool installed = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(installed);
}

QLineEdit *AccessibleLineEdit::lineEdit() const
{
    return static_cast<QLineEdit *>(widget());
}

QString AccessibleLineEdit::shownText() const
{
    const QLineEdit *edit = lineEdit();
    if (edit->echoMode() != QLineEdit::Normal)
        return QString();
    if (edit->inputMask().isEmpty())
        return edit->text();
    QString shown = edit->displayText();
    shown.replace(maskBlank(edit), QLatin1Char(' '));
    return shown;
}

QString AccessibleLineEdit::editedText() const
{
    const QLineEdit *edit = lineEdit();
    return edit->inputMask().isEmpty() ? edit->text() : edit->displayText();
}

int AccessibleLineEdit::resolved(int offset) const
{
    return offset == -2 ? lineEdit()->cursorPosition() : offset;
}

QString AccessibleLineEdit::text(QAccessible::Text t) const
{
    const QLineEdit *edit = lineEdit();
    const QString value = edit->text();
    // The value: the text, or as many stars for a password box that shows them; the description:
    // the placeholder when nothing else describes the box.
    if (t == QAccessible::Value && !value.isEmpty() && edit->echoMode() != QLineEdit::NoEcho)
        return edit->echoMode() == QLineEdit::Normal ? value : QString(value.size(), QLatin1Char('*'));
    const QString own = QAccessibleWidget::text(t);
    return own.isEmpty() && t == QAccessible::Description ? edit->placeholderText() : own;
}

void AccessibleLineEdit::setText(QAccessible::Text t, const QString &text)
{
    if (t == QAccessible::Value) {
        // Only a text the box's validator takes whole.
        QString candidate = text;
        int at = 0;
        const QValidator *validator = lineEdit()->validator();
        if (!validator || validator->validate(candidate, at) == QValidator::Acceptable)
            lineEdit()->setText(candidate);
        return;
    }
    QAccessibleWidget::setText(t, text);
}

QAccessible::State AccessibleLineEdit::state() const
{
    const QLineEdit *edit = lineEdit();
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.selectableText = true;
    s.readOnly = s.readOnly || edit->isReadOnly();
    s.passwordEdit = edit->echoMode() != QLineEdit::Normal;
    return s;
}

void *AccessibleLineEdit::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

void AccessibleLineEdit::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

QString AccessibleLineEdit::attributes(int offset, int *startOffset, int *endOffset) const
{
    if (!TextBoundary::attributeRun(shownText(), resolved(offset), startOffset, endOffset))
        return QString();
    const QLineEdit *edit = lineEdit();
    return TextBoundary::attributes(edit->font(), edit->palette().color(QPalette::Text),
                                    edit->palette().color(QPalette::Base));
}

int AccessibleLineEdit::cursorPosition() const
{
    return lineEdit()->cursorPosition();
}

QRect AccessibleLineEdit::characterRect(int offset) const
{
    const QString shown = shownText();
    if (offset < 0 || offset >= shown.size())
        return QRect();
    QLineEdit *edit = lineEdit();
    // Each character placed from where the box draws its cursor (which has the text's scroll and
    // alignment in it), by the distance between the two in a layout of the text in the box's font.
    const QRectF cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    QTextLayout layout(shown, edit->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal left = cursor.center().x() + line.cursorToX(offset) - line.cursorToX(edit->cursorPosition());
    const qreal width = line.cursorToX(offset + 1) - line.cursorToX(offset);
    QRect r(qRound(left), qRound(cursor.top()), qMax(1, qRound(qAbs(width))), qRound(cursor.height()));
    r.moveTo(edit->mapToGlobal(r.topLeft()));
    return r;
}

int AccessibleLineEdit::selectionCount() const
{
    return lineEdit()->hasSelectedText() ? 1 : 0;
}

int AccessibleLineEdit::offsetAtPoint(const QPoint &point) const
{
    return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void AccessibleLineEdit::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0)
        return;
    // -1 to -1 without a selection, as Qt's: the bridge then gives the cursor.
    *startOffset = lineEdit()->selectionStart();
    *endOffset = *startOffset + int(lineEdit()->selectedText().size());
}

QString AccessibleLineEdit::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return QString();
    return shownText().mid(startOffset, endOffset - startOffset);
}

QString AccessibleLineEdit::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int *startOffset, int *endOffset) const
{
    if (lineEdit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    return TextBoundary::textBefore(shownText(), resolved(offset), boundaryType, startOffset, endOffset);
}

QString AccessibleLineEdit::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    if (lineEdit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    return TextBoundary::textAfter(shownText(), resolved(offset), boundaryType, startOffset, endOffset);
}

QString AccessibleLineEdit::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int *startOffset, int *endOffset) const
{
    if (lineEdit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    return TextBoundary::textAt(shownText(), resolved(offset), boundaryType, startOffset, endOffset);
}

void AccessibleLineEdit::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        lineEdit()->deselect();
}

void AccessibleLineEdit::setCursorPosition(int position)
{
    lineEdit()->setCursorPosition(position);
}

void AccessibleLineEdit::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLineEdit::characterCount() const
{
    // A password box counts its characters, as Qt's does, but gives none of them.
    const QLineEdit *edit = lineEdit();
    return int(edit->echoMode() == QLineEdit::Normal ? shownText().size() : edit->text().size());
}

void AccessibleLineEdit::scrollToSubstring(int startIndex, int endIndex)
{
    lineEdit()->setCursorPosition(endIndex);
    lineEdit()->setCursorPosition(startIndex);
}

void AccessibleLineEdit::deleteText(int startOffset, int endOffset)
{
    lineEdit()->setText(editedText().remove(startOffset, endOffset - startOffset));
}

void AccessibleLineEdit::insertText(int offset, const QString &text)
{
    lineEdit()->setText(editedText().insert(offset, text));
}

void AccessibleLineEdit::replaceText(int startOffset, int endOffset, const QString &text)
{
    lineEdit()->setText(editedText().replace(startOffset, endOffset - startOffset, text));
}
