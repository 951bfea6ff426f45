#include "controls/MarginMenu.h"

#include "desktop/DesignFonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

namespace {

// An item of the menu as screen readers see it. A switch (a checkable item) is a tick box, ticked
// or not: Qt's own menu item tells its tick only when it is ticked (Qt 6.4's AT-SPI bridge drops
// the checkable state, and no role of Qt's becomes AT-SPI's check menu item), so that Orca said
// nothing of an unticked one. Any other item is a menu item, a separator a separator.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ItemAccessible(QMenu *menu, QAction *action)
        : m_menu(menu)
        , m_action(action)
    {
    }

    bool isValid() const override { return m_menu && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_menu.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        QString name = m_action->text();
        // Without its mnemonic's '&' ("&&" is one '&').
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (name.at(i) == u'&')
                name.remove(i, 1);
        }
        return name;
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_menu->actionGeometry(m_action);
        return QRect(m_menu->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::NoRole;
        if (m_action->isSeparator())
            return QAccessible::Separator;
        return m_action->isCheckable() ? QAccessible::CheckBox : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        s.disabled = m_action->isSeparator() || !m_action->isEnabled();
        s.focusable = !s.disabled;
        s.focused = m_menu->activeAction() == m_action;
        s.hotTracked = true;
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator())
            return {};
        return {m_action->isCheckable() ? toggleAction() : pressAction()};
    }
    // As a click on the item: the menu closes and the command runs (a switch is switched).
    void doAction(const QString &actionName) override
    {
        if (isValid() && m_action->isEnabled() && actionNames().contains(actionName))
            QMetaObject::invokeMethod(m_action, [action = m_action] {
                if (action)
                    action->trigger();
            }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// The menu: its items are its children, one interface each for as long as the item lives.
class MenuAccessible : public QAccessibleWidget
{
public:
    explicit MenuAccessible(MarginMenu *menu)
        : QAccessibleWidget(menu, QAccessible::PopupMenu)
    {
    }

    QMenu *menu() const { return static_cast<QMenu *>(widget()); }

    int childCount() const override { return int(menu()->actions().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QList<QAction *> actions = menu()->actions();
        if (index < 0 || index >= actions.size())
            return nullptr;
        QAction *action = actions.at(index);
        if (QAccessibleInterface *known = QAccessible::queryAccessibleInterface(action))
            return known;
        // Kept by Qt's cache, which deletes it with the action.
        QAccessibleInterface *item = new ItemAccessible(menu(), action);
        QAccessible::registerAccessibleInterface(item);
        return item;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction *>(child->object()))) : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAction *action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return action && !action->isSeparator() ? child(int(menu()->actions().indexOf(action))) : nullptr;
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(MarginMenu::staticMetaObject.className()) && object->isWidgetType())
        return new MenuAccessible(static_cast<MarginMenu *>(object));
    return nullptr;
}

} // namespace

MarginMenu::MarginMenu(const QString &marginText, QWidget *parent)
    : QMenu(parent)
    , m_marginText(marginText)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setContentsMargins(MarginWidth, 0, 0, 0);
    setCursor(Qt::PointingHandCursor);
}
void MarginMenu::paintEvent(QPaintEvent *event)
{
    QMenu::paintEvent(event);
    const QRect margin(0, 0, MarginWidth, height());
    QPainter p(this);
    QLinearGradient gradient(margin.topLeft(), margin.bottomLeft());
    gradient.setColorAt(0, Qt::blue);
    gradient.setColorAt(1, Qt::black);
    p.fillRect(margin, gradient);

    QFont font = DesignFonts::font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    font.setBold(true);
    font.setStyleHint(QFont::Monospace);
    p.setFont(font);
    p.setPen(Qt::white);
    p.setClipRect(margin);
    // Runs upwards from 5 pixels above the bottom, the tops of the letters towards the left edge.
    p.translate(margin.left(), margin.bottom() - 5);
    p.rotate(-90);
    p.drawText(QPoint(0, p.fontMetrics().ascent()), m_marginText);
}
