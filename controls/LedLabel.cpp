// The digital face's LED readout: a caption drawn as seven-segment cells, lime on black, with the
// unlit segments glowing faintly as on a real display.
#include "controls/LedLabel.h"

#include "controls/AccessibleLabel.h"
#include "desktop/AccessibleNames.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// A digit cell, in pixels: segments 2 thick, the horizontal ones 9 long between the two columns
// of vertical ones, the vertical ones 7 long between the three rows of horizontal ones. That makes
// the cell 2 + 9 + 2 = 13 wide and 2 + 7 + 2 + 7 + 2 = 20 high. Segments touch only at their
// corners, which stay dark, so each one stands apart as on a real display.
constexpr int Thickness = 2;
constexpr int HorizontalLength = 9;
constexpr int VerticalLength = 7;
constexpr int DigitWidth = Thickness + HorizontalLength + Thickness;
constexpr int CellHeight = 3 * Thickness + 2 * VerticalLength;

// The colon's cell is just its dots' width: two 2 × 2 dots, one in the middle of each half of the
// cell height, placed symmetrically about the middle segment.
constexpr int ColonWidth = Thickness;
constexpr int UpperDotTop = Thickness + (VerticalLength - Thickness + 1) / 2;
constexpr int LowerDotTop = CellHeight - UpperDotTop - Thickness;

// Dark pixels before the first cell and between any two cells. "HH:MM" takes 2 + 4 × 13 + 2 + 4 × 4
// = 72 pixels.
constexpr int LeftMargin = 2;
constexpr int CellGap = 4;

// Segments a to g as bits: a top, b top right, c bottom right, d bottom, e bottom left, f top left,
// g middle.
enum Segment : unsigned { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };

// The segments' places in a digit cell, a to g.
constexpr std::array<QRect, 7> SegmentRects{
    QRect(Thickness, 0, HorizontalLength, Thickness),
    QRect(Thickness + HorizontalLength, Thickness, Thickness, VerticalLength),
    QRect(Thickness + HorizontalLength, 2 * Thickness + VerticalLength, Thickness, VerticalLength),
    QRect(Thickness, 2 * (Thickness + VerticalLength), HorizontalLength, Thickness),
    QRect(0, 2 * Thickness + VerticalLength, Thickness, VerticalLength),
    QRect(0, Thickness, Thickness, VerticalLength),
    QRect(Thickness, Thickness + VerticalLength, HorizontalLength, Thickness),
};

constexpr unsigned Colon = 1u << 7; // not a segment: the colon's cell

// What a character's cell shows: its lit segments, or Colon.
unsigned glyph(QChar c)
{
    static constexpr std::array<unsigned, 10> digits{
        A | B | C | D | E | F, B | C, A | B | D | E | G, A | B | C | D | G, B | C | F | G,
        A | C | D | F | G, A | C | D | E | F | G, A | B | C, A | B | C | D | E | F | G,
        A | B | C | D | F | G,
    };
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return digits[c.unicode() - '0'];
    if (c == QLatin1Char('-'))
        return G;
    if (c == QLatin1Char(':'))
        return Colon;
    return 0;
}

// Screen readers see static text whose name is the caption, and whose text is the caption with
// each character in its cell.
class LedLabelAccessible : public AccessibleLabel
{
public:
    explicit LedLabelAccessible(LedLabel *label) : AccessibleLabel(label, QAccessible::StaticText) {}

protected:
    QString shownText() const override { return led()->caption(); }
    QRect characterBox(int offset) const override { return led()->cellRect(offset); }

private:
    LedLabel *led() const { return static_cast<LedLabel *>(widget()); }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(LedLabel::staticMetaObject.className()) && object->isWidgetType())
        return new LedLabelAccessible(static_cast<LedLabel *>(object));
    return nullptr;
}

} // namespace

LedLabel::LedLabel(QWidget *parent) : QWidget(parent)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    // Every pixel is painted here, and the mouse is left to the parent: the widget's own handlers
    // ignore it, so presses reach the window, which drags itself and opens its menu.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
    setCaption(QStringLiteral("00:00"));
}

void LedLabel::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    // A cell is repainted where it was and where it is now, unless it stays in place looking the
    // same. A narrower or wider cell moves the ones after it, which are repainted then too.
    const std::vector<QRect> before = cellRects(m_caption);
    const std::vector<QRect> after = cellRects(caption);
    for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        const auto index = static_cast<qsizetype>(i);
        if (i < before.size() && i < after.size() && before[i] == after[i]
            && glyph(m_caption[index]) == glyph(caption[index]))
            continue;
        if (i < before.size())
            update(before[i]);
        if (i < after.size())
            update(after[i]);
    }
    m_caption = caption;
    AccessibleNames::set(this, caption);
}

void LedLabel::setLitColor(const QColor &color)
{
    setColor(m_litColor, color);
}

void LedLabel::setUnlitColor(const QColor &color)
{
    setColor(m_unlitColor, color);
}

void LedLabel::setBackgroundColor(const QColor &color)
{
    setColor(m_backgroundColor, color);
}

void LedLabel::setColor(QColor &member, const QColor &color)
{
    if (member == color)
        return;
    member = color;
    update();
}

QSize LedLabel::sizeHint() const
{
    return {101, 32};
}

QRect LedLabel::cellRect(int index) const
{
    const std::vector<QRect> cells = cellRects(m_caption);
    return index >= 0 && size_t(index) < cells.size() ? cells[size_t(index)] : QRect();
}

std::vector<QRect> LedLabel::cellRects(const QString &caption) const
{
    std::vector<QRect> cells;
    cells.reserve(static_cast<size_t>(caption.size()));
    const int top = (height() - CellHeight) / 2;
    int left = LeftMargin;
    for (const QChar c : caption) {
        const int width = glyph(c) == Colon ? ColonWidth : DigitWidth;
        cells.emplace_back(left, top, width, CellHeight);
        left += width + CellGap;
    }
    return cells;
}

void LedLabel::paintEvent(QPaintEvent *event)
{
    // Whole-pixel rectangles without antialiasing: every edge is crisp.
    QPainter p(this);
    p.fillRect(event->rect(), m_backgroundColor);
    const std::vector<QRect> cells = cellRects(m_caption);
    for (size_t i = 0; i < cells.size(); ++i) {
        const QRect &cell = cells[i];
        if (!cell.intersects(event->rect()))
            continue;
        const unsigned shown = glyph(m_caption[static_cast<qsizetype>(i)]);
        if (shown == Colon) {
            p.fillRect(cell.left(), cell.top() + UpperDotTop, Thickness, Thickness, m_litColor);
            p.fillRect(cell.left(), cell.top() + LowerDotTop, Thickness, Thickness, m_litColor);
            continue;
        }
        for (size_t s = 0; s < SegmentRects.size(); ++s)
            p.fillRect(SegmentRects[s].translated(cell.topLeft()), shown & (1u << s) ? m_litColor : m_unlitColor);
    }
}
