// A one-line label that draws its text from images of its characters made once, so that a text
// changing every second (the clock's seconds) costs no text layout and no geometry update. Screen
// readers read the text when they look (static text named by it, which gives it as a text too), but
// are not told of each change: a label that changes every second would have them busy every second.
#pragma once

#include <QHash>
#include <QImage>
#include <QWidget>

class GlyphLabel : public QWidget
{
    Q_OBJECT

public:
    explicit GlyphLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Repaints only when the text changes.
    void setText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The character in the label's font and text colour on a transparent ground.
    const QImage &glyph(QChar c);

    QString m_text;
    QHash<QChar, QImage> m_glyphs;
};
