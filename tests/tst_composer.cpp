// The spoken form of every hour and minute, as the exact sequence of recording slices.
#include "RecordingPlayer.h"
#include "speech/Composer.h"

#include <QStringList>
#include <QTest>

namespace {

// One expected utterance. A row goes from Cases into Qt Test's data table, then through
// Composer::SayNumber into a RecordingPlayer, whose log must match pieces exactly.
struct Case
{
    // Labels the row in test output, so a failure names the hour or minute that went wrong; keep
    // the names distinct.
    const char *name;
    quint16 value;
    // A plain number rather than a named constant, so that the rows at the end can pass kinds such
    // as 0 and 7, which have no name here.
    quint16 kind;
    // Slices in playing order, separated by single spaces, exactly as the player logs them; some
    // carry a third number. An empty string means that nothing is played.
    const char *pieces;
};

// A row reads as number slices followed by the unit word. Minute 35 is 855-1040 4780-5200 for
// thirty, 1590-1800 for five, then 7230-7900. The teens from 12 share 4080-4520 as their second
// slice. The unit word changes with the last digit, and one and two use other slices for hours
// than for minutes: 21 ends its number with 3780-4120 as an hour but with 250-620 as a minute.
const Case Cases[] = {
    {"hour 0", 0, Composer::KindHour, "0-250 6250-6980"},
    {"hour 1", 1, Composer::KindHour, "3780-4120 6250-6570"},
    {"hour 2", 2, Composer::KindHour, "4550-4780 6250-6570 6980-7100"},
    {"hour 3", 3, Composer::KindHour, "855-1040 6250-6570 6980-7100"},
    {"hour 4", 4, Composer::KindHour, "1040-1590 6250-6570 6980-7100"},
    {"hour 5", 5, Composer::KindHour, "1590-1800 6250-6980"},
    {"hour 6", 6, Composer::KindHour, "1800-2250 6250-6980"},
    {"hour 7", 7, Composer::KindHour, "2250-2500 6250-6980"},
    {"hour 8", 8, Composer::KindHour, "2500-2900 6250-6980"},
    {"hour 9", 9, Composer::KindHour, "2900-3330 6250-6980"},
    {"hour 10", 10, Composer::KindHour, "3320-3780 6250-6980"},
    {"hour 11", 11, Composer::KindHour, "3780-4500 6250-6980"},
    {"hour 12", 12, Composer::KindHour, "550-860 4080-4520 6250-6980"},
    {"hour 13", 13, Composer::KindHour, "855-1040 4080-4520 6250-6980"},
    {"hour 14", 14, Composer::KindHour, "1040-1485 4080-4520 6250-6980"},
    {"hour 15", 15, Composer::KindHour, "1590-1800 4080-4520 6250-6980"},
    {"hour 16", 16, Composer::KindHour, "1800-2250 4080-4520 6250-6980"},
    {"hour 17", 17, Composer::KindHour, "2250-2500 4080-4520 6250-6980"},
    {"hour 18", 18, Composer::KindHour, "2500-2900 4080-4520 6250-6980"},
    {"hour 19", 19, Composer::KindHour, "2900-3330 4080-4520 6250-6980"},
    {"hour 20", 20, Composer::KindHour, "4550-5200 6250-6980"},
    {"hour 21", 21, Composer::KindHour, "4550-5200 3780-4120 6250-6570"},
    {"hour 22", 22, Composer::KindHour, "4550-5200 4550-4780 6250-6570 6980-7100"},
    {"hour 23", 23, Composer::KindHour, "4550-5200 855-1040 6250-6570 6980-7100"},
    {"minute 0", 0, Composer::KindMinute, "0-250 7230-7900"},
    {"minute 1", 1, Composer::KindMinute, "250-620 7230-7900-20 6980-7050"},
    {"minute 2", 2, Composer::KindMinute, "550-860 7230-7939"},
    {"minute 3", 3, Composer::KindMinute, "855-1040 7230-7939"},
    {"minute 4", 4, Composer::KindMinute, "1040-1590 7230-7939"},
    {"minute 5", 5, Composer::KindMinute, "1590-1800 7230-7900"},
    {"minute 6", 6, Composer::KindMinute, "1800-2250 7230-7900"},
    {"minute 7", 7, Composer::KindMinute, "2250-2500 7230-7900"},
    {"minute 8", 8, Composer::KindMinute, "2500-2900 7230-7900"},
    {"minute 9", 9, Composer::KindMinute, "2900-3330 7230-7900"},
    {"minute 10", 10, Composer::KindMinute, "3320-3780 7230-7900"},
    {"minute 11", 11, Composer::KindMinute, "3780-4500 7230-7900"},
    {"minute 12", 12, Composer::KindMinute, "550-860 4080-4520 7230-7900"},
    {"minute 13", 13, Composer::KindMinute, "855-1040 4080-4520 7230-7900"},
    {"minute 14", 14, Composer::KindMinute, "1040-1485 4080-4520 7230-7900"},
    {"minute 15", 15, Composer::KindMinute, "1590-1800 4080-4520 7230-7900"},
    {"minute 16", 16, Composer::KindMinute, "1800-2250 4080-4520 7230-7900"},
    {"minute 17", 17, Composer::KindMinute, "2250-2500 4080-4520 7230-7900"},
    {"minute 18", 18, Composer::KindMinute, "2500-2900 4080-4520 7230-7900"},
    {"minute 19", 19, Composer::KindMinute, "2900-3330 4080-4520 7230-7900"},
    {"minute 20", 20, Composer::KindMinute, "4550-5200 7230-7900"},
    {"minute 21", 21, Composer::KindMinute, "4550-5200 250-620 7230-7900-20 6980-7050"},
    {"minute 22", 22, Composer::KindMinute, "4550-5200 550-860 7230-7939"},
    {"minute 23", 23, Composer::KindMinute, "4550-5200 855-1040 7230-7939"},
    {"minute 24", 24, Composer::KindMinute, "4550-5200 1040-1590 7230-7939"},
    {"minute 25", 25, Composer::KindMinute, "4550-5200 1590-1800 7230-7900"},
    {"minute 26", 26, Composer::KindMinute, "4550-5200 1800-2250 7230-7900"},
    {"minute 27", 27, Composer::KindMinute, "4550-5200 2250-2500 7230-7900"},
    {"minute 28", 28, Composer::KindMinute, "4550-5200 2500-2900 7230-7900"},
    {"minute 29", 29, Composer::KindMinute, "4550-5200 2900-3330 7230-7900"},
    {"minute 30", 30, Composer::KindMinute, "855-1040 4780-5200 7230-7900"},
    {"minute 31", 31, Composer::KindMinute, "855-1040 4780-5200 250-620 7230-7900-20 6980-7050"},
    {"minute 32", 32, Composer::KindMinute, "855-1040 4780-5200 550-860 7230-7939"},
    {"minute 33", 33, Composer::KindMinute, "855-1040 4780-5200 855-1040 7230-7939"},
    {"minute 34", 34, Composer::KindMinute, "855-1040 4780-5200 1040-1590 7230-7939"},
    {"minute 35", 35, Composer::KindMinute, "855-1040 4780-5200 1590-1800 7230-7900"},
    {"minute 36", 36, Composer::KindMinute, "855-1040 4780-5200 1800-2250 7230-7900"},
    {"minute 37", 37, Composer::KindMinute, "855-1040 4780-5200 2250-2500 7230-7900"},
    {"minute 38", 38, Composer::KindMinute, "855-1040 4780-5200 2500-2900 7230-7900"},
    {"minute 39", 39, Composer::KindMinute, "855-1040 4780-5200 2900-3330 7230-7900"},
    {"minute 40", 40, Composer::KindMinute, "5200-5650 7230-7900"},
    {"minute 41", 41, Composer::KindMinute, "5200-5650 250-620 7230-7900-20 6980-7050"},
    {"minute 42", 42, Composer::KindMinute, "5200-5650 550-860 7230-7939"},
    {"minute 43", 43, Composer::KindMinute, "5200-5650 855-1040 7230-7939"},
    {"minute 44", 44, Composer::KindMinute, "5200-5650 1040-1590 7230-7939"},
    {"minute 45", 45, Composer::KindMinute, "5200-5650 1590-1800 7230-7900"},
    {"minute 46", 46, Composer::KindMinute, "5200-5650 1800-2250 7230-7900"},
    {"minute 47", 47, Composer::KindMinute, "5200-5650 2250-2500 7230-7900"},
    {"minute 48", 48, Composer::KindMinute, "5200-5650 2500-2900 7230-7900"},
    {"minute 49", 49, Composer::KindMinute, "5200-5650 2900-3330 7230-7900"},
    {"minute 50", 50, Composer::KindMinute, "5650-6250 7230-7900"},
    {"minute 51", 51, Composer::KindMinute, "5650-6250 250-620 7230-7900-20 6980-7050"},
    {"minute 52", 52, Composer::KindMinute, "5650-6250 550-860 7230-7939"},
    {"minute 53", 53, Composer::KindMinute, "5650-6250 855-1040 7230-7939"},
    {"minute 54", 54, Composer::KindMinute, "5650-6250 1040-1590 7230-7939"},
    {"minute 55", 55, Composer::KindMinute, "5650-6250 1590-1800 7230-7900"},
    {"minute 56", 56, Composer::KindMinute, "5650-6250 1800-2250 7230-7900"},
    {"minute 57", 57, Composer::KindMinute, "5650-6250 2250-2500 7230-7900"},
    {"minute 58", 58, Composer::KindMinute, "5650-6250 2500-2900 7230-7900"},
    {"minute 59", 59, Composer::KindMinute, "5650-6250 2900-3330 7230-7900"},
    // Values no caller passes match fewer rules; any kind but 1 is an hour.
    {"minute 60", 60, Composer::KindMinute, "7230-7900"},
    {"hour 60", 60, Composer::KindHour, "6250-6980"},
    {"hour 100", 100, Composer::KindHour, ""},
    {"minute 65535", 65535, Composer::KindMinute, ""},
    {"kind 0 is an hour", 1, 0, "3780-4120 6250-6570"},
    {"kind 7 is an hour", 22, 7, "4550-5200 4550-4780 6250-6570 6980-7100"},
};

} // namespace

