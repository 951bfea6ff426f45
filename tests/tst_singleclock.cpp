// One clock at a time when one ends as another starts: the lock waits for a holder that lets go
// within the time given, and the bus service of a clock that is ending refuses at once, with its
// own error, instead of keeping a call waiting or answering it. On the private session bus of
// tests/with-pulse.sh.
#include "platform/ClockService.h"
#include "platform/InstanceLock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

class TestSingleClock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void lockWithAFallback_data()
    {
        QTest::addColumn<bool>("firstInFolder");  // the folder usable when the first clock starts
        QTest::addColumn<bool>("secondInFolder"); // and when the second does
        QTest::newRow("folder usable") << true << true;
        QTest::newRow("folder unusable") << false << false;
        QTest::newRow("folder usable again for the second") << false << true;
    }

    // A settings folder where no lock file can be made (read-only) still keeps to one clock: the
    // lock is taken in the state folder, and a clock that finds the settings folder usable again
    // still gives way to one that took that one.
    void lockWithAFallback()
    {
        QFETCH(bool, firstInFolder);
        QFETCH(bool, secondInFolder);
        const QString dir = m_dir.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/settings")));
        QFile blocker(dir + QStringLiteral("/unusable")); // a file where the folder would be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        const QString usable = dir + QStringLiteral("/settings/tiktak.lock");
        const QString unusable = dir + QStringLiteral("/unusable/tiktak.lock");
        const QString fallback = dir + QStringLiteral("/state/tiktak.lock");
        const InstanceLock first(firstInFolder ? usable : unusable, fallback);
        QCOMPARE(first.state(), InstanceLock::State::Held);
        const InstanceLock second(secondInFolder ? usable : unusable, fallback);
        QCOMPARE(second.state(), InstanceLock::State::HeldElsewhere);
        QCOMPARE(second.holder(), qint64(::getpid()));
    }

    void lockWaitsForItsHolder_data()
    {
        QTest::addColumn<int>("holdMs");   // how long the other holder keeps the lock; -1: throughout
        QTest::addColumn<int>("withinMs"); // how long the second one waits for it
        QTest::addColumn<bool>("held");    // whether the second one has it in the end

        QTest::newRow("let go while waited for") << 150 << 2000 << true;
        QTest::newRow("held throughout") << -1 << 300 << false;
        QTest::newRow("let go too late") << 600 << 200 << false;
    }

    void lockWaitsForItsHolder()
    {
        QFETCH(int, holdMs);
        QFETCH(int, withinMs);
        QFETCH(bool, held);
        const QString path = m_dir.filePath(QStringLiteral("%1/tiktak.lock").arg(QTest::currentDataTag()));
        // flock belongs to the open file, so a second one in this process is kept out as another
        // process's would be.
        auto holder = std::make_unique<InstanceLock>(path);
        QCOMPARE(holder->state(), InstanceLock::State::Held);
        InstanceLock waiter(path);
        QCOMPARE(waiter.state(), InstanceLock::State::HeldElsewhere);
        QCOMPARE(waiter.holder(), qint64(::getpid()));

        QElapsedTimer waited;
        waited.start();
        std::thread lettingGo;
        if (holdMs >= 0)
            lettingGo = std::thread([&holder, holdMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                holder.reset();
            });
        const InstanceLock::State state = waiter.waitWhileHeldElsewhere(std::chrono::milliseconds(withinMs));
        const qint64 ms = waited.elapsed();
        if (lettingGo.joinable())
            lettingGo.join();

        QCOMPARE(state, held ? InstanceLock::State::Held : InstanceLock::State::HeldElsewhere);
        QCOMPARE(waiter.state(), state);
        if (held) {
            QVERIFY2(ms >= holdMs && ms < holdMs + 500, qPrintable(QString::number(ms)));
            // Its id is in the file now, for the next one to name.
            InstanceLock third(path);
            QCOMPARE(third.state(), InstanceLock::State::HeldElsewhere);
            QCOMPARE(third.holder(), qint64(::getpid()));
        } else {
            QVERIFY2(ms >= withinMs && ms < withinMs + 500, qPrintable(QString::number(ms)));
            QCOMPARE(waiter.holder(), qint64(::getpid()));
        }
    }

    void callsAsTheClockEnds_data()
    {
        QTest::addColumn<bool>("endingFirst"); // the clock asked to end (a signal) before it is attached
        QTest::addColumn<bool>("attach");      // what comes next: attached, or withdrawn (closed)
        QTest::addColumn<bool>("answered");    // Activate answered, and the clock shown

        QTest::newRow("waiting, then attached") << false << true << true;
        QTest::newRow("waiting, then withdrawn") << false << false << false;
        QTest::newRow("asked to end, then attached") << true << true << false;
    }

    // An Activate made while the clock is not attached yet, from a connection of its own as a
    // second start would make it.
    void callsAsTheClockEnds()
    {
        QFETCH(bool, endingFirst);
        QFETCH(bool, attach);
        QFETCH(bool, answered);
        ClockService service;
        QCOMPARE(service.claim(), ClockService::Claim::Owned);
        QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QTest::currentDataTag());
        const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QTest::currentDataTag()); });
        QVERIFY(caller.isConnected());
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(ClockService::BusName),
                                                           QString::fromLatin1(ClockService::ObjectPath),
                                                           QString::fromLatin1(ClockService::Interface),
                                                           QStringLiteral("Activate"));
        call.setArguments({QVariantMap()});
        const QDBusPendingCall pending = caller.asyncCall(call, 5000);
        QTest::qWait(200);
        QVERIFY2(!pending.isFinished(), "answered before the clock was attached");

        bool shown = false;
        std::atomic<bool> ending = endingFirst;
        QElapsedTimer sinceStep;
        sinceStep.start();
        if (attach)
            service.attach({[&shown] { shown = true; }, {}, {}, {}, [&ending] { return ending.load(); }});
        else
            service.withdraw();
        QTRY_VERIFY_WITH_TIMEOUT(pending.isFinished(), 2000);
        QVERIFY2(sinceStep.elapsed() < 500, qPrintable(QString::number(sinceStep.elapsed())));
        QTest::qWait(50); // the show, had it been asked for, has run by now
        const QDBusMessage reply = pending.reply();
        if (answered) {
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            QVERIFY(shown);
        } else {
            QCOMPARE(reply.errorName(), QString::fromLatin1(ClockService::EndingError));
            QVERIFY(!shown);
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleClock)
#include "tst_singleclock.moc"
