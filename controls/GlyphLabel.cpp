/*
 * Draws a line of text from one stored image per distinct character. setText swaps the string and
 * asks for a repaint; paintEvent then walks the string, and glyph() renders a character the first
 * time it meets it and returns the stored image after that. The images have the font and colour
 * drawn into them, so changeEvent must empty the store when either changes. The accessible
 * interface reads the same string.
 */
#include "controls/GlyphLabel.h"

#include "controls/AccessibleLabel.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

// Static text whose name and text are the label's text as it is when asked; its characters lie
// where a label's would, left and centred vertically.
class GlyphLabelAccessible : public AccessibleLabel
{
public:
    explicit GlyphLabelAccessible(GlyphLabel *label)
        : AccessibleLabel(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<GlyphLabel *>(widget())->text();
        return AccessibleLabel::text(t);
    }

protected:
    QString shownText() const override { return static_cast<GlyphLabel *>(widget())->text(); }
};

QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    // Exact class name only; for other objects null lets Qt go on to its other factories.
    if (className == QLatin1String(GlyphLabel::staticMetaObject.className()) && object->isWidgetType())
        return new GlyphLabelAccessible(static_cast<GlyphLabel *>(object));
    return nullptr;
}

} // namespace

GlyphLabel::GlyphLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleFactory), true);
    Q_UNUSED(accessibleInstalled);
    // Qt no longer clears the widget before painting, so paintEvent must fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GlyphLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void GlyphLabel::changeEvent(QEvent *event)
{
    // New font or colours: the characters are drawn afresh.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        m_glyphs.clear();
        update();
    }
    QWidget::changeEvent(event);
}

const QImage &GlyphLabel::glyph(QChar c)
{
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end())
        return *it;
    const QFontMetrics metrics(font());
    // A character without advance still gets one column, since a painter cannot open on an empty
    // image.
    QImage image(qMax(1, metrics.horizontalAdvance(c)), qMax(1, metrics.height()),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(0, metrics.ascent(), QString(c));
    p.end();
    return *m_glyphs.insert(c, image);
}

void GlyphLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // Left-aligned and centred vertically, as a plain label places its line.
    int x = 0;
    const int top = (height() - QFontMetrics(font()).height()) / 2;
    for (const QChar c : m_text) {
        const QImage &image = glyph(c);
        p.drawImage(x, top, image);
        // Images are as wide as their advances: widths 8, 8 and 4 put the characters at 0, 8 and
        // 16.
        x += image.width();
    }
}
