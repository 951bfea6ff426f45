// The analog dial: tick marks, numerals and hands as drawing calls, and as pixels through a whole day.
#include "clock/timer_u.h"
#include "controls/DrawingSurface.h"
#include "controls/ImageSurface.h"
#include "platform/Rounding.h"
#include "platform/TimeSource.h"
#include "TestKit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <set>
#include <tuple>

namespace {

struct Call
{
    enum Kind { PenColor, PenWidth, Brush, Move, Line, Text } kind;
    int x = 0; // or the pen width
    int y = 0;
    QColor colour;
    QString text;
};

// Notes every call; keeps the pen as a surface must.
class RecordingSurface : public DrawingSurface
{
public:
    explicit RecordingSurface(const QSize &size) : m_size(size) {}

    int width() const override { return m_size.width(); }
    int height() const override { return m_size.height(); }
    void setPenColor(QColor colour) override
    {
        m_pen = colour;
        calls.append({Call::PenColor, 0, 0, colour, {}});
    }
    void setPenWidth(int width) override
    {
        m_width = width;
        calls.append({Call::PenWidth, width, 0, {}, {}});
    }
    QColor penColor() const override { return m_pen; }
    int penWidth() const override { return m_width; }
    void setBrushColor(QColor colour) override { calls.append({Call::Brush, 0, 0, colour, {}}); }
    void moveTo(int x, int y) override { calls.append({Call::Move, x, y, {}, {}}); }
    void lineTo(int x, int y) override { calls.append({Call::Line, x, y, {}, {}}); }
    void textOut(int x, int y, const QString &text) override { calls.append({Call::Text, x, y, {}, text}); }

    QStringList log() const
    {
        QStringList out;
        for (const Call &c : calls) {
            switch (c.kind) {
            case Call::PenColor: out << QStringLiteral("pen ") + c.colour.name(); break;
            case Call::PenWidth: out << QStringLiteral("width %1").arg(c.x); break;
            case Call::Brush: out << QStringLiteral("brush ") + c.colour.name(); break;
            case Call::Move: out << QStringLiteral("move %1,%2").arg(c.x).arg(c.y); break;
            case Call::Line: out << QStringLiteral("line %1,%2").arg(c.x).arg(c.y); break;
            case Call::Text: out << QStringLiteral("text %1,%2 %3").arg(c.x).arg(c.y).arg(c.text); break;
            }
        }
        return out;
    }

    // The calls before the first pen colour change, or before the second one.
    QList<Call> beforePenChange(int nth) const
    {
        int seen = 0;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls[i].kind == Call::PenColor && ++seen == nth)
                return calls.mid(0, i);
        }
        return calls;
    }

    QList<Call> calls;

private:
    QSize m_size;
    QColor m_pen = Qt::black;
    int m_width = 1;
};

void replay(const QList<Call> &calls, DrawingSurface &target)
{
    for (const Call &c : calls) {
        switch (c.kind) {
        case Call::PenColor: target.setPenColor(c.colour); break;
        case Call::PenWidth: target.setPenWidth(c.x); break;
        case Call::Brush: target.setBrushColor(c.colour); break;
        case Call::Move: target.moveTo(c.x, c.y); break;
        case Call::Line: target.lineTo(c.x, c.y); break;
        case Call::Text: target.textOut(c.x, c.y, c.text); break;
        }
    }
}

// Passes everything on, but draws face-coloured lines one pixel narrower than asked: an erase that
// falls short of the draw.
class NarrowEraseSurface : public DrawingSurface
{
public:
    explicit NarrowEraseSurface(DrawingSurface &inner) : m_inner(inner) {}

    int width() const override { return m_inner.width(); }
    int height() const override { return m_inner.height(); }
    void setPenColor(QColor colour) override
    {
        m_pen = colour;
        apply();
    }
    void setPenWidth(int width) override
    {
        m_width = width;
        apply();
    }
    QColor penColor() const override { return m_pen; }
    int penWidth() const override { return m_width; }
    void setBrushColor(QColor colour) override { m_inner.setBrushColor(colour); }
    void moveTo(int x, int y) override { m_inner.moveTo(x, y); }
    void lineTo(int x, int y) override { m_inner.lineTo(x, y); }
    void textOut(int x, int y, const QString &text) override { m_inner.textOut(x, y, text); }

private:
    void apply()
    {
        m_inner.setPenColor(m_pen);
        m_inner.setPenWidth(m_pen == clInfoBk ? std::max(m_width - 1, 1) : m_width);
    }

