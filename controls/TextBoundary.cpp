// The units of a text found in one pass, and each question answered from their starts.
#include "controls/TextBoundary.h"

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace {

// A text cut into units: unit k runs from starts[k] to starts[k + 1]; the first start is 0, the
// last the text's length. With emptyLast, one more unit, empty, lies at the length (the
// character at the end, the line after a final line break, the one unit of an empty text).
struct Units
{
    std::vector<int> starts;
    bool emptyLast = false;

    int count() const { return int(starts.size()) - 1; } // the units that are not empty
    int length() const { return starts.back(); }
    int first(int unit) const { return unit < count() ? starts[size_t(unit)] : length(); }
    int last(int unit) const { return unit < count() ? starts[size_t(unit) + 1] : length(); }

    // The unit holding offset (0 to the length).
    int holding(int offset) const
    {
        if (offset >= length())
            return emptyLast ? count() : count() - 1;
        return int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    }
};

// Where QTextBoundaryFinder puts its boundaries of `type` after 0, each once, in order; with
// `wordStarts` only those where a word begins. Each step goes forward or ends, and there are at
// most as many steps as characters.
std::vector<int> finderBoundaries(const QString &text, QTextBoundaryFinder::BoundaryType type, bool wordStarts)
{
    std::vector<int> found;
    QTextBoundaryFinder finder(type, text);
    qsizetype previous = 0;
    for (qsizetype step = 0; step <= text.size(); ++step) {
        const qsizetype at = finder.toNextBoundary();
        if (at <= previous || at > text.size())
            break;
        previous = at;
        if (!wordStarts || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            found.push_back(int(at));
    }
    return found;
}

bool endsLine(const QString &text, qsizetype i, bool paragraphsOnly)
{
    const QChar c = text[i];
    if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator)
        return true;
    if (c == QLatin1Char('\r'))
        return i + 1 == text.size() || text[i + 1] != QLatin1Char('\n'); // "\r\n" ends after the '\n'
    return c == QChar::LineSeparator && !paragraphsOnly;
}

Units unitsOf(const QString &text, QAccessible::TextBoundaryType type)
{
    Units units;
    const int length = int(text.size());
    units.starts.push_back(0);
    if (length == 0) {
        units.emptyLast = true;
        return units;
    }
    std::vector<int> inner; // starts after 0, possibly the length
    switch (type) {
    case QAccessible::CharBoundary:
        inner = finderBoundaries(text, QTextBoundaryFinder::Grapheme, false);
        units.emptyLast = true;
        break;
    case QAccessible::WordBoundary:
        inner = finderBoundaries(text, QTextBoundaryFinder::Word, true);
        break;
    case QAccessible::SentenceBoundary:
        inner = finderBoundaries(text, QTextBoundaryFinder::Sentence, false);
        break;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (endsLine(text, i, type == QAccessible::ParagraphBoundary))
                inner.push_back(int(i + 1));
        }
        units.emptyLast = !inner.empty() && inner.back() == length;
        break;
    case QAccessible::NoBoundary:
        break;
    }
    for (const int start : inner) {
        if (start > units.starts.back() && start < length)
            units.starts.push_back(start);
    }
    units.starts.push_back(length);
    return units;
}

// The offset as one from 0 to the length, or -1 when it is out of range.
int normalized(const QString &text, int offset)
{
    if (offset == -1)
        return int(text.size());
    return offset >= 0 && offset <= text.size() ? offset : -1;
}

QString range(const QString &text, int first, int last, int *startOffset, int *endOffset)
{
    *startOffset = first;
    *endOffset = last;
    return first >= 0 ? text.mid(first, last - first) : QString();
}

} // namespace

QString TextBoundary::textAt(const QString &text, int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset)
{
    offset = normalized(text, offset);
    if (offset < 0)
        return range(text, -1, -1, startOffset, endOffset);
    const Units units = unitsOf(text, type);
    const int unit = units.holding(offset);
    return range(text, units.first(unit), units.last(unit), startOffset, endOffset);
}

QString TextBoundary::textBefore(const QString &text, int offset, QAccessible::TextBoundaryType type,
                                 int *startOffset, int *endOffset)
{
    offset = normalized(text, offset);
    if (offset < 0)
        return range(text, -1, -1, startOffset, endOffset);
    const Units units = unitsOf(text, type);
    const int unit = units.holding(offset);
    if (unit == 0)
        return range(text, units.first(0), units.first(0), startOffset, endOffset);
    return range(text, units.first(unit - 1), units.last(unit - 1), startOffset, endOffset);
}

QString TextBoundary::textAfter(const QString &text, int offset, QAccessible::TextBoundaryType type,
                                int *startOffset, int *endOffset)
{
    offset = normalized(text, offset);
    if (offset < 0)
        return range(text, -1, -1, startOffset, endOffset);
    const Units units = unitsOf(text, type);
    const int unit = units.holding(offset);
    if (unit + 1 >= units.count())
        return range(text, units.length(), units.length(), startOffset, endOffset);
    return range(text, units.first(unit + 1), units.last(unit + 1), startOffset, endOffset);
}

bool TextBoundary::attributeRun(const QString &text, int offset, int *startOffset, int *endOffset)
{
    const bool valid = normalized(text, offset) >= 0;
    *startOffset = valid ? 0 : -1;
    *endOffset = valid ? int(text.size()) : -1;
    return valid;
}

QString TextBoundary::attributes(const QFont &font, const QColor &text, const QColor &ground)
{
    // Qt's bridge splits the list at ';' and each pair at ':', and reads a pair without a value
    // past its end: no value may be empty or hold either.
    // The face drawn, which may stand in for the one asked for.
    const QFontInfo drawn(font);
    QString family = drawn.family();
    family.remove(QLatin1Char(';')).remove(QLatin1Char(':'));
    const auto colour = [](const QColor &c) {
        return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
    };
    QString list;
    if (!family.trimmed().isEmpty())
        list += QStringLiteral("font-family:%1;").arg(family);
    const qreal points = drawn.pointSizeF();
    if (points > 0)
        list += QStringLiteral("font-size:%1pt;").arg(points, 0, 'g', 4);
    if (drawn.weight() != QFont::Normal)
        list += QStringLiteral("font-weight:%1;").arg(int(drawn.weight()));
    if (drawn.italic())
        list += QStringLiteral("font-style:italic;");
    list += QStringLiteral("color:%1;background-color:%2;").arg(colour(text), colour(ground));
    return list;
}
