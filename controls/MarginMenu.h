// A popup menu with a painted strip down its left edge: a gradient from blue to black with the
// program's title running upwards in it.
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
