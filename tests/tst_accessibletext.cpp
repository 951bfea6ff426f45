// The texts screen readers read, offscreen: controls/TextBoundary's units and attribute runs from a
// table of cases, its invariants over many made-up texts (every answer at once), and the
// interfaces that give them, for QLineEdit, MaskEdit, QLabel, GlyphLabel, LedLabel and LinkLabel:
// the text as shown, the units of Qt's QAccessibleTextInterface calls (which in Qt 6.4 never
// return for the word at the end of "abc"), one attribute run, and editing, cursor and selection
// left as the box has them.
#include "alarms/U_settings.h"
#include "controls/AccessibleLabel.h"
#include "controls/AccessibleLineEdit.h"
#include "controls/GlyphLabel.h"
#include "controls/LedLabel.h"
#include "controls/LinkLabel.h"
#include "controls/MaskEdit.h"
#include "controls/TextBoundary.h"
#include "dialogs/U_Nastr.h"
#include "settings/ClockSettings.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

namespace {

using Boundary = QAccessible::TextBoundaryType;

// One reply, held as the text and both offsets together. Comparing all three at once means a
// failure prints the whole answer rather than the first part that differs.
struct Answer
{
    QString text;
    int start;
    int end;
    bool operator==(const Answer &o) const { return text == o.text && start == o.start && end == o.end; }
};

// QCOMPARE finds this overload through the type's namespace and prints with it, for example "abc"
// 0..3. The string comes from QTest::toString on the heap and QCOMPARE frees it, so a pointer to a
// local buffer or a literal must not be returned here.
char *toString(const Answer &a)
{
    return QTest::toString(QStringLiteral("\"%1\" %2..%3").arg(a.text).arg(a.start).arg(a.end));
}

enum Question { At, Before, After };

// Both offsets start at -7, a value no expected answer holds. A call that forgets to write one
// then shows up as -7, while -1 stays free for its real meaning, an offset outside the text.
Answer ask(const QString &text, Question q, Boundary type, int offset)
{
    Answer a{QString(), -7, -7};
    switch (q) {
    case At:
        a.text = TextBoundary::textAt(text, offset, type, &a.start, &a.end);
        break;
    case Before:
        a.text = TextBoundary::textBefore(text, offset, type, &a.start, &a.end);
        break;
    case After:
        a.text = TextBoundary::textAfter(text, offset, type, &a.start, &a.end);
        break;
    }
    return a;
}

// The same question put through a widget's interface, in the same shape, so table cases and widget
// checks can be compared with the same Answer values. The pointer is used without a check, so the
// caller must know that the widget has a text.
Answer ask(QAccessibleTextInterface *text, Question q, Boundary type, int offset)
{
    Answer a{QString(), -7, -7};
    switch (q) {
    case At:
        a.text = text->textAtOffset(offset, type, &a.start, &a.end);
        break;
    case Before:
        a.text = text->textBeforeOffset(offset, type, &a.start, &a.end);
        break;
    case After:
        a.text = text->textAfterOffset(offset, type, &a.start, &a.end);
        break;
    }
    return a;
}

const Boundary AllTypes[] = {QAccessible::CharBoundary,     QAccessible::WordBoundary,
                             QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                             QAccessible::ParagraphBoundary, QAccessible::NoBoundary};

// Gives null both for an object without an interface and for one whose interface has no text,
// which is what the picture label's check relies on. Qt keeps the interface in its own cache for
// as long as the object lives, so callers must not delete it.
QAccessibleTextInterface *textOf(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->textInterface() : nullptr;
}

} // namespace

// The two enums travel as data columns, stored as variants by units_data and taken out again by
// QFETCH. The macro specialises a Qt template, so it stands at global scope, after the unnamed
// namespace has closed.
Q_DECLARE_METATYPE(Question)
Q_DECLARE_METATYPE(Boundary)