// Each test makes its own RecordingPlayer, so no log carries over and the tests can run alone or
// in any order.
class TestComposer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with sayNumber() by the _data suffix, so the two must be renamed
    // together.
    void sayNumber_data()
    {
        // The column types must match the types named in QFETCH below, or the fetch fails at run
        // time. The quint16 fields are therefore widened to int when the rows are added.
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("pieces");
        for (const Case &c : Cases)
            QTest::newRow(c.name) << int(c.value) << int(c.kind) << QString::fromLatin1(c.pieces);
    }

    // Runs once per row, with an empty log each time.
    void sayNumber()
    {
        QFETCH(int, value);
        QFETCH(int, kind);
        QFETCH(QString, pieces);
        RecordingPlayer player;
        // The casts back to quint16 lose nothing, since the values came from quint16 fields; even
        // 65535 survives the trip through int.
        Composer::SayNumber(player, quint16(value), quint16(kind));
        // Comparing the whole log as one string catches a missing, extra or misplaced slice, and a
        // failure prints both sequences in full. For the rows with no pieces, an empty log joins
        // to an empty string.
        QCOMPARE(player.log().join(u' '), pieces);
    }

    // Messages are handled once before the number and once before its unit word, never
    // between the pieces of a word.
    void messagesBeforeNumberAndUnitWord()
    {
        RecordingPlayer player;
        QStringList marks;
        // The callback notes how many pieces were logged before each call. 35 has three number
        // slices ahead of its unit word, so the calls must come at 0 and 3; a call between the
        // slices would add a mark of 1 or 2.
        Composer::SayNumber(player, 35, Composer::KindMinute, [&] {
            marks << QString::number(player.log().size());
        });
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(marks, (QStringList{"0", "3"}));
    }

    void sayDigit()
    {
        RecordingPlayer player;
        // One player takes all five values, so its log shows which of them made a sound: 0, 1 and
        // 11 give one slice each, while 12 and 65535 are past the single-slice numbers and add
        // nothing.
        for (quint16 n : {0, 1, 11, 12, 65535})
            Composer::SayDigit(player, n);
        QCOMPARE(player.log(), (QStringList{"0-250", "250-620", "3780-4500"}));
    }

    // A failing player ends the number at its first piece.
    void playerFailureEndsTheNumber()
    {
        RecordingPlayer player;
        player.failing = true;
        // Hour 23 normally takes four pieces, which leaves three that could wrongly be tried after
        // the first failure. The exception must also reach the caller rather than be swallowed.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Composer::SayNumber(player, 23, Composer::KindHour));
        // A count above one would mean that the composer went on or tried again after the failure.
        QCOMPARE(player.refused, 1);
    }
};

// Needs only a core application, so the test runs without a display. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestComposer)
#include "tst_composer.moc"
