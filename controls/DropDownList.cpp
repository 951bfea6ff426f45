// The drop-down list's accessible: the box, its entries, and the entry told as the focus.
#include "controls/DropDownList.h"

#include "controls/TextBoundary.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// An entry: a list item named by its text, selected when it is the chosen one.
class EntryAccessible : public QAccessibleInterface
{
public:
    EntryAccessible(QComboBox *box, int index)
        : m_box(box)
        , m_index(index)
    {
    }

    // An entry is known by its position, not by its content. If the box shrinks from 12 entries to
    // 5, the interface for index 7 turns invalid, and it is valid again once the box has 8 or
    // more.
    bool isValid() const override { return m_box && m_index < m_box->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_box ? m_box->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_box.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Read from the box at each call, so an entry whose text is replaced is named by the new
        // text without a new interface.
        return isValid() && t == QAccessible::Name ? m_box->itemText(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    // The entries share the box's own rectangle, in screen coordinates: in the closed box the
    // chosen entry is what is seen there.
    QRect rect() const override { return m_box ? QRect(m_box->mapToGlobal(QPoint(0, 0)), m_box->size()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // With index 2 chosen of 5, entry 2 is selected and, while the box is shown, visible; the
        // other four are reported invisible.
        const bool chosen = m_box->currentIndex() == m_index;
        s.selectable = true;
        s.selected = chosen;
        s.focusable = true;
        // Once the list is open, the focus is its view's to report, so the entry gives it up here,
        // as focusChild() and the constructor's handler do.
        s.focused = chosen && m_box->hasFocus() && !m_box->view()->isVisible();
        s.invisible = !chosen || !m_box->isVisible();
        s.disabled = !m_box->isEnabled();
        return s;
    }

private:
    QPointer<QComboBox> m_box;
    int m_index;
};

// The box: a combo box named by its accessible name, its value and text the chosen entry, which
// its press opens.
class DropDownListAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit DropDownListAccessible(DropDownList *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {
    }
    ~DropDownListAccessible() override
    {
        // The entries have no QObject of their own whose end would remove them from Qt's registry,
        // so they are deleted with the box's interface.
        for (const QAccessible::Id id : std::as_const(m_entries))
            QAccessible::deleteAccessibleInterface(id);
    }

    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        QString s = QAccessibleWidget::text(t);
        // A box without an accessible name is named by its chosen entry, so name and value are
        // then the same text.
        if (t == QAccessible::Name && s.isEmpty())
            s = box()->currentText();
        return s;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        // Derived from expanded, so that exactly one of the two is set.
        s.collapsed = !s.expanded;
        s.editable = false;
        return s;
    }

    int childCount() const override { return box()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        // This also covers a box with nothing chosen: focusChild() passes currentIndex()
        // unchecked, and -1 gives null here.
        if (index < 0 || index >= box()->count())
            return nullptr;
        const auto known = m_entries.constFind(index);
        // The same position gives the same interface and id for as long as this one lives, so a
        // screen reader can recognise an entry it met before.
        if (known != m_entries.cend())
            return QAccessible::accessibleInterface(*known);
        auto *entry = new EntryAccessible(box(), index);
        m_entries.insert(index, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Searches the entries already made and creates none: an interface that child() has not
        // handed out cannot be an entry of this box, and gives -1.
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override
    {
        return box()->hasFocus() && !box()->view()->isVisible() ? child(box()->currentIndex()) : nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &actionName) override
    {
        // Both actions open the list. A disabled box ignores them, since showPopup() called from
        // code is not stopped by the disabled state as a click is.
        if ((actionName == showMenuAction() || actionName == pressAction()) && box()->isEnabled())
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the text interface is a second base class, at another address
        // than the object's start. Other types, the action interface among them, are left to
        // QAccessibleWidget.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface: the chosen entry, which cannot be edited.
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // The text has no cursor to move, so it is reported as standing at the start, and
    // setCursorPosition() does nothing.
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        // The end offset is exclusive: with "March" chosen, 1 to 3 takes two characters and gives
        // "ar".
        return box()->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(box()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Its units and its one attribute run as every edit box's: Qt's own textAtOffset never returns
    // for the word at the end of "Декабрь".
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // The helper sets both offsets of the run; when it finds none for this offset, no
        // attributes are given.
        if (!TextBoundary::attributeRun(box()->currentText(), offset, startOffset, endOffset))
            return {};
        return TextBoundary::attributes(box()->font(), box()->palette().color(QPalette::Text),
                                        box()->palette().color(QPalette::Base));
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        // This and the two methods below work on the same string as text() and characterCount(),
        // so the offsets they give can be passed on to those.
        return TextBoundary::textAt(box()->currentText(), offset, type, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        return TextBoundary::textBefore(box()->currentText(), offset, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        return TextBoundary::textAfter(box()->currentText(), offset, type, startOffset, endOffset);
    }

private:
    // Position to registered id. Entries are not taken out when the box shrinks; they report
    // themselves invalid meanwhile and serve again if it grows. Mutable because child() is const
    // and fills it on demand.
    mutable QHash<int, QAccessible::Id> m_entries;
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // Qt offers the object's class names to the installed factories in turn; null leaves this one
    // to the others.
    if (className == QLatin1String(DropDownList::staticMetaObject.className()) && object->isWidgetType())
        return new DropDownListAccessible(static_cast<DropDownList *>(object));
    return nullptr;
}

} // namespace

DropDownList::DropDownList(QWidget *parent)
    : QComboBox(parent)
{
    // Installed once for the whole program, by the first box made, and before the query below,
    // which would otherwise be answered with Qt's own combo box interface.
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    // A combo box's accessible made while the combo box was built goes: the next one is this.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this);
    // Qt keeps one interface per object, so one made under the base class would stay for the box's
    // life. The cast spares an interface of the right kind, which the query itself may just have
    // made.
    if (made && !dynamic_cast<DropDownListAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    // The entry chosen in the closed box with the keyboard (arrows, Home, End, a letter, the
    // wheel) is told as the focus on it; an open list tells its own.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A choice set by the program while the focus is elsewhere stays silent, as does a cleared
        // one, whose index is -1 and names no entry.
        if (!QAccessible::isActive() || index < 0 || !hasFocus() || view()->isVisible())
            return;
        QAccessibleEvent focus(this, QAccessible::Focus);
        // Qt finds the entry by asking the box's interface for child(index), so the event carries
        // the id the reader may already know.
        focus.setChild(index);
        QAccessible::updateAccessibility(&focus);
    });
}
