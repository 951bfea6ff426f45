// Where a screen reader's units of a text begin and end: characters, words, sentences, lines,
// paragraphs, the whole text; and the text's one attribute run. Qt 6.4's own finder
// (QAccessibleTextInterface::textAtOffset and its two siblings, which every Qt line edit uses)
// never returns when asked for the word at the end of a text that ends in a letter or a digit:
// these answer every offset at once, in one pass over the text.
#pragma once

#include <QAccessible>
#include <QString>

class QColor;
class QFont;

// A text is cut into units that follow one another with nothing between them, the AT-SPI way
// ("start" boundaries): a word runs from its first character to the first character of the next
// word, the spaces and stops after it included ("ab cd" is "ab " and "cd"), and so on for
// sentences and lines; text before the first word belongs to the first unit. Characters are
// Unicode grapheme clusters, words and sentences Unicode's (UAX #29, by QTextBoundaryFinder),
// lines and paragraphs end after a line break (a line separator ends a line only); a line that a
// label wraps is not told apart. Qt folds AT-SPI's word, sentence and line "end" boundaries into
// the same three types, so they are answered the same way.
//
// Offsets run from 0 to the text's length; -1 stands for the length (Qt's rule). Any other offset
// outside that range has no unit: "" from -1 to -1. At the end of the text the unit is the last
// one (the word at the end of "abc" is "abc", 0 to 3), except for a character and for the empty
// line after a final line break, which are "" at the length. Where there is no unit before or
// after, the answer is "" from the start of the unit at the offset to itself, or from the length
// to itself. An empty text has one empty unit, "" from 0 to 0.
class TextBoundary
{
public:
    // The unit of `type` that holds `offset`; its start and end in *startOffset and *endOffset.
    static QString textAt(const QString &text, int offset, QAccessible::TextBoundaryType type, int *startOffset,
                          int *endOffset);
    // The unit just before the one that holds `offset`: it ends at or before the offset.
    static QString textBefore(const QString &text, int offset, QAccessible::TextBoundaryType type, int *startOffset,
                              int *endOffset);
    // The unit just after the one that holds `offset`: it starts after the offset.
    static QString textAfter(const QString &text, int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset);

    // The run of text attributes that holds `offset`: a box's text has one look, so the run is the
    // whole text (0 to the length) for every offset from 0 to the length, -1 included, and 0 to 0
    // for an empty text. Qt's line edit answers (offset, offset), a run of nothing, and Orca then
    // reads the text only up to the last run's end, without its last character. False, and -1 to
    // -1, for an offset out of range.
    static bool attributeRun(const QString &text, int offset, int *startOffset, int *endOffset);
    // What that run looks like, as QAccessibleTextInterface::attributes gives it ("name:value;"
    // with IAccessible2's names, which Qt's AT-SPI bridge turns into AT-SPI's): the font's
    // family, size in points, weight when not normal, italics, and the text's and ground's
    // colours.
    static QString attributes(const QFont &font, const QColor &text, const QColor &ground);
};
