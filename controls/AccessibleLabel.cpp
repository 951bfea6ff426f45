// The label's interface: Qt's QAccessibleDisplay (qtbase's simplewidgets.cpp) for what it says of
// a QLabel, and a read-only text interface over the label's text.
#include "controls/AccessibleLabel.h"

#include "controls/TextBoundary.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMovie>
#include <QPicture>
#include <QTextDocument>

namespace {

// Qt asks a factory with the object's own class name first, then with the name of each base class
// in turn. Matching "QLabel" alone therefore also catches derived classes that nothing has
// answered for under their own name.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QLabel") && object->isWidgetType())
        return new AccessibleLabel(static_cast<QWidget *>(object));
    // Null tells Qt to go on looking, with other factories and then the next base class.
    return nullptr;
}

// The text without the '&' that marks its shortcut, and "&&" as the '&' it shows.
QString withoutShortcut(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    bool marked = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A pair is tested before a single '&', so that "&&" never counts as the shortcut mark.
        // Only the first single '&' is dropped, and one at the very end of the text stays: "&Save
        // && E&xit" becomes "Save & E&xit".
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            if (text[i + 1] == QLatin1Char('&')) {
                plain += QLatin1Char('&');
                ++i;
                continue;
            }
            if (!marked) {
                marked = true;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

} // namespace

AccessibleLabel::AccessibleLabel(QWidget *label, QAccessible::Role role)
    : QAccessibleWidget(label, role)
{
}

void AccessibleLabel::install()
{
    // The initialiser of a local static runs once, so later calls install nothing more. The comma
    // expression is there because installFactory() returns no value.
    static const bool installed = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(installed);
}

QLabel *AccessibleLabel::label() const
{
    // Null for a widget that is not a QLabel, which the constructor accepts as well; callers must
    // test the result.
    return qobject_cast<QLabel *>(object());
}

bool AccessibleLabel::showsPicture() const
{
    const QLabel *l = label();
    return l && (l->movie() || !l->pixmap().isNull() || !l->picture().isNull());
}

QAccessible::Role AccessibleLabel::role() const
{
    // A label showing a picture is a graphic, one playing a film an animation.
    const QLabel *l = label();
    // Asked before showsPicture(), which is true for a film too and would make it a plain graphic.
    if (l && l->movie())
        return QAccessible::Animation;
    return showsPicture() ? QAccessible::Graphic : QAccessibleWidget::role();
}

QAccessible::State AccessibleLabel::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
}

QString AccessibleLabel::text(QAccessible::Text t) const
{
    // A QLabel is named by its accessible name, or else by what it shows.
    if (t == QAccessible::Name && label() && widget()->accessibleName().isEmpty()) {
        // The label() test above also prevents endless recursion: for a widget that is not a
        // QLabel, shownText() itself asks for text(QAccessible::Name), which must then go straight
        // to the base class.
        const QString shown = shownText();
        if (!shown.isEmpty())
            return shown;
    }
    return QAccessibleWidget::text(t);
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>> AccessibleLabel::relations(
    QAccessible::Relation match) const
{
    auto related = QAccessibleWidget::relations(match);
    // A label labels its buddy.
    const QLabel *l = label();
    // The buddy's interface is looked up only if the caller's mask includes this relation, and it
    // may still be null.
    QAccessibleInterface *buddy = (match & QAccessible::Labelled) && l && l->buddy()
                                      ? QAccessible::queryAccessibleInterface(l->buddy())
                                      : nullptr;
    if (buddy)
        related.append({buddy, QAccessible::Labelled});
    return related;
}

void *AccessibleLabel::interface_cast(QAccessible::InterfaceType t)
{
    // The caller turns the void pointer back into the interface type it asked for. With several
    // base classes these lie at different addresses, so the cast to the exact base is needed; a
    // plain `this` would point to the wrong one.
    if (t == QAccessible::TextInterface && !showsPicture())
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::ImageInterface && label())
        return static_cast<QAccessibleImageInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QString AccessibleLabel::imageDescription() const
{
    return widget()->toolTip();
}

QSize AccessibleLabel::imageSize() const
{
    const QLabel *l = label();
    // In layout units, not in the pixmap's pixels: 200 x 100 pixels at a device pixel ratio of 2
    // give 100 x 50.
    return l ? l->pixmap().deviceIndependentSize().toSize() : QSize();
}

QPoint AccessibleLabel::imagePosition() const
{
    const QLabel *l = label();
    if (!l || l->pixmap().isNull())
        return QPoint();
    return l->mapToGlobal(QPoint(0, 0));
}

QString AccessibleLabel::shownText() const
{
    const QLabel *l = label();
    if (!l)
        return text(QAccessible::Name);
    // The offsets taken and returned by the text methods count characters of this string, not of
    // the label's source text. Markup goes first, so that the '&' of an entity such as "&amp;" is
    // decoded before shortcuts are looked for.
    QString str = l->text();
    if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(str))) {
        QTextDocument doc;
        doc.setHtml(str);
        str = doc.toPlainText();
    }
    // Without a buddy a QLabel draws '&' as an ordinary character, so it must stay.
    if (l->buddy())
        str = withoutShortcut(str);
    return str;
}

