// The flat push and latching buttons of the dialogs.
#include "controls/SpeedButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>

namespace {

// A latching button as screen readers see it: a radio button of its group, named by its hint,
// which the arrow keys move along (as Qt's buttons of one exclusive group do) and Space presses.
class LatchingAccessible : public QAccessibleWidget
{
public:
    explicit LatchingAccessible(SpeedButton *button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }

    SpeedButton *button() const { return static_cast<SpeedButton *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }

    // The hint names the button; told again as its description, Orca said it twice ("Цифровой вид
    // ... Цифровой вид").
    QString text(QAccessible::Text t) const override
    {
        const QString s = QAccessibleWidget::text(t);
        return t == QAccessible::Description && s == QAccessibleWidget::text(QAccessible::Name) ? QString() : s;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && button()->isEnabled())
            button()->click();
    }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String(SpeedButton::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    auto *button = static_cast<SpeedButton *>(object);
    // A push button is Qt's own.
    return button->isCheckable() ? new LatchingAccessible(button) : nullptr;
}

// The group of the parent's latching buttons with this index, made by the first of them.
QButtonGroup *groupOf(QWidget *parent, int index)
{
    const QString name = QStringLiteral("SpeedButtonGroup%1").arg(index);
    if (auto *g = parent->findChild<QButtonGroup *>(name, Qt::FindDirectChildrenOnly))
        return g;
    auto *g = new QButtonGroup(parent);
    g->setObjectName(name);
    g->setExclusive(true);
    return g;
}

} // namespace

SpeedButton::SpeedButton(QWidget *parent, int groupIndex)
    : QToolButton(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    setAutoRaise(false);
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (groupIndex != 0 && parent) {
        // An exclusive group keeps its checked button down against both a click and setChecked(false).
        setCheckable(true);
        groupOf(parent, groupIndex)->addButton(this);
    }
}

void SpeedButton::setPicture(const QImage &picture)
{
    setIcon(QIcon(QPixmap::fromImage(picture)));
    setIconSize(picture.size());
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void SpeedButton::setHint(const QString &hint)
{
    setToolTip(hint);
    setAccessibleName(hint);
}
