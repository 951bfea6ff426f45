// A popup menu with a painted strip down its left edge: a gradient from blue to black with the
// program's title running upwards in it. Screen readers hear a switch among its items (a checkable
// item) as a tick box, ticked or not, and any other item as a menu item.
#pragma once

#include <QMenu>

class MarginMenu : public QMenu
{
    Q_OBJECT

public:
    static constexpr int MarginWidth = 20;

    MarginMenu(const QString &marginText, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_marginText;
};