class TestAccessibleText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the other slots. The installs have to come before the first
    // query of a widget, because Qt caches the interface it made for an object and would go on
    // handing out that one.
    void initTestCase()
    {
        AccessibleLineEdit::install();
        AccessibleLabel::install();
    }

    // The table fixes these rules: -1 means the end of the text; an offset below -1 or past the
    // length gives an empty text with -1 and -1; a neighbour that does not exist gives an empty
    // text at the edge, 0 and 0 before the first unit, the length twice after the last.
    void units_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Question>("question");
        QTest::addColumn<Boundary>("type");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // Streams the values in the order the columns were added above. QTest checks each value's
        // type against its column, so a new column needs its place in both lists and in every row.
        const auto row = [](const char *name, const QString &text, Question q, Boundary type, int offset,
                            const QString &unit, int start, int end) {
            QTest::newRow(name) << text << q << type << offset << unit << start << end;
        };
        const QString abc = QStringLiteral("abc");
        const QString none;
        // The word at the end of a text ending in a letter: the whole last word (Qt 6.4 never returns).
        row("abc word at end", abc, At, QAccessible::WordBoundary, 3, abc, 0, 3);
        row("abc word at -1 (the end)", abc, At, QAccessible::WordBoundary, -1, abc, 0, 3);
        row("abc word at 0", abc, At, QAccessible::WordBoundary, 0, abc, 0, 3);
        row("abc word at 1", abc, At, QAccessible::WordBoundary, 1, abc, 0, 3);
        row("abc word past the end", abc, At, QAccessible::WordBoundary, 4, none, -1, -1);
        row("abc word at -3", abc, At, QAccessible::WordBoundary, -3, none, -1, -1);
        // Before and After count from the unit At would give, not from the offset itself. At
        // offset 3 that unit is the whole "abc", 0..3, so nothing lies before it and the answer is
        // empty at 0, not "abc".
        row("abc word before the end", abc, Before, QAccessible::WordBoundary, 3, none, 0, 0);
        row("abc word after 0", abc, After, QAccessible::WordBoundary, 0, none, 3, 3);
        row("abc word after the end", abc, After, QAccessible::WordBoundary, 3, none, 3, 3);
        row("abc char at 0", abc, At, QAccessible::CharBoundary, 0, QStringLiteral("a"), 0, 1);
        // Characters treat the end differently from words: no character stands at offset 3, so At
        // is empty at 3..3 and the one before it is "c", 2..3. With words the end still belongs to
        // the last word.
        row("abc char at end", abc, At, QAccessible::CharBoundary, 3, none, 3, 3);
        row("abc char before end", abc, Before, QAccessible::CharBoundary, 3, QStringLiteral("c"), 2, 3);
        row("abc char before 0", abc, Before, QAccessible::CharBoundary, 0, none, 0, 0);
        row("abc char after 1", abc, After, QAccessible::CharBoundary, 1, QStringLiteral("c"), 2, 3);
        row("abc char after 2", abc, After, QAccessible::CharBoundary, 2, none, 3, 3);
        row("abc char past the end", abc, Before, QAccessible::CharBoundary, 4, none, -1, -1);
        row("abc sentence at end", abc, At, QAccessible::SentenceBoundary, 3, abc, 0, 3);
        row("abc line at end", abc, At, QAccessible::LineBoundary, 3, abc, 0, 3);
        row("abc line before end", abc, Before, QAccessible::LineBoundary, 3, none, 0, 0);
        row("abc paragraph at 1", abc, At, QAccessible::ParagraphBoundary, 1, abc, 0, 3);
        row("abc whole at 2", abc, At, QAccessible::NoBoundary, 2, abc, 0, 3);
        row("abc whole at end", abc, At, QAccessible::NoBoundary, 3, abc, 0, 3);
        row("abc whole before", abc, Before, QAccessible::NoBoundary, 1, none, 0, 0);
        row("abc whole after", abc, After, QAccessible::NoBoundary, 1, none, 3, 3);
        const QString message = QStringLiteral("Сообщение");
        row("Сообщение word at end", message, At, QAccessible::WordBoundary, 9, message, 0, 9);
        row("Сообщение char before end", message, Before, QAccessible::CharBoundary, 9, QStringLiteral("е"), 8, 9);
        // A time: the hour's word takes the colon, the minutes are a word of their own.
        const QString time = QStringLiteral("22:30");
        row("22:30 word at end", time, At, QAccessible::WordBoundary, 5, QStringLiteral("30"), 3, 5);
        row("22:30 word at 3", time, At, QAccessible::WordBoundary, 3, QStringLiteral("30"), 3, 5);
        row("22:30 word at 2", time, At, QAccessible::WordBoundary, 2, QStringLiteral("22:"), 0, 3);
        // The end belongs to "30", 3..5, so the word before it is "22:", 0..3. Counting back from
        // the offset alone would give "30" again.
        row("22:30 word before end", time, Before, QAccessible::WordBoundary, 5, QStringLiteral("22:"), 0, 3);
        row("22:30 word after 1", time, After, QAccessible::WordBoundary, 1, QStringLiteral("30"), 3, 5);
        row("22:30 sentence at 4", time, At, QAccessible::SentenceBoundary, 4, time, 0, 5);
        const QString masked = QStringLiteral(" 7:05");
        // The blank has no word in front of it to join, so it is a unit of its own, 0..1. The
        // words then go on as "7:", 1..3, and "05", 3..5.
        row("' 7:05' word at 0", masked, At, QAccessible::WordBoundary, 0, QStringLiteral(" "), 0, 1);
        row("' 7:05' word at 1", masked, At, QAccessible::WordBoundary, 1, QStringLiteral("7:"), 1, 3);
        row("' 7:05' word at end", masked, At, QAccessible::WordBoundary, 5, QStringLiteral("05"), 3, 5);
        // Ending in a stop, and in a space: the unit runs to the next one's start.
        const QString stop = QStringLiteral("Чай. Кофе.");
        row("stop word at end", stop, At, QAccessible::WordBoundary, 10, QStringLiteral("Кофе."), 5, 10);
        // Offset 3 is the stop itself. It belongs to the word in front of it together with the
        // space that follows, so the unit is 0..5 and the next word starts at 5.
        row("stop word at 3", stop, At, QAccessible::WordBoundary, 3, QStringLiteral("Чай. "), 0, 5);
        row("stop sentence at 0", stop, At, QAccessible::SentenceBoundary, 0, QStringLiteral("Чай. "), 0, 5);
        row("stop sentence at end", stop, At, QAccessible::SentenceBoundary, 10, QStringLiteral("Кофе."), 5, 10);
        row("stop sentence before end", stop, Before, QAccessible::SentenceBoundary, 10, QStringLiteral("Чай. "), 0, 5);
        row("stop sentence after 2", stop, After, QAccessible::SentenceBoundary, 2, QStringLiteral("Кофе."), 5, 10);
        row("stop char before end", stop, Before, QAccessible::CharBoundary, 10, QStringLiteral("."), 9, 10);
        const QString space = QStringLiteral("ab cd ");
        row("space word at end", space, At, QAccessible::WordBoundary, 6, QStringLiteral("cd "), 3, 6);
        row("space word at 2", space, At, QAccessible::WordBoundary, 2, QStringLiteral("ab "), 0, 3);
        row("space word at 3", space, At, QAccessible::WordBoundary, 3, QStringLiteral("cd "), 3, 6);
        row("space word before 3", space, Before, QAccessible::WordBoundary, 3, QStringLiteral("ab "), 0, 3);
        // Offset 6 still belongs to "cd ", 3..6, because the trailing space is part of that word.
        // The word before is therefore "ab ", not "cd ".
        row("space word before end", space, Before, QAccessible::WordBoundary, 6, QStringLiteral("ab "), 0, 3);
        row("space word after 0", space, After, QAccessible::WordBoundary, 0, QStringLiteral("cd "), 3, 6);
        row("space word after 3", space, After, QAccessible::WordBoundary, 3, none, 6, 6);
        row("space char at 5", space, At, QAccessible::CharBoundary, 5, QStringLiteral(" "), 5, 6);
        row("leading space word at 0", QStringLiteral(" abc"), At, QAccessible::WordBoundary, 0, QStringLiteral(" "), 0, 1);
        row("leading space word at end", QStringLiteral(" abc"), At, QAccessible::WordBoundary, 4, abc, 1, 4);
        row("only stops word at end", QStringLiteral("..."), At, QAccessible::WordBoundary, 3, QStringLiteral("..."), 0, 3);
        // Empty: one empty unit at 0.
        for (const Boundary type : AllTypes) {
            // The type's number goes into each row's name, so the six rounds of this loop give
            // rows that can be told apart in a report and run singly.
            const QByteArray name = "empty, type " + QByteArray::number(int(type));
            row((name + " at 0").constData(), none, At, type, 0, none, 0, 0);
            row((name + " at -1").constData(), none, At, type, -1, none, 0, 0);
            row((name + " before 0").constData(), none, Before, type, 0, none, 0, 0);
            row((name + " after 0").constData(), none, After, type, 0, none, 0, 0);
            // In an empty text offset 0 is both the start and the end, and -1 means that same
            // place. So 1 is already past the end and -2 is below the range, and both give -1 and
            // -1 for every type.
            row((name + " at 1").constData(), none, At, type, 1, none, -1, -1);
            row((name + " at -2").constData(), none, After, type, -2, none, -1, -1);
        }
        // Lines end after their line break; after a final one comes an empty line.
        const QString lines = QStringLiteral("ab\ncd\n");
        row("lines at 0", lines, At, QAccessible::LineBoundary, 0, QStringLiteral("ab\n"), 0, 3);
        row("lines at 2", lines, At, QAccessible::LineBoundary, 2, QStringLiteral("ab\n"), 0, 3);
        row("lines at 3", lines, At, QAccessible::LineBoundary, 3, QStringLiteral("cd\n"), 3, 6);
        row("lines at end", lines, At, QAccessible::LineBoundary, 6, none, 6, 6);
        // The empty line at 6..6 is a unit in its own right, so the line before the end is "cd\n",
        // 3..6. In "ab cd " the end has no unit of its own, and the word before it lies one
        // further back.
        row("lines before end", lines, Before, QAccessible::LineBoundary, 6, QStringLiteral("cd\n"), 3, 6);
        row("lines after 1", lines, After, QAccessible::LineBoundary, 1, QStringLiteral("cd\n"), 3, 6);
        row("lines after 4", lines, After, QAccessible::LineBoundary, 4, none, 6, 6);
        row("lines paragraph at 4", lines, At, QAccessible::ParagraphBoundary, 4, QStringLiteral("cd\n"), 3, 6);
        // A carriage return with its line feed is one break. The first line takes both characters
        // and ends at 3, with no empty line between them.
        row("crlf at 0", QStringLiteral("a\r\nb"), At, QAccessible::LineBoundary, 0, QStringLiteral("a\r\n"), 0, 3);
        row("crlf at end", QStringLiteral("a\r\nb"), At, QAccessible::LineBoundary, 4, QStringLiteral("b"), 3, 4);
        const QString separated = QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b");
        // The line separator ends a line, so the first line is "a" with the separator, 0..2. It
        // does not end a paragraph, and the next row expects one paragraph over the whole text,
        // 0..3.
        row("line separator: a line", separated, At, QAccessible::LineBoundary, 0, separated.left(2), 0, 2);
        row("line separator: no paragraph", separated, At, QAccessible::ParagraphBoundary, 0, separated, 0, 3);
        // A character is a grapheme: a letter with its accent, a surrogate pair.
        const QString accent = QStringLiteral("a\u0301b");
        // Offset 1 falls between the letter and its accent. The answer goes back to the start of
        // the grapheme and gives both, 0..2, so a reader never gets a bare accent.
        row("accent char at 1", accent, At, QAccessible::CharBoundary, 1, accent.left(2), 0, 2);
        row("accent char after 0", accent, After, QAccessible::CharBoundary, 0, QStringLiteral("b"), 2, 3);
        row("accent char before end", accent, Before, QAccessible::CharBoundary, 3, QStringLiteral("b"), 2, 3);
        const QString pair = QString::fromUcs4(U"x\U0001F600");
        // The pair takes places 1 and 2, after the "x". Offset 2 is its second half, and the
        // answer is still the whole pair, 1..3; half a pair would not be valid text.
        row("surrogate char at 2", pair, At, QAccessible::CharBoundary, 2, pair.mid(1), 1, 3);
        row("surrogate char before end", pair, Before, QAccessible::CharBoundary, 3, pair.mid(1), 1, 3);
    }

    void units()
    {
        QFETCH(QString, text);
        QFETCH(Question, question);
        QFETCH(Boundary, type);
        QFETCH(int, offset);
        QFETCH(QString, unit);
        QFETCH(int, start);
        QFETCH(int, end);
        // The inner parentheses keep the preprocessor from splitting the braced value at its
        // commas into further macro arguments.
        QCOMPARE(ask(text, question, type, offset), (Answer{unit, start, end}));
    }

    // A text is a single run, so each valid offset gives 0 to the length, the end and -1 included.
    // An empty text still has a valid run, 0..0, at offset 0.
    void attributeRun_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        for (const int offset : {0, 1, 4, 5, -1})
            QTest::addRow("17:53 at %d", offset) << QStringLiteral("17:53") << offset << true << 0 << 5;
        QTest::newRow("17:53 past the end") << QStringLiteral("17:53") << 6 << false << -1 << -1;
        QTest::newRow("17:53 at -2") << QStringLiteral("17:53") << -2 << false << -1 << -1;
        QTest::newRow("empty at 0") << QString() << 0 << true << 0 << 0;
        QTest::newRow("empty at 1") << QString() << 1 << false << -1 << -1;
    }

    void attributeRun()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(bool, valid);
        QFETCH(int, start);
        QFETCH(int, end);
        int s = -7, e = -7;
        // On failure the function must still write both offsets, as -1. They start at -7 here, so
        // a plain return of false without writing them fails the two checks below.
        QCOMPARE(TextBoundary::attributeRun(text, offset, &s, &e), valid);
        QCOMPARE(s, start);
        QCOMPARE(e, end);
    }

    // Over made-up texts of letters, digits, stops, colons, blanks, line breaks and accents, every
    // type at every offset from -3 to past the end: each answer is the text between its offsets;
    // the units at the offsets from 0 to the end follow one another without a gap and hold their
    // offset; the one before ends at or before it and the one after starts after it. All at once.
    void invariants()
    {
        // The seed is fixed, so each run makes the same texts and a failure can be repeated.
        // Another seed, or one more draw from the generator, changes all the texts that follow.
        QRandomGenerator random(20261214);
        const QString alphabet = QStringLiteral("ab Яё19.:,!?\n\u0301-");
        QElapsedTimer timer;
        timer.start();
        for (int round = 0; round < 400; ++round) {
            QString text;
            // The upper bound is left out, so lengths run from 0 to 11 and empty texts take part
            // too.
            const int length = int(random.bounded(12));
            for (int i = 0; i < length; ++i)
                text += alphabet[random.bounded(int(alphabet.size()))];
            for (const Boundary type : AllTypes) {
                // How far the units seen so far reach. It starts again at 0 for each type, since
                // each type cuts the same text in its own way.
                int covered = 0;
                for (int offset = -3; offset <= length + 2; ++offset) {
                    // Made before the checks, so that a failure names the text, the offset and the
                    // type that caused it; the loops give QTest no row names to report.
                    const QByteArray where = QStringLiteral("%1 at %2, type %3").arg(text.toHtmlEscaped()).arg(offset)
                                                 .arg(int(type)).toUtf8();
                    const Answer at = ask(text, At, type, offset), before = ask(text, Before, type, offset),
                                 after = ask(text, After, type, offset);
                    if (offset < -1 || offset > length) {
                        for (const Answer &a : {at, before, after})
                            QVERIFY2(a == (Answer{QString(), -1, -1}), where);
                        continue;
                    }
                    // The place the offset stands for, with -1 turned into the end. The checks
                    // below compare positions, so they use this and not the raw offset.
                    const int o = offset == -1 ? length : offset;
                    for (const Answer &a : {at, before, after}) {
                        QVERIFY2(0 <= a.start && a.start <= a.end && a.end <= length, where);
                        QVERIFY2(a.text == text.mid(a.start, a.end - a.start), where);
                    }
                    // A unit holds its offset when it starts at or before it and ends behind it.
                    // At the end the second half cannot hold, as for "abc" at 3 with the word
                    // 0..3, so the end is let off.
                    QVERIFY2(at.start <= o && (o < at.end || o == length), where);
                    // A unit that is really there must touch the one asked about. An empty answer
                    // sits at the text's edge and may lie further off, as 0..0 does before a last
                    // word at 3..6, so only its order is checked.
                    QVERIFY2(before.end <= at.start && (before.text.isEmpty() || before.end == at.start), where);
                    QVERIFY2(after.start >= at.end && (after.text.isEmpty() || after.start == at.end), where);
                    QVERIFY2(after.text.isEmpty() || after.start > o, where);
                    // Only offsets with a character behind them count for the covering. The end
                    // may rightly give an empty unit, and -1 comes before 0 in the loop and would
                    // upset the order.
                    if (offset >= 0 && offset < length) {
                        QVERIFY2(at.end > at.start, where);
                        // A new unit must start exactly where the last one stopped; a smaller
                        // start is the same unit met again. For words in "ab cd", offsets 0 to 2
                        // give 0..3 and offset 3 starts at 3; a start at 4 would be a gap and
                        // fail.
                        if (at.start != covered)
                            QVERIFY2(at.start < covered, where); // the same unit again
                        covered = qMax(covered, at.end);
                    }
                }
                if (length > 0)
                    QCOMPARE(covered, length);
            }
        }
        // One limit for all rounds together, which catches answers that have become slow. A call
        // that never returns does not get as far as this line.
        QVERIFY2(timer.elapsed() < 5000, QByteArray::number(timer.elapsed()) + " ms");
    }

    // A plain box: its text, its units at the end, one attribute run, -2 as the cursor.
    void lineEdit()
    {
        QLineEdit edit(QStringLiteral("Сообщение"));
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&edit);
        QVERIFY(dynamic_cast<AccessibleLineEdit *>(face));
        QCOMPARE(face->role(), QAccessible::EditableText);
        QVERIFY(face->state().editable);
        QAccessibleTextInterface *text = face->textInterface();
        QVERIFY(text);
        QVERIFY(face->editableTextInterface());
        QCOMPARE(text->characterCount(), 9);
        QCOMPARE(ask(text, At, QAccessible::WordBoundary, 9), (Answer{QStringLiteral("Сообщение"), 0, 9}));
        QCOMPARE(ask(text, At, QAccessible::WordBoundary, -1), (Answer{QStringLiteral("Сообщение"), 0, 9}));
        edit.setCursorPosition(4);
        // The interface takes -2 as the cursor, here 4, where "щ" stands. TextBoundary itself
        // refuses -2, as the table shows, so the interface has to turn it into a real offset
        // before asking.
        QCOMPARE(ask(text, At, QAccessible::CharBoundary, -2), (Answer{QStringLiteral("щ"), 4, 5}));
        int start = -7, end = -7;
        const QString attributes = text->attributes(8, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 9);
        QVERIFY2(attributes.contains(QLatin1String("font-family:")) && attributes.contains(QLatin1String("color:rgb(")),
                 qPrintable(attributes));
        // Attributes are pairs of a name and a value, parted by semicolons. Each must split into
        // exactly two filled parts, so an empty value, or a colon inside one, fails here.
        for (const QString &pair : attributes.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            QVERIFY2(pair.split(QLatin1Char(':'), Qt::SkipEmptyParts).size() == 2, qPrintable(pair));
        QCOMPARE(text->text(0, 9), QStringLiteral("Сообщение"));
        QCOMPARE(face->text(QAccessible::Value), QStringLiteral("Сообщение"));

        // A spin box keeps its own edit out of the tree, as Qt has it.
        QLineEdit inner;
        // The name marks the edit as a spin box's own. It is set before the first query, because
        // the interface is chosen then and kept in the cache.
        inner.setObjectName(QStringLiteral("qt_spinbox_lineedit"));
        QAccessibleInterface *hidden = QAccessible::queryAccessibleInterface(&inner);
        QVERIFY(!dynamic_cast<AccessibleLineEdit *>(hidden));

        // A password box gives none of its text.
        QLineEdit password(QStringLiteral("secret"));
        password.setEchoMode(QLineEdit::Password);
        QAccessibleInterface *secret = QAccessible::queryAccessibleInterface(&password);
        QVERIFY(secret->state().passwordEdit);
        QCOMPARE(secret->textInterface()->text(0, 6), QString());
        // Even the end of the text, a valid offset in a plain box, gives -1 and -1. The offsets
        // must not tell where the password's words begin and end.
        QCOMPARE(ask(secret->textInterface(), At, QAccessible::WordBoundary, 6), (Answer{QString(), -1, -1}));
    }

    // Typing, the cursor, the selection and the editable calls work as the box has them (the
    // events the box tells reach a screen reader only through the bridge: system_text hears them).
    void editing()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        QAccessibleTextInterface *text = textOf(edit);
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(text->text(0, 1), QStringLiteral("a"));
        QCOMPARE(text->cursorPosition(), 1);
        // After "ab" and a backspace the box holds "a" with the cursor at 1, so this makes it "a
        // cd". The offsets in the calls below count in that text of four characters.
        QTest::keyClicks(edit, QStringLiteral(" cd"));
        text->setCursorPosition(2);
        QCOMPARE(edit->cursorPosition(), 2);
        // The first argument is the number of the selection. A line edit has at most one, so it is
        // 0 here and in the two calls that follow.
        text->setSelection(0, 0, 1);
        QCOMPARE(edit->selectedText(), QStringLiteral("a"));
        QCOMPARE(text->selectionCount(), 1);
        int start = -7, end = -7;
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 1);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        QAccessibleEditableTextInterface *editable = QAccessible::queryAccessibleInterface(edit)->editableTextInterface();
        // Offset 4 is the end of "a cd", so the insertion appends. End offsets are not included:
        // deleting 0..2 takes "a" and the space and leaves "cde", and replacing 0..1 changes only
        // the "c".
        editable->insertText(4, QStringLiteral("e"));
        QCOMPARE(edit->text(), QStringLiteral("a cde"));
        editable->deleteText(0, 2);
        QCOMPARE(edit->text(), QStringLiteral("cde"));
        editable->replaceText(0, 1, QStringLiteral("x"));
        QCOMPARE(edit->text(), QStringLiteral("xde"));
        QCOMPARE(ask(text, At, QAccessible::WordBoundary, 3), (Answer{QStringLiteral("xde"), 0, 3}));
        // Each character's box lies in the box, left to right.
        const QRect first = text->characterRect(0), second = text->characterRect(1);
        QVERIFY2(first.isValid() && second.left() >= first.right(),
                 qPrintable(QStringLiteral("%1 %2").arg(first.x()).arg(second.x())));
        // Character boxes are in screen coordinates, so the edit's own rectangle is moved there
        // before the two are compared.
        QVERIFY(QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(first.center()));
        QCOMPARE(text->offsetAtPoint(second.center()), 1);
        // Offset 3 is the end of "xde". The cursor can stand there but no character does, so the
        // box is null.
        QVERIFY(text->characterRect(3).isNull());
    }

    // A masked time box: its text as shown, blanks for its empty places, every offset a cursor's;
    // the minutes are a word.
    void maskEdit()
    {
        MaskEdit box(QStringLiteral("!90:00;1;_"));
        box.setText(QStringLiteral(" 7:05"));
        QAccessibleTextInterface *text = textOf(&box);
        QVERIFY(dynamic_cast<AccessibleLineEdit *>(QAccessible::queryAccessibleInterface(&box)));
        QCOMPARE(text->characterCount(), 5);
        QCOMPARE(text->text(0, 5), QStringLiteral(" 7:05"));
        QCOMPARE(ask(text, At, QAccessible::WordBoundary, 5), (Answer{QStringLiteral("05"), 3, 5}));
        box.setText(QStringLiteral("17:53"));
        QCOMPARE(ask(text, At, QAccessible::WordBoundary, 4), (Answer{QStringLiteral("53"), 3, 5}));
        int start = -7, end = -7;
        text->attributes(4, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 5);
        box.setText(QStringLiteral("  :  "));
        QCOMPARE(text->text(0, 5), QStringLiteral("  :  "));
        // With no digit on either side, the blanks and the colon make one unit over all five
        // places. In " 7:05" the digits cut the same places into three words.
        QCOMPARE(ask(text, At, QAccessible::WordBoundary, 5), (Answer{QStringLiteral("  :  "), 0, 5}));
        // Edited through the interface, the box keeps its mask.
        QAccessible::queryAccessibleInterface(&box)->editableTextInterface()->replaceText(0, 2, QStringLiteral("09"));
        // The replacement fills only the first two places. The colon stays at 2 and the minutes
        // stay blank, so the text keeps its five places.
        QCOMPARE(box.Text(), QStringLiteral("09:  "));
    }

    // The editor's and the options dialog's boxes and labels answer with these interfaces.
    void windows()
    {
        TSettingsForm form;
        // The list's type is spelled out so that pointers to widgets of different classes can
        // stand in it; bare braces would need them all to be of one type.
        for (QWidget *w : std::initializer_list<QWidget *>{form.MessageEdit, form.TimeMaskEdit})
            QVERIFY2(dynamic_cast<AccessibleLineEdit *>(QAccessible::queryAccessibleInterface(w)), w->metaObject()->className());
        QVERIFY(dynamic_cast<AccessibleLabel *>(QAccessible::queryAccessibleInterface(form.MessageLabel)));
        form.MessageEdit->setText(QStringLiteral("Планёрка"));
        QCOMPARE(ask(textOf(form.MessageEdit), At, QAccessible::WordBoundary, 8),
                 (Answer{QStringLiteral("Планёрка"), 0, 8}));
        form.YearEdit->setText(QStringLiteral("2026"));
        QCOMPARE(ask(textOf(form.YearEdit), At, QAccessible::WordBoundary, 4), (Answer{QStringLiteral("2026"), 0, 4}));

        ClockSettings settings;
        // The settings are declared first, so they outlive the dialog that is built on them.
        TF_Nastr dialog(settings);
        for (QWidget *w : std::initializer_list<QWidget *>{dialog.MaskEdit1, dialog.MaskEdit2})
            QVERIFY(dynamic_cast<AccessibleLineEdit *>(QAccessible::queryAccessibleInterface(w)));
        QCOMPARE(ask(textOf(dialog.Label1), At, QAccessible::WordBoundary, 2), (Answer{QStringLiteral("до"), 0, 2}));
    }

    // Labels: their shown text as a text, the shortcut's '&' left out when they have a buddy, rich
    // text as plain; a picture label has none; the project's labels give theirs.
    void labels()
    {
        QLineEdit buddy;
        QLabel label(QStringLiteral("&Сообщение"));
        label.setBuddy(&buddy);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&label);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QVERIFY(face->state().readOnly);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Сообщение"));
        QAccessibleTextInterface *text = face->textInterface();
        QVERIFY(text);
        // The label holds ten characters with its '&', but the text has nine. Offsets count in
        // what is shown, so the word at the end ends at 9.
        QCOMPARE(text->characterCount(), 9);
        QCOMPARE(ask(text, At, QAccessible::WordBoundary, 9), (Answer{QStringLiteral("Сообщение"), 0, 9}));
        const auto related = face->relations(QAccessible::Labelled);
        QCOMPARE(related.size(), 1);
        QCOMPARE(related.first().first->object(), &buddy);
        int start = -7, end = -7;
        text->attributes(3, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 9);

        QLabel rich(QStringLiteral("<b>Чай</b> в 17:00"));
        // Offsets count in the plain text, without the tags: three letters, a space, one letter, a
        // space and the five places of the time make 11.
        QCOMPARE(textOf(&rich)->text(0, 11), QStringLiteral("Чай в 17:00"));

        QLabel picture;
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        picture.setPixmap(pixmap);
        QCOMPARE(QAccessible::queryAccessibleInterface(&picture)->role(), QAccessible::Graphic);
        QVERIFY(!textOf(&picture));
        QVERIFY(QAccessible::queryAccessibleInterface(&picture)->imageInterface());

        GlyphLabel seconds(QStringLiteral("42"));
        QAccessibleInterface *glyphs = QAccessible::queryAccessibleInterface(&seconds);
        QCOMPARE(glyphs->text(QAccessible::Name), QStringLiteral("42"));
        QCOMPARE(ask(glyphs->textInterface(), At, QAccessible::WordBoundary, 2), (Answer{QStringLiteral("42"), 0, 2}));
        // The interface was fetched before this change and is asked again after it. It must read
        // the label at each call, for a copy kept from its making would still say "42".
        seconds.setText(QStringLiteral("43"));
        QCOMPARE(glyphs->textInterface()->text(0, 2), QStringLiteral("43"));

        LedLabel led;
        led.setCaption(QStringLiteral("17:53"));
        QAccessibleTextInterface *readout = textOf(&led);
        QCOMPARE(ask(readout, At, QAccessible::WordBoundary, 5), (Answer{QStringLiteral("53"), 3, 5}));
        // Only the sizes are compared, since characterRect answers in screen coordinates and
        // cellRect in the label's own. The position is checked below, by mapping a cell's centre
        // to the screen and asking for its offset.
        QCOMPARE(readout->characterRect(3).size(), led.cellRect(3).size());
        led.show();
        QCOMPARE(readout->offsetAtPoint(led.mapToGlobal(led.cellRect(4).center())), 4);

        LinkLabel link;
        link.setText(QStringLiteral(" tiktak@example.org "));
        QAccessibleInterface *mail = QAccessible::queryAccessibleInterface(&link);
        QCOMPARE(mail->role(), QAccessible::Link);
        // The name drops the blanks at both ends and the text keeps them. That is why the whole
        // text below runs to 20, two more than the name's 18 characters.
        QCOMPARE(mail->text(QAccessible::Name), QStringLiteral("tiktak@example.org"));
        QCOMPARE(ask(mail->textInterface(), At, QAccessible::NoBoundary, 0),
                 (Answer{QStringLiteral(" tiktak@example.org "), 0, 20}));
    }
};

// Makes the application object that widgets need, then runs the slots. The moc include has to
// follow because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestAccessibleText)
#include "tst_accessibletext.moc"