    DrawingSurface &m_inner;
    QColor m_pen = Qt::black;
    int m_width = 1;
};

const QSize DialSize(120, 120);

QFont dialFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(10);
    return f;
}


QDateTime at(const char *hhmmss)
{
    return QDateTime(QDate(2026, 12, 13), QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("hh:mm:ss")));
}

QString move(QPoint p)
{
    return QStringLiteral("move %1,%2").arg(p.x()).arg(p.y());
}

QString line(QPoint p)
{
    return QStringLiteral("line %1,%2").arg(p.x()).arg(p.y());
}

// DrawHands's calls given its six lines (second, hour, minute erased, then drawn), each as its
// start and end.
QStringList handsLog(const QList<QPoint> &points)
{
    const int widths[] = {1, 5, 3};
    QStringList out;
    for (int pass = 0; pass < 2; ++pass) {
        out << (pass == 0 ? QStringLiteral("pen #ffffe1") : QStringLiteral("pen #000000"));
        for (int hand = 0; hand < 3; ++hand) {
            const int i = 6 * pass + 2 * hand;
            out << QStringLiteral("width %1").arg(widths[hand]) << move(points[i]) << line(points[i + 1]);
        }
    }
    return out << QStringLiteral("width 1");
}

// Paints a dial on `target` (whose pixels are `image`, already filled with the face) at `start`,
// then moves its hands on once a second for `seconds` seconds. At each second `check` accepts,
// compares the image with a freshly painted dial showing the same time. The two may differ only
// where a line of some earlier erase pass crossed a tick mark or a numeral: those pixels stay in the
// face colour. Returns the number of other differing pixels, summed over the checked seconds.
qint64 wrongPixels(DrawingSurface &target, const QImage &image, const QDateTime &start, int seconds,
                   const std::function<bool(const QDateTime &)> &check)
{
    const QSize size = image.size();
    const QRgb face = clInfoBk.rgba();

    // Tick marks and numerals: what DrawDial draws before the hands set their first pen.
    setNow(start);
    RecordingSurface dialCalls(size);
    DrawDial(dialCalls, clInfoBk);
    ImageSurface marks(size, dialFont());
    marks.fill(clInfoBk);
    replay(dialCalls.beforePenChange(1), marks);

    // Every pixel an erase pass has painted so far, in the face colour on black. Each distinct line
    // is added once.
    ImageSurface erased(size, dialFont());
    erased.fill(Qt::black);
    erased.setPenColor(clInfoBk);
    std::set<std::tuple<int, int, int, int, int>> erasedLines; // width, from, to

    RecordingSurface handCalls(size);
    DrawDial(target, clInfoBk);
    qint64 wrong = 0;
    for (int i = 0; i <= seconds; ++i) {
        const QDateTime now = start.addSecs(i);
        setNow(now);
        if (i > 0)
            DrawHands(target);
        handCalls.calls.clear();
        DrawHands(handCalls);
        int width = 1;
        QPoint from;
        for (const Call &c : handCalls.beforePenChange(2)) {
            if (c.kind == Call::PenWidth)
                width = c.x;
            if (c.kind == Call::Line && erasedLines.insert({width, from.x(), from.y(), c.x, c.y}).second) {
                erased.setPenWidth(width);
                erased.moveTo(from.x(), from.y());
                erased.lineTo(c.x, c.y);
            }
            if (c.kind == Call::Move || c.kind == Call::Line)
                from = QPoint(c.x, c.y);
        }
        if (!check(now))
            continue;

        // A fresh dial: the marks on a clean face, then the hands (DrawDial's own last step).
        ImageSurface fresh = marks;
        DrawHands(fresh);
        for (int y = 0; y < size.height(); ++y) {
            const auto *got = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            const auto *want = reinterpret_cast<const QRgb *>(fresh.image().constScanLine(y));
            const auto *mark = reinterpret_cast<const QRgb *>(marks.image().constScanLine(y));
            const auto *gone = reinterpret_cast<const QRgb *>(erased.image().constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                if (got[x] == want[x])
                    continue;
                const bool markUnderErase = mark[x] != face && gone[x] == face;
                if (!(markUnderErase && got[x] == face))
                    ++wrong;
            }
        }
    }
    return wrong;
}

