// The LED readout: the segments each character lights, their sizes, colours and places, what a
// changed caption repaints, what screen readers read, and that the mouse goes to the window.
#include "controls/LedLabel.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

namespace {

const QRgb Lit = qRgb(0, 255, 0);
const QRgb Unlit = qRgb(0, 64, 0);
const QRgb Black = qRgb(0, 0, 0);

// "HH:MM" in 101 × 32: 13 × 20 digit cells and the 2-pixel colon, 4 pixels apart from x = 2, the
// 20 rows centred from y = 6.
constexpr int Top = 6;
constexpr int DigitLeft[4] = {2, 19, 42, 59};
constexpr int ColonLeft = 36;
// The top-left pixels of the colon's two 2 × 2 dots.
const QPoint ColonDots[2] = {{ColonLeft, Top + 5}, {ColonLeft, Top + 13}};

// The middle pixel of each segment, a to g, from a digit cell's top left.
const QPoint SegmentMiddle[7] = {{6, 0}, {11, 5}, {11, 14}, {6, 18}, {0, 14}, {0, 5}, {6, 9}};
const QString SegmentNames = QStringLiteral("abcdefg");

QString rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

QImage render(LedLabel &label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The names of the segments lit in the digit cell at the left; fails on a segment neither lit
// nor unlit.
QString litSegments(const QImage &image, int left)
{
    QString lit;
    for (int s = 0; s < 7; ++s) {
        const QRgb c = image.pixel(QPoint(left, Top) + SegmentMiddle[s]);
        if (c == Lit)
            lit += SegmentNames[s];
        else if (c != Unlit)
            qWarning("segment %c of the cell at x = %d is %s", SegmentNames[s].toLatin1(), left, qPrintable(rgb(c)));
    }
    return lit;
}

// How many pixels of colour c run through p in each direction.
QSize runThrough(const QImage &image, QPoint p, QRgb c)
{
    const auto is = [&](int x, int y) { return image.valid(x, y) && (image.pixel(x, y)) == c; };
    int left = p.x(), right = p.x(), top = p.y(), bottom = p.y();
    while (is(left - 1, p.y()))
        --left;
    while (is(right + 1, p.y()))
        ++right;
    while (is(p.x(), top - 1))
        --top;
    while (is(p.x(), bottom + 1))
        ++bottom;
    return {right - left + 1, bottom - top + 1};
}

// Notes the regions of the paint events a widget gets.
class PaintLog : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    QList<QRegion> regions;
};

} // namespace

class TestLedLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void construction()
    {
        LedLabel label;
        QCOMPARE(label.caption(), QStringLiteral("00:00"));
        QCOMPARE(label.sizeHint(), QSize(101, 32));
        QCOMPARE(label.size(), QSize(101, 32));
        QCOMPARE(label.focusPolicy(), Qt::NoFocus);
        const QImage image = render(label);
        QCOMPARE(image.size(), QSize(101, 32));
        for (int left : DigitLeft)
            QCOMPARE(litSegments(image, left), QStringLiteral("abcdef"));
    }

    // Each character in all four digit places of "cc:cc"; the segments not lit are unlit, not dark.
    void segments_data()
    {
        QTest::addColumn<QChar>("character");
        QTest::addColumn<QString>("lit");
        const char *patterns[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
        for (int d = 0; d < 10; ++d)
            QTest::addRow("%d", d) << QChar(u'0' + d) << QString::fromLatin1(patterns[d]);
        QTest::newRow("blank") << QChar(u' ') << QString();
        QTest::newRow("minus") << QChar(u'-') << QStringLiteral("g");
        QTest::newRow("other") << QChar(u'A') << QString();
    }

    void segments()
    {
        QFETCH(QChar, character);
        QFETCH(QString, lit);
        LedLabel label;
        label.setCaption(QString(2, character) + QLatin1Char(':') + QString(2, character));
        const QImage image = render(label);
        for (int left : DigitLeft) {
            QCOMPARE(litSegments(image, left), lit);
            for (int s = 0; s < 7; ++s) {
                if (!lit.contains(SegmentNames[s]))
                    QCOMPARE(rgb(image.pixel(QPoint(left, Top) + SegmentMiddle[s])), rgb(Unlit));
            }
        }
        for (QPoint dot : ColonDots)
            QCOMPARE(runThrough(image, dot, Lit), QSize(2, 2));
    }

    // Horizontal segments 9 × 2, vertical ones 2 × 7, dots 2 × 2, in lit and in unlit cells.
    void segmentSizes_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("lit") << QStringLiteral("88:88") << Lit;
        QTest::newRow("unlit") << QStringLiteral("  :  ") << Unlit;
    }

    void segmentSizes()
    {
        QFETCH(QString, caption);
        QFETCH(QRgb, colour);
        LedLabel label;
        label.setCaption(caption);
        const QImage image = render(label);
        for (int left : DigitLeft) {
            for (int s = 0; s < 7; ++s) {
                const bool horizontal = QStringLiteral("adg").contains(SegmentNames[s]);
                QCOMPARE(runThrough(image, QPoint(left, Top) + SegmentMiddle[s], colour), horizontal ? QSize(9, 2) : QSize(2, 7));
            }
        }
    }

    // Every pixel outside the segments and dots is background: counted over the whole picture.
    void background_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("lit");
        QTest::addColumn<int>("unlit");
        // A digit has 3 horizontal segments of 18 pixels and 4 vertical ones of 14; the colon 8.
        QTest::newRow("88:88") << QStringLiteral("88:88") << 4 * 110 + 8 << 0;
        QTest::newRow("00:00") << QStringLiteral("00:00") << 4 * 92 + 8 << 4 * 18;
        QTest::newRow("blank") << QStringLiteral("  :  ") << 8 << 4 * 110;
        QTest::newRow("empty") << QString() << 0 << 0;
    }

    void background()
    {
        QFETCH(QString, caption);
        QFETCH(int, lit);
        QFETCH(int, unlit);
        LedLabel label;
        label.setCaption(caption);
        const QImage image = render(label);
        QMap<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        }
        QStringList found;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            found << QStringLiteral("%1 %2").arg(rgb(it.key())).arg(it.value());
        QStringList expected{QStringLiteral("%1 %2").arg(rgb(Black)).arg(101 * 32 - lit - unlit)};
        if (unlit)
            expected << QStringLiteral("%1 %2").arg(rgb(Unlit)).arg(unlit);
        if (lit)
            expected << QStringLiteral("%1 %2").arg(rgb(Lit)).arg(lit);
        QCOMPARE(found, expected);
    }

    void colours()
    {
        LedLabel label;
        const QColor lit(255, 160, 0), unlit(64, 40, 0), background(0, 0, 48);
        label.setLitColor(lit);
        label.setUnlitColor(unlit);
        label.setBackgroundColor(background);
        QCOMPARE(label.litColor(), lit);
        QCOMPARE(label.unlitColor(), unlit);
        QCOMPARE(label.backgroundColor(), background);
        label.setCaption(QStringLiteral("11:11"));
        const QImage image = render(label);
        const QPoint cell(DigitLeft[0], Top);
        QCOMPARE(rgb(image.pixel(cell + SegmentMiddle[1])), rgb(lit.rgb()));
        QCOMPARE(rgb(image.pixel(cell + SegmentMiddle[0])), rgb(unlit.rgb()));
        QCOMPARE(rgb(image.pixel(ColonDots[0])), rgb(lit.rgb()));
        QCOMPARE(rgb(image.pixel(0, 0)), rgb(background.rgb()));
    }

    // What the window system is asked to repaint after a caption change: nothing for the same
    // text, otherwise the cells that changed, no more, and afterwards the window shows the new
    // caption as a full repaint would.
    void repaint_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QRegion>("repainted");
        const auto cell = [](int left, int width = 13) { return QRegion(left, Top, width, 20); };
        QTest::newRow("same") << "09:05" << "09:05" << QRegion();
        QTest::newRow("minute") << "09:05" << "09:06" << cell(59);
        QTest::newRow("hour") << "09:59" << "10:00" << (cell(2) + cell(19) + cell(42) + cell(59));
        QTest::newRow("same look") << "A9:05" << "B9:05" << QRegion();
        QTest::newRow("blanked") << "09:05" << " 9:05" << cell(2);
        // Without the colon the last two digits move left, to x = 36 and 53.
        QTest::newRow("colon dropped") << "09:05" << "0905" << cell(36, 36);
        // The colon moves left: "0:00" puts it at x = 19 and the next digit at 25; the last "0"
        // stays at 42, and the old last cell is cleared.
        QTest::newRow("shorter") << "00:00" << "0:00" << (cell(19, 19) + cell(59));
    }

    void repaint()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QRegion, repainted);
        LedLabel label;
        label.setCaption(from);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCoreApplication::processEvents();
        PaintLog log;
        label.installEventFilter(&log);
        label.setCaption(to);
        QCoreApplication::processEvents();
        label.removeEventFilter(&log);
        QCOMPARE(log.regions, repainted.isEmpty() ? QList<QRegion>{} : QList<QRegion>{repainted});

        LedLabel fresh;
        fresh.setCaption(to);
        const QImage shown = label.screen()->grabWindow(label.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, render(fresh));
    }

    // Read as static text named by the caption.
    void accessibleText()
    {
        LedLabel label;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::StaticText);
        QVERIFY(!face->state().focusable);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("00:00"));
        label.setCaption(QStringLiteral("09:05"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("09:05"));
    }

    // Presses on the readout reach the window beneath, which drags itself and opens its menu.
    void mouseGoesToParent()
    {
        struct Window : QWidget
        {
            void mousePressEvent(QMouseEvent *event) override { presses << event->button(); }
            QList<Qt::MouseButton> presses;
        } window;
        auto *label = new LedLabel(&window);
        label->move(2, 6);
        window.resize(160, 44);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mousePress(label, Qt::RightButton, {}, QPoint(10, 10));
        QTest::mouseRelease(label, Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(window.presses, (QList<Qt::MouseButton>{Qt::LeftButton, Qt::RightButton}));
    }
};

QTEST_MAIN(TestLedLabel)
#include "tst_ledlabel.moc"
