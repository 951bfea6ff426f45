/*
 * Paints a line of text by placing cached character images side by side. setText() stores the text
 * and asks for a repaint; paintEvent() gets each image from glyph(), which renders a character on
 * first use. The images have font and colour baked in, so changeEvent() empties the cache when
 * either changes.
 */
#include "controls/GlyphLabel.h"

#include "platform/AccessibleNames.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

GlyphLabel::GlyphLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    AccessibleNames::set(this, text);
}

void GlyphLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    AccessibleNames::set(this, text);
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
    // At least 1 × 1, because a painter cannot draw on an empty image.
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
    // Qt does not clear an opaque widget, so the ground is filled here first.
    p.fillRect(rect(), palette().color(QPalette::Window));
    // Left-aligned and centred vertically, as a plain label places its line.
    int x = 0;
    const int top = (height() - QFontMetrics(font()).height()) / 2;
    for (const QChar c : m_text) {
        const QImage &image = glyph(c);
        p.drawImage(x, top, image);
        x += image.width();
    }
}
