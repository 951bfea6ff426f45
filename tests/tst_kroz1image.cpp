// The picture buttons: their pictures, recolouring, transparent drawing, the order of their mouse
// signals, enter/leave pairing, and what assistive tools see of them.
#include "clock/Kroz1_Image.h"
#include "desktop/PngFile.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QApplication>
#include <QDirIterator>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// Converting to RGB32 drops any alpha channel, so pixels can be compared directly with opaque
// qRgb() values. A file that cannot be read gives a null image, which the tests then meet as a
// wrong size or as no pixels.
QImage loadPicture(const QString &name)
{
    return QImage(QStringLiteral(TIKTAK_SOURCE_DIR "/resources/pictures/") + name)
        .convertToFormat(QImage::Format_RGB32);
}

// Colours are compared through this text so that a failed QCOMPARE prints channels such as
// (5,7,59) instead of one large number. Alpha is left out.
QString rgb(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// The letters and Buttons are parallel: the letter at index i names Buttons[i], so "R" at index 1
// is the right button. Extend or reorder both together.
const QString ButtonLetters = QStringLiteral("LRM");
const Qt::MouseButton Buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};

// The letter must be one of ButtonLetters, since indexOf() gives -1 for another letter and that is
// no index into Buttons.
Qt::MouseButton mouseButton(const QString &letter)
{
    return Buttons[ButtonLetters.indexOf(letter)];
}

// The inverse of mouseButton(): the distance from the start of Buttons to the match is the
// letter's index. The button must be in the table, because a failed find gives index 3, one past
// the last letter.
QChar buttonLetter(Qt::MouseButton button)
{
    return ButtonLetters[std::find(std::begin(Buttons), std::end(Buttons), button) - std::begin(Buttons)];
}

// A window holding two picture buttons, A and B, that notes their signals ("A down L", "B enter")
// and counts the context menu requests that reach it.
class Window : public QWidget
{
public:
    // A with its 28x15 picture at (10, 10) and B with its 17x14 picture at (100, 10) leave a gap
    // between and below them, which the mouse test uses as "out".
    Window()
    {
        resize(200, 60);
        a->setObjectName(QStringLiteral("A"));
        b->setObjectName(QStringLiteral("B"));
        a->setPicture(loadPicture(QStringLiteral("close.png")));
        b->setPicture(loadPicture(QStringLiteral("about.png")));
        a->move(10, 10);
        b->move(100, 10);
        // The name is taken from the sender the signal carries, not from the button connected, so
        // a signal that passes the wrong sender shows up as a wrong log entry.
        const auto note = [this](TKroz1_Image *sender, const QString &what) {
            log << sender->objectName() + QLatin1Char(' ') + what;
        };
        for (TKroz1_Image *button : {a, b}) {
            connect(button, &TKroz1_Image::OnMouseEnter, this,
                    [=](TKroz1_Image *s) { note(s, QStringLiteral("enter")); });
            connect(button, &TKroz1_Image::OnMouseLeave, this,
                    [=](TKroz1_Image *s) { note(s, QStringLiteral("leave")); });
            connect(button, &TKroz1_Image::OnClick, this,
                    [=](TKroz1_Image *s) { note(s, QStringLiteral("click")); });
            connect(button, &TKroz1_Image::OnMouseDown, this, [=](TKroz1_Image *s, Qt::MouseButton m) {
                note(s, QStringLiteral("down ") + buttonLetter(m));
            });
            connect(button, &TKroz1_Image::OnMouseUp, this, [=](TKroz1_Image *s, Qt::MouseButton m) {
                note(s, QStringLiteral("up ") + buttonLetter(m));
            });
        }
    }

    // Its own part is gone by the time QWidget's destructor hides the buttons.
    ~Window() override
    {
        // The lambdas append to log, a member that is destroyed before QWidget's destructor runs,
        // so a leave signalled while the buttons are being hidden must no longer reach them.
        a->disconnect(this);
        b->disconnect(this);
    }

    // The enters and leaves, or everything else.
    QString hoverLog() const { return entries(true); }
    QString mouseLog() const { return entries(false); }

    // Any name but "A" gives B, so steps may use only these two names here.
    TKroz1_Image *button(const QString &name) { return name == QLatin1String("A") ? a : b; }

