// The flat push and latching buttons of the dialogs.
#include "controls/SpeedButton.h"

#include <QButtonGroup>

namespace {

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
    setAutoRaise(false);
    setFocusPolicy(Qt::NoFocus);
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