// Within `minutes` minutes either side of hh:00.
bool near(const QDateTime &t, int hour, int minutes)
{
    const int s = t.time().msecsSinceStartOfDay() / 1000;
    int d = std::abs(s - hour * 3600);
    d = std::min(d, 86400 - d);
    return d <= minutes * 60;
}

} // namespace

class TestTimerU : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { TimeSource::set({}); }

    // Tick marks with the pen as found, numerals on the given face, then the hands.
    void dialLayout()
    {
        struct Tick
        {
            int dx, dy;
            QPoint from, to;
        };
        const Tick ticks[] = {
            {0, -54, {60, 122}, {60, 114}},   {27, -46, {29, 112}, {33, 106}},
            {46, -26, {8, 90}, {14, 86}},     {54, 0, {-2, 60}, {6, 60}},
            {46, 27, {8, 29}, {14, 33}},      {26, 46, {30, 8}, {34, 14}},
            {0, 54, {60, -2}, {60, 6}},       {-27, 46, {91, 8}, {87, 14}},
            {-46, 26, {112, 30}, {106, 34}},  {-54, 0, {122, 60}, {114, 60}},
            {-46, -27, {112, 91}, {106, 87}}, {-26, -46, {90, 112}, {86, 106}},
        };
        const struct
        {
            const char *text;
            QPoint at;
        } numerals[] = {{"6", {57, 108}}, {"3", {111, 54}}, {"12", {57, 0}}, {"9", {3, 54}}};

        QStringList expected;
        for (const Tick &t : ticks) {
            QCOMPARE(t.to, QPoint(60 - t.dx, 60 - t.dy)); // the table's own offsets
            expected << move(t.from) << line(t.to);
        }
        for (const auto &n : numerals)
            expected << QStringLiteral("brush #0a141e")
                     << QStringLiteral("text %1,%2 %3").arg(n.at.x()).arg(n.at.y()).arg(QLatin1String(n.text));

        setNow(at("03:00:00"));
        RecordingSurface hands(DialSize);
        DrawHands(hands);
        expected << hands.log();

        RecordingSurface dial(DialSize);
        DrawDial(dial, QColor(10, 20, 30));
        QCOMPARE(dial.log(), expected);
    }

    void handPasses_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::newRow("03:00:00") << at("03:00:00")
                                  << QList<QPoint>{{61, 71}, {55, 6}, {57, 62}, {77, 51}, {61, 66}, {57, 31},
                                                   {60, 71}, {60, 9}, {56, 60}, {80, 60}, {60, 66}, {60, 32}};
        QTest::newRow("16:16:01") << at("16:16:01")
                                  << QList<QPoint>{{60, 71}, {60, 9}, {56, 60}, {79, 60}, {54, 60}, {88, 60},
                                                   {59, 71}, {65, 6}, {57, 58}, {77, 70}, {54, 59}, {89, 63}};
    }

    // Both passes, their order and pens; the pen is left black and 1 wide whatever it was.
    void handPasses()
    {
        QFETCH(QDateTime, time);
        QFETCH(QList<QPoint>, points);
        setNow(time);
        RecordingSurface s(DialSize);
        s.setPenColor(Qt::red);
        s.setPenWidth(7);
        s.calls.clear();
        DrawHands(s);
        QCOMPARE(s.log(), handsLog(points));
        QCOMPARE(s.penColor(), QColor(Qt::black));
        QCOMPARE(s.penWidth(), 1);
    }

    void handOffsets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("erase");
        QTest::addColumn<int>("length");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("end");
        const QPoint c(60, 60);
        const QPoint hours[] = {{0, -20}, {10, -17}, {17, -9}, {20, 0},   {17, 10},   {9, 17},
                                {0, 20},  {-10, 17}, {-17, 9}, {-20, 0}, {-17, -10}, {-9, -17}};
        for (int h = 0; h < 24; ++h) {
            const QPoint d = hours[h % 12];
            const QPoint end = h == 0 ? QPoint(60, 42) : h == 15 ? QPoint(79, 60) : c + d; // 0 and 15 pulled in
            QTest::addRow("hour %d", h) << 3 << h << 0 << 20 << d << end;
        }
        QTest::newRow("hour 0 erased") << 3 << 0 << 1 << 20 << hours[11] << c + hours[11];
        const struct
        {
            int minute;
            QPoint d;
        } minutes[] = {{5, {15, -25}},  {10, {25, -14}}, {20, {25, 15}},   {25, {14, 25}},
                       {35, {-15, 25}}, {40, {-25, 14}}, {50, {-25, -15}}, {55, {-14, -25}}};
        for (const auto &m : minutes) {
            QTest::addRow("minute %d", m.minute) << 2 << m.minute << 0 << 30 << m.d << c + m.d;
            QTest::addRow("second %d", m.minute) << 1 << m.minute << 0 << 30 << m.d << c + m.d;
        }
    }

    // The tail is a fifth of the hand behind the centre; the tip at the whole offset.
    void handOffsets()
    {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(int, erase);
        QFETCH(int, length);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, end);
        RecordingSurface s(DialSize);
        DrawHand(kind, value, erase, length, s);
        const QPoint tail(Round(60 - offset.x() / 5.0), Round(60 - offset.y() / 5.0));
        QCOMPARE(s.log(), (QStringList{move(tail), line(end)}));
    }

    // Erasing at `value` draws the very line that drawing one second, minute or hour earlier did.
    void eraseRepeatsPreviousDraw()
    {
        const struct
        {
            int kind, values, length;
        } hands[] = {{1, 60, 55}, {2, 60, 30}, {3, 24, 20}, {3, 24, 54}};
        QStringList erased, drawn;
        for (const auto &h : hands) {
            for (int v = 0; v < h.values; ++v) {
                const QString label =
                    QStringLiteral("kind %1 length %2 value %3: ").arg(h.kind).arg(h.length).arg(v);
                RecordingSurface e(DialSize), d(DialSize);
                DrawHand(h.kind, v, 1, h.length, e);
                DrawHand(h.kind, (v + h.values - 1) % h.values, 0, h.length, d);
                erased << label + e.log().join(u' ');
                drawn << label + d.log().join(u' ');
            }
        }
        QCOMPARE(erased, drawn);
    }

    void oddSizes_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("handRadius");
        QTest::addColumn<int>("dialRadius");
        QTest::addColumn<int>("centreY"); // rounded
        QTest::newRow("120") << 120 << 60 << 54 << 60;
        QTest::newRow("121") << 121 << 60 << 54 << 60;
        QTest::newRow("123") << 123 << 62 << 56 << 62;
    }

    // Halves round to even: the radii, and the centre on odd heights.
    void oddSizes()
    {
        QFETCH(int, height);
        QFETCH(int, handRadius);
        QFETCH(int, dialRadius);
        QFETCH(int, centreY);
        setNow(at("03:00:00"));
        RecordingSurface s(QSize(120, height));
        DrawDial(s, clInfoBk);
        QList<QPoint> ends; // 12 ticks, then the hands erased and drawn
        for (const Call &c : s.calls) {
            if (c.kind == Call::Line)
                ends << QPoint(c.x, c.y);
        }
        QCOMPARE(ends.size(), 18);
        QCOMPARE(ends[3], QPoint(60 - dialRadius, centreY));
        QCOMPARE(ends[9], QPoint(60 + dialRadius, centreY));
        QCOMPARE(ends[16], QPoint(60 + handRadius - 40, centreY)); // the hour hand at 3
    }

    void imageSurfaceLines()
    {
        ImageSurface s(QSize(20, 10), dialFont());
        QCOMPARE(s.penColor(), QColor(Qt::black));
        QCOMPARE(s.penWidth(), 1);
        QCOMPARE(s.image().size(), QSize(20, 10));
        s.fill(Qt::white);
        s.moveTo(2, 5);
        s.lineTo(8, 5);
        for (int x = 0; x < 20; ++x)
            QCOMPARE(s.image().pixel(x, 5), x >= 2 && x < 8 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));

        // Wide lines, partly or wholly outside, drawn and then drawn over in the background colour.
        const QPoint ends[] = {{-3, -3}, {19, 0}, {25, 12}, {-1000, 4}, {7, 3000}, {10, 5}};
        for (int width = 1; width <= 6; ++width) {
            for (const QColor &colour : {QColor(Qt::black), QColor(Qt::white)}) {
                s.setPenColor(colour);
                s.setPenWidth(width);
                for (const QPoint &p : ends) {
                    s.moveTo(10, 5);
                    s.lineTo(p.x(), p.y());
                }
            }
        }
        QImage white(20, 10, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        QCOMPARE(s.image(), white);
    }

    void penFootprint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("footprint");
        QTest::newRow("1") << 1 << QStringList{"#"};
        QTest::newRow("3") << 3 << QStringList{"###", "###", "###"};
        QTest::newRow("5") << 5 << QStringList{".###.", "#####", "#####", "#####", ".###."};
    }

    // A line one pixel long paints the pen's footprint once, centred on its start.
    void penFootprint()
    {
        QFETCH(int, width);
        QFETCH(QStringList, footprint);
        ImageSurface s(QSize(9, 9), dialFont());
        s.setPenWidth(width);
        s.moveTo(4, 4);
        s.lineTo(5, 4);
        QStringList painted, expected;
        const int corner = 4 - width / 2;
        for (int y = 0; y < 9; ++y) {
            QString row(9, u'.');
            for (int x = 0; x < 9; ++x) {
                if (s.image().pixel(x, y) == qRgb(0, 0, 0))
                    row[x] = u'#';
            }
            painted << row;
            const int r = y - corner;
            expected << (r >= 0 && r < width ? QString(corner, u'.') + footprint[r] + QString(9 - corner - width, u'.')
                                             : QString(9, u'.'));
        }
        QCOMPARE(painted, expected);
    }

    // The whole text cell, background in the brush colour, glyphs in black, nothing in between.
    void imageSurfaceText()
    {
        ImageSurface s(QSize(40, 30), dialFont());
        s.setBrushColor(Qt::green);
        s.textOut(3, 4, QStringLiteral("12"));
        const QFontMetrics metrics(dialFont());
        const QRect cell(3, 4, metrics.horizontalAdvance(QStringLiteral("12")), metrics.height());
        int black = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const QRgb p = s.image().pixel(x, y);
                if (!cell.contains(x, y))
                    QCOMPARE(p, QRgb(0));
                else if (p == qRgb(0, 0, 0))
                    ++black;
                else
                    QCOMPARE(p, qRgb(0, 255, 0));
            }
        }
        QVERIFY(black > 10);

        // The glyphs where text set in the top-left corner of a box goes.
        QImage placed(40, 30, QImage::Format_ARGB32_Premultiplied);
        placed.fill(Qt::transparent);
        QPainter painter(&placed);
        QFont font = dialFont();
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.drawText(QRect(3, 4, 37, 26), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("12"));
        painter.end();
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x)
                QCOMPARE(s.image().pixel(x, y) == qRgb(0, 0, 0), placed.pixel(x, y) == qRgb(0, 0, 0));
        }
    }

    // A day and three minutes of seconds: the hands leave nothing behind. Every second is checked
    // within half an hour of 0, 3, 12, 15 and 16 o'clock, where the hands have pulled-in tips or
    // the hour hand wraps round; every 67th second elsewhere.
    void dayOfSeconds()
    {
        ImageSurface surface(DialSize, dialFont());
        surface.fill(clInfoBk);
        const QDateTime start(QDate(2026, 12, 13), QTime(0, 0), QTimeZone::utc()); // a day without a clock change
        const auto check = [&start](const QDateTime &t) {
            return near(t, 0, 30) || near(t, 3, 30) || near(t, 12, 30) || near(t, 15, 30) || near(t, 16, 30)
                || start.secsTo(t) % 67 == 0;
        };
        QCOMPARE(wrongPixels(surface, surface.image(), start, 86400 + 180, check), 0);
    }

    // The same check notices an erase one pixel narrower than the draw.
    void narrowEraseIsCaught()
    {
        ImageSurface surface(DialSize, dialFont());
        surface.fill(clInfoBk);
        NarrowEraseSurface narrow(surface);
        const QDateTime start(QDate(2026, 12, 13), QTime(0, 59, 50), QTimeZone::utc());
        const qint64 wrong = wrongPixels(narrow, surface.image(), start, 20, [](const QDateTime &) { return true; });
        QVERIFY2(wrong > 0, "a narrower erase left no pixels behind");
    }
};

QTEST_MAIN(TestTimerU)
#include "tst_timer_u.moc"