    // The window is the parent and deletes both buttons. Their order of creation is also their Tab
    // order, which the keyboard tests rely on when Tab goes from A to B.
    TKroz1_Image *a = new TKroz1_Image(this);
    TKroz1_Image *b = new TKroz1_Image(this);
    QStringList log;
    int menuRequests = 0;

protected:
    // Qt passes a context menu event up to the parent only if the child ignored it, so a count
    // here shows that the button under the pointer did not take it.
    void contextMenuEvent(QContextMenuEvent *) override { ++menuRequests; }

private:
    // Keeps the entries whose kind matches the flag, in order of arrival. The split lets a mouse
    // test ignore the enters and leaves that moving the pointer brings, but it also hides how the
    // two kinds interleave.
    QString entries(bool hover) const
    {
        QStringList kept;
        for (const QString &entry : log) {
            if ((entry.endsWith(QLatin1String(" enter")) || entry.endsWith(QLatin1String(" leave"))) == hover)
                kept << entry;
        }
        return kept.join(QStringLiteral(", "));
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data first fills the
// rows that its namesake fetches. A new test therefore needs no registration.
class TestKroz1Image : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty colour list means that only the size and the corner pixel are checked for that
    // picture.
    void pictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRgb>>("colours");
        const QRgb navy = qRgb(5, 7, 59), green = qRgb(66, 248, 2);
        QTest::newRow("settings") << "settings.png" << QSize(48, 14) << QList<QRgb>{navy};
        QTest::newRow("alarms") << "alarms.png" << QSize(17, 14) << QList<QRgb>{navy};
        QTest::newRow("about") << "about.png" << QSize(17, 14) << QList<QRgb>{navy, green};
        QTest::newRow("close") << "close.png" << QSize(28, 15) << QList<QRgb>{};
        QTest::newRow("analog face") << "face_analog.png" << QSize(48, 26) << QList<QRgb>{};
        QTest::newRow("digital face") << "face_digital.png" << QSize(48, 26) << QList<QRgb>{};
    }

