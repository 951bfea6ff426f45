// The digital face's LED readout: a caption drawn as seven-segment cells, lime on black, with the
// unlit segments glowing faintly as on a real display.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

// Takes no focus and leaves the mouse to its parent.
class LedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit LedLabel(QWidget *parent = nullptr);

    // Digits, ':' (two dots in a narrow cell), ' ' (nothing lit) and '-' (the middle segment);
    // any other character is a cell with nothing lit. Setting the caption already shown does
    // nothing; otherwise only the cells that look different are repainted. Screen readers read the
    // caption as the widget's name and as its text. Starts as "00:00".
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    // Where the caption's character at `index` is drawn, in the widget; empty past the caption.
    QRect cellRect(int index) const;

    QColor litColor() const { return m_litColor; }
    void setLitColor(const QColor &color);
    QColor unlitColor() const { return m_unlitColor; }
    void setUnlitColor(const QColor &color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Where each character's cell lies in the widget: left to right from the left margin,
    // vertically centred.
    std::vector<QRect> cellRects(const QString &caption) const;
    void setColor(QColor &member, const QColor &color);

    QString m_caption;
    QColor m_litColor{0, 255, 0};
    QColor m_unlitColor{0, 64, 0};
    QColor m_backgroundColor{0, 0, 0};
};