QRect AccessibleLabel::characterBox(int offset) const
{
    const QString shown = shownText();
    // The offset just past the last character has no box either.
    if (offset < 0 || offset >= shown.size())
        return QRect();
    const QWidget *w = widget();
    const QLabel *l = label();
    const Qt::Alignment alignment = l ? l->alignment() : Qt::AlignLeft | Qt::AlignVCenter;
    const QRect area = l ? w->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin()) : w->rect();
    const QFontMetricsF metrics(w->font());
    const QStringList lines = shown.split(QLatin1Char('\n'));
    // Line spacing counts only between lines. With a height of 16, a spacing of 18 and three lines
    // the block is 16 + 2 * 18 = 52, and centred in an area 60 high it starts 4 below the top.
    const qreal block = metrics.height() + (lines.size() - 1) * metrics.lineSpacing();
    qreal top = area.top() + (area.height() - block) / 2;
    if (alignment & Qt::AlignTop)
        top = area.top();
    else if (alignment & Qt::AlignBottom)
        top = area.bottom() + 1 - block;
    // Offset in the whole text of the current line's first character.
    int first = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        // The line break belongs to the line it ends, hence `<=`. In "ab\ncd" offset 2 is column 2
        // of the first line, and offset 3 is column 0 of the second.
        if (offset <= first + line.size()) {
            const qreal width = metrics.horizontalAdvance(line);
            qreal left = area.left();
            if (alignment & Qt::AlignRight)
                left = area.right() + 1 - width;
            else if (alignment & Qt::AlignHCenter)
                left = area.left() + (area.width() - width) / 2;
            const int column = offset - first;
            // The preceding text is measured as one string, so kerning between its characters
            // counts.
            const qreal x = left + metrics.horizontalAdvance(line.left(column));
            const qreal advance = column < line.size() ? metrics.horizontalAdvance(line.mid(column, 1)) : 0;
            // A line break has no advance; the minimum width of 1 still gives it a box.
            return QRectF(x, top + i * metrics.lineSpacing(), qMax<qreal>(1, advance), metrics.height()).toRect();
        }
        first += int(line.size()) + 1;
    }
    return QRect();
}

void AccessibleLabel::addSelection(int startOffset, int endOffset)
{
    // Replaces a selection already there, since a QLabel holds only one.
    setSelection(0, startOffset, endOffset);
}

QString AccessibleLabel::attributes(int offset, int *startOffset, int *endOffset) const
{
    if (!TextBoundary::attributeRun(shownText(), offset, startOffset, endOffset))
        return QString();
    const QWidget *w = widget();
    return TextBoundary::attributes(w->font(), w->palette().color(w->foregroundRole()),
                                    w->palette().color(w->backgroundRole()));
}

int AccessibleLabel::cursorPosition() const
{
    return 0;
}

QRect AccessibleLabel::characterRect(int offset) const
{
    // A null box is passed on as null in position too; mapped, it would carry the widget's corner
    // on the screen.
    const QRect box = characterBox(offset);
    if (box.isNull())
        return QRect();
    return QRect(widget()->mapToGlobal(box.topLeft()), box.size());
}

int AccessibleLabel::selectionCount() const
{
    const QLabel *l = label();
    return l && l->hasSelectedText() ? 1 : 0;
}

int AccessibleLabel::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = widget()->mapFromGlobal(point);
    const int count = characterCount();
    // The first box containing the point wins; a point outside them all, such as beside a short
    // line, gives -1.
    for (int i = 0; i < count; ++i) {
        if (characterBox(i).contains(local))
            return i;
    }
    return -1;
}

void AccessibleLabel::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = -1; // none: the bridge then gives the cursor
    // The end is exclusive: four characters selected from 3 give 3 and 7.
    const QLabel *l = label();
    if (selectionIndex != 0 || !l || !l->hasSelectedText())
        return;
    *startOffset = l->selectionStart();
    *endOffset = *startOffset + int(l->selectedText().size());
}

QString AccessibleLabel::text(int startOffset, int endOffset) const
{
    // A reversed range must stop here: for 4 and 3 the length would be -1, which mid() takes as
    // "up to the end".
    if (startOffset > endOffset)
        return QString();
    return shownText().mid(startOffset, endOffset - startOffset);
}

QString AccessibleLabel::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                          int *endOffset) const
{
    // An offset of -2 is read as 0, the place cursorPosition() reports; other offsets go on
    // unchanged. The two methods below do the same.
    return TextBoundary::textBefore(shownText(), offset == -2 ? 0 : offset, boundaryType, startOffset, endOffset);
}

QString AccessibleLabel::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    return TextBoundary::textAfter(shownText(), offset == -2 ? 0 : offset, boundaryType, startOffset, endOffset);
}

QString AccessibleLabel::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                      int *endOffset) const
{
    return TextBoundary::textAt(shownText(), offset == -2 ? 0 : offset, boundaryType, startOffset, endOffset);
}

void AccessibleLabel::removeSelection(int selectionIndex)
{
    // A selection of length 0 clears the one there is.
    if (QLabel *l = label(); l && selectionIndex == 0 && l->hasSelectedText())
        l->setSelection(0, 0);
}

void AccessibleLabel::setCursorPosition(int)
{
}

void AccessibleLabel::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // Ignored unless the label lets its text be selected by mouse or keyboard. QLabel wants a
    // length, so 3 and 7 become start 3, length 4.
    QLabel *l = label();
    const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    if (l && selectionIndex == 0 && (l->textInteractionFlags() & selectable))
        l->setSelection(startOffset, endOffset - startOffset);
}

int AccessibleLabel::characterCount() const
{
    return int(shownText().size());
}

void AccessibleLabel::scrollToSubstring(int, int)
{
}
