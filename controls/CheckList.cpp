/*
 * Presents a list widget's lines to screen readers as tick boxes. The factory gives the list a
 * CheckListAccessible, which makes a LineAccessible when a row is first asked for, registers it
 * with Qt and remembers its id under the list item. Line interfaces read text, tick and place from
 * the list at the time of the call. Their toggle action writes to the item, and the model's
 * dataChanged then brings the constructor's handler to announce the tick, so a toggle by mouse,
 * keyboard, program or screen reader is told by one path. Focus is announced from a queued call.
 */
#include "controls/CheckList.h"

#include "desktop/ReaderNotice.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

namespace {

// A line: a tick box, named by its text for screen readers, toggled by their action.
class LineAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    LineAccessible(QListWidget *list, const QModelIndex &index)
        : m_list(list)
        , m_index(index)
    {
    }

    // The validity test comes first because a dead persistent index would compare equal to an
    // invalid one passed in.
    bool isFor(const QModelIndex &index) const { return m_index.isValid() && m_index == index; }

    // A registered interface can outlive its line or the list: the pointer turns null with the
    // list, the index turns invalid when its row is removed.
    bool isValid() const override { return m_list && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            const QString spoken = m_index.data(Qt::AccessibleTextRole).toString();
            return spoken.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : spoken;
        }
        if (t == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_list->visualRect(m_index);
        // visualRect() counts from the viewport's corner, so the viewport maps it to the screen;
        // the list's own corner would be off by its frame.
        return QRect(m_list->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return QAccessible::CheckBox; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.checkable = true;
        // A partly ticked line counts as not ticked, in line with doAction(), which would tick it.
        s.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        s.selected = m_list->selectionModel()->isSelected(m_index);
        s.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
        s.disabled = !m_list->isEnabled();
        s.invisible = !m_list->isVisible();
        s.offscreen = !m_list->viewport()->rect().intersects(m_list->visualRect(m_index));
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &actionName) override
    {
        if (!isValid() || actionName != toggleAction() || !m_list->isEnabled())
            return;
        QListWidgetItem *line = m_list->item(m_index.row());
        // No event is sent from here: the change makes the model emit dataChanged, and the handler
        // in CheckList's constructor announces it.
        line->setCheckState(line->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QListWidget> m_list;
    // Follows its line as others come and go: after row 0 is deleted, the interface made for row 3
    // answers for row 2.
    QPersistentModelIndex m_index;
};

// The list: its lines are its children, each kept as one registered interface while it lives,
// so that a screen reader knows it again by its id.
class CheckListAccessible : public QAccessibleWidget
{
public:
    explicit CheckListAccessible(CheckList *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    ~CheckListAccessible() override
    {
        // A line has no QObject whose end would make Qt drop its interface, so the registered ones
        // are deleted here by id.
        for (const QAccessible::Id id : std::as_const(m_lines))
            QAccessible::deleteAccessibleInterface(id);
    }

    QListWidget *list() const { return static_cast<QListWidget *>(widget()); }

    int childCount() const override { return list()->count(); }

    QAccessibleInterface *child(int index) const override
    {
        QListWidget *l = list();
        QListWidgetItem *line = l->item(index);
        if (!line)
            return nullptr;
        const QModelIndex modelIndex = l->model()->index(index, 0);
        auto known = m_lines.constFind(line);
        if (known != m_lines.cend()) {
            auto *iface = static_cast<LineAccessible *>(QAccessible::accessibleInterface(*known));
            // The item's address alone is no proof: a new item may be allocated where a deleted
            // one was. The old interface's index is invalid by then, so isFor() refuses it.
            if (iface && iface->isFor(modelIndex))
                return iface;
        }
        // Lines deleted since (or whose place a new line took) are let go now.
        for (auto it = m_lines.begin(); it != m_lines.end();) {
            QAccessibleInterface *iface = QAccessible::accessibleInterface(*it);
            // The key of the line asked for is met here only when its stored interface failed the
            // test above. It has to go before the insert below, which would overwrite the id and
            // leave the old interface registered.
            if (!iface || !iface->isValid() || it.key() == line) {
                if (iface)
                    QAccessible::deleteAccessibleInterface(*it);
                it = m_lines.erase(it);
            } else {
                ++it;
            }
        }
        auto *iface = new LineAccessible(l, modelIndex);
        m_lines.insert(line, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            // Asking child() compares against the registered interfaces, and makes those of the
            // rows passed on the way if they do not exist yet.
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        QListWidget *l = list();
        const QModelIndex index = l->indexAt(l->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        QListWidget *l = list();
        return l->hasFocus() && l->currentRow() >= 0 ? child(l->currentRow()) : nullptr;
    }

private:
    mutable QHash<QListWidgetItem *, QAccessible::Id> m_lines;
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // CheckListBox declares no Q_OBJECT, so its objects report CheckList's class name and match
    // here too.
    if (className == QLatin1String(CheckList::staticMetaObject.className()) && object->isWidgetType())
        return new CheckListAccessible(static_cast<CheckList *>(object));
    return nullptr;
}

} // namespace

CheckList::CheckList(QWidget *parent)
    : QListWidget(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    // A changed tick is told as a tick box tells it.
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
                if (!roles.contains(Qt::CheckStateRole) || !QAccessible::isActive())
                    return;
                QAccessibleInterface *self = QAccessible::queryAccessibleInterface(this);
                // The bits of a state change event name what changed, not the new value: checked
                // is set for a cleared tick as well, and the value itself is read from the line's
                // state().
                QAccessible::State checked;
                checked.checked = true;
                for (int row = first.row(); self && row <= last.row(); ++row) {
                    if (QAccessibleInterface *line = self->child(row)) {
                        QAccessibleStateChangeEvent event(line, checked);
                        QAccessible::updateAccessibility(&event);
                    }
                }
            });
}

void CheckList::focusInEvent(QFocusEvent *event)
{
    QListWidget::focusInEvent(event);
    // After Qt has told of the list's own focus, which comes after this event.
    QMetaObject::invokeMethod(this, [this] {
        // The focus may have moved on before the queued call runs, so it is asked for again.
        if (!QAccessible::isActive() || !hasFocus())
            return;
        if (currentRow() >= 0) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(currentRow());
            QAccessible::updateAccessibility(&focus);
        } else if (count() == 0) {
            ReaderNotice::say(m_emptyText, this);
        }
    }, Qt::QueuedConnection);
}

void CheckList::setSpokenText(QListWidgetItem *line, const QString &spoken)
{
    // An invalid QVariant clears the role, and LineAccessible::text() then falls back to the
    // line's shown text.
    line->setData(Qt::AccessibleTextRole, spoken.isEmpty() ? QVariant() : QVariant(spoken));
}