    // Each picture has its size, a white lower-left pixel, and the colours the clock recolours.
    void pictures()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(QList<QRgb>, colours);
        const QImage picture = loadPicture(file);
        // This check comes first because a failed QCOMPARE leaves the function: no pixel is read
        // from a picture that failed to load.
        QCOMPARE(picture.size(), size);
        // For a 48x14 picture this is pixel (0, 13). The transparency test takes the same corner
        // as the colour that lets the window show through.
        QCOMPARE(rgb(picture.pixel(0, size.height() - 1)), rgb(qRgb(255, 255, 255)));
        for (QRgb c : colours) {
            // Both loops test the flag so that the search ends at the first hit; otherwise the
            // next pixel would overwrite it with false.
            bool found = false;
            for (int y = 0; y < picture.height() && !found; ++y)
                for (int x = 0; x < picture.width() && !found; ++x)
                    found = picture.pixel(x, y) == c;
            QVERIFY2(found, qPrintable(rgb(c)));
        }
    }

    void size()
    {
        TKroz1_Image say;
        // One pixel more each way than the face picture, so the two size checks below cannot be
        // mistaken for each other: a null picture keeps 49x27, a real one makes the button 48x26.
        say.resize(49, 27);
        say.setPicture(QImage());
        QCOMPARE(say.size(), QSize(49, 27));
        say.setPicture(loadPicture(QStringLiteral("face_analog.png")));
        QCOMPARE(say.size(), QSize(48, 26));
        QCOMPARE(say.picture().format(), QImage::Format_RGB32);
        QCOMPARE(say.cursor().shape(), Qt::PointingHandCursor);
    }

    void colorEffect_data()
    {
        // The effects of a row are applied in list order. Exchange swaps green and blue, inversion
        // replaces each channel c by 255 - c, and the rows for 0 and 7 expect no change.
        QTest::addColumn<QList<int>>("effects");
        QTest::addColumn<QRgb>("before");
        QTest::addColumn<QRgb>("after");
        const QRgb navy = qRgb(5, 7, 59), green = qRgb(66, 248, 2), white = qRgb(255, 255, 255);
        QTest::newRow("navy, exchange (1)") << QList<int>{1} << navy << qRgb(5, 59, 7);
        QTest::newRow("navy, exchange (2)") << QList<int>{2} << navy << qRgb(5, 59, 7);
        QTest::newRow("green, exchange") << QList<int>{1} << green << qRgb(66, 2, 248);
        // White has equal green and blue, so the exchange cannot be seen on it.
        QTest::newRow("white, exchange") << QList<int>{1} << white << white;
        // The exchange turns (5, 7, 59) into (5, 59, 7), and inversion then gives 255-5, 255-59,
        // 255-7, which is (250, 196, 248).
        QTest::newRow("navy, exchange then invert (3)") << QList<int>{1, 3} << navy << qRgb(250, 196, 248);
        QTest::newRow("green, invert (4)") << QList<int>{4} << green << qRgb(189, 7, 253);
        QTest::newRow("white, invert") << QList<int>{3} << white << qRgb(0, 0, 0);
        QTest::newRow("navy, effect 0") << QList<int>{0} << navy << navy;
        QTest::newRow("navy, effect 7") << QList<int>{7} << navy << navy;
    }

    // Every pixel of the about tile's colour `before` has colour `after` once the effects are applied.
    void colorEffect()
    {
        QFETCH(QList<int>, effects);
        QFETCH(QRgb, before);
        QFETCH(QRgb, after);
        const QImage original = loadPicture(QStringLiteral("about.png"));
        // The recoloured copy is kept apart from the original because the original still tells
        // which pixels had the colour before.
        QImage picture = original;
        for (int effect : effects)
            ApplyColorEffect(picture, quint16(effect));
        int seen = 0;
        for (int y = 0; y < original.height(); ++y) {
            for (int x = 0; x < original.width(); ++x) {
                if (original.pixel(x, y) != before)
                    continue;
                ++seen;
                QCOMPARE(rgb(picture.pixel(x, y)), rgb(after));
            }
        }
        // Without this the test would pass for a colour that the picture does not contain.
        QVERIFY(seen > 0);
    }

    // Over pixels of every sort: each effect undoes itself, exchange and inversion commute, and
    // effects other than 1 to 4 change nothing.
    void colorEffectAlgebra()
    {
        QImage original(64, 64, QImage::Format_RGB32);
        // The fixed seed gives the same pixels on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        // The random value fills all 32 bits; setting the top byte makes the pixel opaque, as the
        // RGB32 format expects.
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x)
                original.setPixel(x, y, random.generate() | 0xff000000u);
        // Each call starts from a fresh copy of the original and applies its effects from left to
        // right, so {1, 3} is exchange and then inversion.
        const auto applied = [&](std::initializer_list<quint16> effects) {
            QImage picture = original;
            for (quint16 effect : effects)
                ApplyColorEffect(picture, effect);
            return picture;
        };
        for (quint16 effect : {0, 5, 7, 0xffff})
            QCOMPARE(applied({effect}), original);
        // The first check matters as much as the second: an effect that did nothing would also
        // seem to undo itself.
        for (quint16 effect : {1, 2, 3, 4}) {
            QVERIFY(applied({effect}) != original);
            QCOMPARE(applied({effect, effect}), original);
        }
        // The order does not matter because inversion treats every channel alike, whether it is
        // swapped before or after.
        QCOMPARE(applied({1, 3}), applied({3, 1}));
        // This ties the twin numbers together: 2 must act as 1 does, and 4 as 3 does.
        QCOMPARE(applied({2, 4}), applied({1, 3}));

        // A null image has no pixels to walk through; the call has to return and leave it null.
        QImage null;
        ApplyColorEffect(null, 3);
        QVERIFY(null.isNull());
    }

    void transparency_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("effect");
        // Three pictures with three effects make nine rows, named like "about.png, effect 3".
        for (const char *file : {"settings.png", "about.png", "face_digital.png"}) {
            for (int effect : {0, 1, 3})
                QTest::newRow(QByteArray(file).append(", effect ").append(QByteArray::number(effect)).constData())
                    << QString::fromLatin1(file) << effect;
        }
    }

    // Drawn on a coloured window, the pixels of the lower-left colour show the window, the rest the
    // picture, after the picture was recoloured in place too.
    void transparency()
    {
        QFETCH(QString, file);
        QFETCH(int, effect);
        // The check can tell window from picture only while this colour differs from those in the
        // pictures, recoloured or not.
        const QColor behind(201, 99, 53);
        QWidget window;
        window.resize(80, 50);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, behind);
        window.setPalette(palette);
        TKroz1_Image button(&window);
        button.move(7, 5);
        button.setPicture(loadPicture(file));
        // This changes the button's own image through the reference that picture() returns,
        // without a setPicture() call. The button gets no notice of it beyond the update() that
        // follows.
        ApplyColorEffect(button.picture(), quint16(effect));
        button.update();

        const QImage picture = button.picture();
        const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The key is read after the effect. With effect 3 the white corner (255, 255, 255) has
        // become (0, 0, 0), so a button that remembered its key from setPicture() would paint the
        // background black and fail here.
        const QRgb key = picture.pixel(0, picture.height() - 1);
        int shown = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb expected = picture.pixel(x, y) == key ? behind.rgb() : picture.pixel(x, y);
                shown += expected == behind.rgb();
                // The button stands at (7, 5) in the window, so picture pixel (0, 13) is pixel (7,
                // 18) of the shot.
                QVERIFY2(shot.pixel(x + 7, y + 5) == expected,
                         qPrintable(QStringLiteral("at %1,%2: %3, expected %4").arg(x).arg(y)
                                        .arg(rgb(shot.pixel(x + 7, y + 5)), rgb(expected))));
            }
        }
        // The corner pixel always equals the key, so any loaded picture counts at least one; zero
        // means there were no pixels to compare.
        QVERIFY(shown > 0);
    }

    void mouse_data()
    {
        // A step is a verb, a button letter and a place, as in "press L A", while "move" takes
        // only the place. Places are A, B or out; A and B mean the centre of that button. The last
        // column is the number of context menu requests the window should get.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("menus");
        QTest::newRow("left click") << "press L A, release L A" << "A down L, A click, A up L" << 0;
        // A left release away from the button still ends with its up, but without the click. Over
        // the button, the click comes between down and up.
        QTest::newRow("left released outside") << "press L A, move out, release L out"
                                               << "A down L, A up L" << 0;
        QTest::newRow("left out and back") << "press L A, move out, move A, release L A"
                                           << "A down L, A click, A up L" << 0;
        // The left up belongs to the button that was pressed, even when the pointer is over the
        // other one.
        QTest::newRow("left released over B") << "press L A, move B, release L B" << "A down L, A up L" << 0;
        QTest::newRow("right click") << "press R A, release R A" << "A down R, A up R" << 1;
        // Unlike the left one, a right or middle up belongs to the button under the pointer at
        // release, so A hears the down and B the up. Released over neither, it is heard by nobody,
        // as in the next row.
        QTest::newRow("right released over B") << "press R A, move B, release R B" << "A down R, B up R" << 1;
        QTest::newRow("right released outside") << "press R A, move out, release R out" << "A down R" << 1;
        QTest::newRow("middle click") << "press M B, release M B" << "B down M, B up M" << 0;
        QTest::newRow("middle released over A") << "press M B, move A, release M A" << "B down M, A up M" << 0;
        // mouseDClick() sends two presses and two releases. The second pair gives down and up but
        // no second click.
        QTest::newRow("double-click") << "dclick L A" << "A down L, A click, A up L, A down L, A up L" << 0;
        QTest::newRow("right during left") << "press L A, press R A, release R A, release L A"
                                           << "A down L, A down R, A up R, A click, A up L" << 1;
    }

    // Through the window, as the window system delivers them: Qt's grab of the pressed button, its
    // double-click and its context menu request (which the buttons leave to the window) are all
    // part of it.
    void mouse()
    {
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        QFETCH(int, menus);
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWindow *handle = window.windowHandle();
        // Positions are in window coordinates, as the events go to the window handle. A ends at x
        // 37 and y 24 and B starts at x 100, so (60, 45) is on neither.
        const auto at = [&](const QString &where) {
            return where == QLatin1String("out") ? QPoint(60, 45)
                                                 : window.button(where)->geometry().center();
        };
        // Each row starts with the pointer off both buttons, wherever the row before left it.
        QTest::mouseMove(handle, at(QStringLiteral("out")));
        for (const QString &step : steps.split(QStringLiteral(", "))) {
            const QStringList word = step.split(QLatin1Char(' '));
            if (word[0] == QLatin1String("move"))
                QTest::mouseMove(handle, at(word[1]));
            else if (word[0] == QLatin1String("press"))
                QTest::mousePress(handle, mouseButton(word[1]), {}, at(word[2]));
            else if (word[0] == QLatin1String("release"))
                QTest::mouseRelease(handle, mouseButton(word[1]), {}, at(word[2]));
            else if (word[0] == QLatin1String("dclick"))
                QTest::mouseDClick(handle, mouseButton(word[1]), {}, at(word[2]));
        }
        QCOMPARE(window.mouseLog(), expected);
        QCOMPARE(window.menuRequests, menus);
    }

    void hover_data()
    {
        // A step is a verb and a button; drag and release add whether the pointer is in or out of
        // that button.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in and out") << "enter A, leave A, enter A, leave A"
                                    << "A enter, A leave, A enter, A leave";
        // A repeated enter or leave is swallowed, so the signals stay paired.
        QTest::newRow("doubled crossings") << "enter A, enter A, leave A, leave A" << "A enter, A leave";
        QTest::newRow("leave first") << "leave A, enter A" << "A enter";
        QTest::newRow("two buttons") << "enter A, enter B, leave A, leave B"
                                     << "A enter, B enter, A leave, B leave";
        QTest::newRow("hidden") << "enter A, hide A" << "A enter, A leave";
        QTest::newRow("disabled") << "enter A, disable A" << "A enter, A leave";
        QTest::newRow("entered while disabled") << "disable A, enter A, leave A" << "";
        // No new crossing follows the enabling: the button has to notice by itself that the
        // pointer is still on it.
        QTest::newRow("enabled under the pointer") << "enter A, disable A, enable A"
                                                   << "A enter, A leave, A enter";
        QTest::newRow("hidden, shown") << "enter A, hide A, show A, enter A" << "A enter, A leave, A enter";
        // While the button is held, its enters and leaves follow the position of the drag. The
        // release outside adds nothing, since the leave was already signalled.
        QTest::newRow("held, out and in")
            << "enter A, press A, drag A out, drag A in, drag A out, release A out"
            << "A enter, A leave, A enter, A leave";
        // B's crossings during A's hold are not signalled as they happen. At the end only B's
        // final state counts: the pointer is on it, so it gets one enter instead of two.
        QTest::newRow("held, others wait")
            << "enter A, press A, drag A out, enter B, leave B, enter B, release A out"
            << "A enter, A leave, B enter";
        // Here B was left again before the release, so nothing is owed to it.
        QTest::newRow("held, other left again")
            << "enter A, press A, drag A out, enter B, leave B, release A out"
            << "A enter, A leave";
        // Hiding the held button must not keep B waiting for good, nor give A a second leave after
        // the one from the drag.
        QTest::newRow("held, hidden")
            << "enter A, press A, drag A out, enter B, hide A, release A out"
            << "A enter, A leave, B enter";
        QTest::newRow("after a click") << "enter A, press A, release A in, leave A, enter B"
                                       << "A enter, A leave, B enter";
    }

    // Crossings sent straight to the buttons, in any order: each button hears enter and leave in turn,
    // and while the left button is held on one, only that one hears of the pointer.
    void hover()
    {
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QString &step : steps.split(QStringLiteral(", "))) {
            const QStringList word = step.split(QLatin1Char(' '));
            TKroz1_Image *button = window.button(word[1]);
            // Both points are in the button's own coordinates, where its rectangle starts at (0,
            // 0), so (-5, -5) is outside whatever the picture's size.
            const QPoint inside = button->rect().center(), outside(-5, -5);
            if (word[0] == QLatin1String("enter")) {
                button->setAttribute(Qt::WA_UnderMouse); // as Qt marks the widget it sends an enter
                QEnterEvent enter(inside, button->mapTo(&window, inside), button->mapToGlobal(inside));
                // sendEvent() delivers at once and past Qt's own tracking of the pointer, which is
                // what makes doubled and misordered crossings possible here.
                QCoreApplication::sendEvent(button, &enter);
            } else if (word[0] == QLatin1String("leave")) {
                // Cleared before the event goes out, so that the button sees the same state in its
                // handler as with a real leave.
                button->setAttribute(Qt::WA_UnderMouse, false);
                QEvent leave(QEvent::Leave);
                QCoreApplication::sendEvent(button, &leave);
            } else if (word[0] == QLatin1String("press")) {
                QTest::mousePress(button, Qt::LeftButton, {}, inside);
            } else if (word[0] == QLatin1String("drag")) {
                QTest::mouseMove(button, word[2] == QLatin1String("in") ? inside : outside);
            } else if (word[0] == QLatin1String("release")) {
                QTest::mouseRelease(button, Qt::LeftButton, {},
                                    word[2] == QLatin1String("in") ? inside : outside);
            } else if (word[0] == QLatin1String("hide")) {
                button->hide();
            } else if (word[0] == QLatin1String("show")) {
                button->show();
            } else if (word[0] == QLatin1String("disable")) {
                button->setEnabled(false);
            } else if (word[0] == QLatin1String("enable")) {
                button->setEnabled(true);
            }
        }
        QCOMPARE(window.hoverLog(), expected);
    }

    // When the whole window goes, the leave waits for the event loop: a window merely hidden hears
    // it then, a window being destroyed (its own part already gone) never does.
    void windowGoes()
    {
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The three positions describe one point: (5, 5) in button A, which stands at (10, 10), is
        // (15, 15) in the window.
        QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), window.mapToGlobal(QPoint(15, 15)));
        QCoreApplication::sendEvent(window.a, &enter);
        window.hide();
        // QTRY_COMPARE runs the event loop until the log matches or time runs out; a plain
        // QCOMPARE would look before the delayed leave had come.
        QTRY_COMPARE(window.hoverLog(), QStringLiteral("A enter, A leave"));

        // The flag is set in the derived destructor, before QWidget's destructor deletes the child
        // button, so it marks the moment from which a handler would be using a half-destroyed
        // window.
        struct Dying : QWidget
        {
            ~Dying() override { *gone = true; }
            bool *gone = nullptr;
        };
        bool gone = false, heardWhenGone = false;
        auto *dying = new Dying;
        dying->gone = &gone;
        auto *button = new TKroz1_Image(dying);
        // Using |= keeps a late leave on record even if others follow. Both flags are captured by
        // reference and are declared before the window so that they outlive it.
        connect(button, &TKroz1_Image::OnMouseLeave, dying, [&] { heardWhenGone |= gone; });
        dying->show();
        QVERIFY(QTest::qWaitForWindowExposed(dying));
        QCoreApplication::sendEvent(button, &enter);
        delete dying;
        // Gives a leave still waiting in the queue its chance to arrive before the check.
        QCoreApplication::processEvents();
        QVERIFY(!heardWhenGone);
    }

    // Screen readers see a push button named by its hint, and pressing it clicks it.
    void accessibility()
    {
        Window window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString hint = QStringLiteral("Сказать время");
        window.a->setHint(hint);
        QCOMPARE(window.a->toolTip(), hint);

        // Qt keeps this interface in its own cache and owns it, so the test must not delete it.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(window.a);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Button);
        QCOMPARE(face->text(QAccessible::Name), hint);
        QAccessibleActionInterface *actions = face->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

        // The press on the disabled button must be dropped, not put off: were it only delayed, the
        // log would show two clicks once the button is enabled again.
        window.a->setEnabled(false);
        actions->doAction(QAccessibleActionInterface::pressAction());
        window.a->setEnabled(true);
        actions->doAction(QAccessibleActionInterface::pressAction());
        // The action may take effect only when the event loop runs, hence the waiting comparison.
        // The second look, after more events, catches a click that comes too late or twice.
        QTRY_COMPARE(window.mouseLog(), QStringLiteral("A down L, A click, A up L"));
        QCoreApplication::processEvents();
        QCOMPARE(window.mouseLog(), QStringLiteral("A down L, A click, A up L"));
    }

    // The keyboard: Tab reaches a button, Space and Return (and the keypad's Enter) press it as
    // a left click does; other keys, and Space with a modifier, do not; a held key presses once.
    void keyboard_data()
    {
        // Keys and modifiers travel as plain int, because QFETCH needs exactly the type the column
        // was declared with. An empty log means the key must do nothing.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QString>("log");
        const QString click = QStringLiteral("B down L, B click, B up L");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << click;
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << click;
        // The keypad's Enter carries KeypadModifier, so a button that refused every modifier would
        // miss it.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << click;
        QTest::newRow("held Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << QString();
        QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << false << QString();
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false << QString();
    }
    void keyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, log);
        Window window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // TabFocus means that Tab can reach the button but a mouse click does not move the focus
        // to it.
        QCOMPARE(window.a->focusPolicy(), Qt::TabFocus);
        // A gets the focus first so that one Tab has a known start and must end on B.
        window.a->setFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.b);
        // Built by hand because the auto-repeat flag is needed. No release is ever sent, so the
        // whole of down, click and up has to come from the press alone.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        QApplication::sendEvent(window.b, &press);
        QCOMPARE(window.mouseLog(), log);
    }

    // The focus frame shows when the keyboard moved the focus in the window, as Qt's own buttons
    // show theirs; not when the button only has the focus of a window just activated. Elsewhere
    // the picture is as it was.
    void focusFrame()
    {
        Window window;
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The reference picture, taken before the test gives B the focus.
        const QImage plain = window.b->grab().toImage();
        // Focus given for this reason stands for a window being activated: the button has the
        // focus, yet must look the same as before.
        window.b->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(window.b->hasFocus());
        QCOMPARE(window.b->grab().toImage(), plain);
        // The focus goes back to A so that the Tab that follows is a real keyboard move to B.
        window.a->setFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Tab); // as Tab does it
        QCOMPARE(QApplication::focusWidget(), window.b);
        // Qt sets this attribute on the window when the keyboard moves the focus. Checking it here
        // separates a Tab that was not registered from a frame that was not drawn.
        QVERIFY(window.testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage framed = window.b->grab().toImage();
        QVERIFY(framed != plain);
        // The frame is the outermost pixels only.
        for (int y = 1; y < plain.height() - 1; ++y) {
            // For the 17x14 picture this compares x from 1 to 15 and y from 1 to 12, everything
            // but the one-pixel border.
            for (int x = 1; x < plain.width() - 1; ++x)
                QCOMPARE(framed.pixel(x, y), plain.pixel(x, y));
        }
        // Two opposite corners, (0, 0) and (16, 13) in the 17x14 picture, must be pure black or
        // pure white.
        const QList<QRgb> corners = {framed.pixel(0, 0), framed.pixel(framed.width() - 1, framed.height() - 1)};
        for (const QRgb c : corners)
            QVERIFY2(c == qRgb(255, 255, 255) || c == qRgb(0, 0, 0), qPrintable(rgb(c)));
        // Leaving the button takes its frame with it.
        QTest::keyClick(&window, Qt::Key_Tab);
        // B is the last in the Tab order, so Tab wraps round to A.
        QCOMPARE(QApplication::focusWidget(), window.a);
        QCOMPARE(window.b->grab().toImage(), plain);
    }

    // The program's own pictures and icons come out of its PNG reader pixel for pixel as out of
    // Qt's, opaque ones without an alpha channel; what is not a whole PNG comes out null.
    void pngFiles()
    {
        int read = 0;
        for (const QString &folder : {QStringLiteral(":/pictures"), QStringLiteral(":/icons")}) {
            QDirIterator files(folder, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString name = files.next();
                const QImage got = readPng(name);
                const QImage qt(name);
                QVERIFY2(!got.isNull() && !qt.isNull(), qPrintable(name));
                // The expected format follows from Qt's own reading of the same file: ARGB32 if
                // that has an alpha channel, RGB32 if not.
                QCOMPARE(got.format(), qt.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
                // Qt may choose another format for the same picture, such as an indexed one, so
                // its image is converted first and only the pixels are compared.
                QVERIFY2(got == qt.convertToFormat(got.format()), qPrintable(name));
                ++read;
            }
        }
        // If the resources were not built in, the loops would find no files and pass; the minimum
        // count rules that out.
        QVERIFY(read >= 10);

        QFile whole(QStringLiteral(":/pictures/face_digital.png"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray png = whole.readAll();
        QTemporaryDir dir;
        // A file cut off halfway, one with a foreign signature and an empty one.
        for (const QByteArray &broken : {png.left(png.size() / 2), QByteArray("GIF89a not a png"), QByteArray()}) {
            // All three cases reuse one name, so the file is truncated on opening; otherwise the
            // end of a longer case would remain behind a shorter one.
            QFile f(dir.filePath(QStringLiteral("broken.png")));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(broken);
            // Closing writes out what QFile still buffers, so readPng() sees the complete content.
            f.close();
            QVERIFY(readPng(f.fileName()).isNull());
        }
        QVERIFY(readPng(dir.filePath(QStringLiteral("missing.png"))).isNull());
    }
};

// Supplies a main() that creates a QApplication, which widgets need, and runs the test slots. The
// .moc include after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestKroz1Image)
#include "tst_kroz1image.moc"
