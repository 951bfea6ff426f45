// Do-not-disturb as the desktops tell it, with desktop services of the test's own on the private
// session bus (a second connection of this process) and GNOME's setting in GSettings' keyfile
// backend, or without GNOME's schema; and the announcements, which keep quiet while it is on.
#include "clock/Kroz1_Image.h"
#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "platform/DoNotDisturb.h"
#include "RecordingPlayer.h"
#include "TestKit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Notifications = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString Xfconf = QStringLiteral("org.xfce.Xfconf");
const QString XfconfPath = QStringLiteral("/org/xfce/Xfconf");

// A desktop's service on its own bus connection: it answers each read of its do-not-disturb value
// with `value` (none: an error, as for a property it does not have), or never answers; and it
// tells of changes as the desktop does.
class FakeDesktop : public QDBusVirtualObject
{
public:
    enum class Answer { Value, Error, Never };

    FakeDesktop(const QString &service, const QString &path)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, service))
        , m_service(service)
        , m_path(path)
    {
        m_bus.registerVirtualObject(path, this);
        // A notification server other than dunst has none of dunst's properties.
        if (service == QStringLiteral("org.freedesktop.Notifications"))
            properties.insert(QStringLiteral("paused"), QVariant());
    }
    ~FakeDesktop() override
    {
        leave();
        m_bus.unregisterObject(m_path);
        QDBusConnection::disconnectFromBus(m_service);
    }

    bool own() { return m_bus.registerService(m_service); }
    void leave() { m_bus.unregisterService(m_service); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        reads << message.interface() + u'.' + message.member() + u' '
                + message.arguments().value(0).toString() + u' ' + message.arguments().value(1).toString();
        // A property of its own value, or `value`.
        const QString property = message.arguments().value(1).toString();
        const QVariant answered = properties.contains(property) ? properties.value(property) : value;
        if (answer == Answer::Never)
            unanswered << message;
        else if (answer == Answer::Error || !answered.isValid())
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such property")));
        else
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(answered))));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    // Answers a read held back, now, with `answer`.
    void answerLate(const QVariant &answer)
    {
        const QDBusMessage message = unanswered.takeFirst();
        m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(answer))));
    }

    void send(const QString &interface, const QString &member, const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(m_path, interface, member);
        signal.setArguments(arguments);
        m_bus.send(signal);
    }

    QVariant value;
    QHash<QString, QVariant> properties; // by name, answered instead of `value` (none: an error)
    Answer answer = Answer::Value;
    QStringList reads;
    QList<QDBusMessage> unanswered;

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
};

// The notification server's change of "Inhibited", as KDE Plasma sends it.
void inhibit(FakeDesktop &server, bool on)
{
    server.value = on;
    server.send(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                {Notifications, QVariantMap{{QStringLiteral("Inhibited"), on}}, QStringList()});
}

// dunst's change of "paused" (dunstctl set-paused), on its interface of the notification server's
// object.
void pause(FakeDesktop &server, bool on)
{
    server.properties[QStringLiteral("paused")] = on;
    server.send(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                {QStringLiteral("org.dunstproject.cmd0"), QVariantMap{{QStringLiteral("paused"), on}}, QStringList()});
}

void xfconfChanged(FakeDesktop &daemon, const QString &channel, const QString &property, bool on)
{
    daemon.send(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("PropertyChanged"),
                {channel, property, QVariant::fromValue(QDBusVariant(on))});
}

// Lets the bus deliver what is on its way: a round trip through the bus daemon and back.
void settle()
{
    QDBusConnection::sessionBus().interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
    QTest::qWait(100);
}

// Services that the bus offers to start when a call for them comes (D-Bus activation). Each, once
// started, only leaves a file named after it in `marks` and fails without taking its name, which
// the bus reports at once to the call that started it. They are withdrawn again when this object
// goes.
class OfferedServices
{
public:
    OfferedServices(const QStringList &names, const QString &marks)
        : m_dir(qEnvironmentVariable("TIKTAK_BUS_SERVICES"))
        , m_names(names)
    {
        for (const QString &name : names) {
            writeBytes(fileOf(name), QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh -c 'touch \"$0\"; exit 1' %2/%1\n")
                                         .arg(name, marks)
                                         .toUtf8());
        }
        reload();
    }
    ~OfferedServices()
    {
        for (const QString &name : std::as_const(m_names))
            QFile::remove(fileOf(name));
        reload();
    }

private:
    QString fileOf(const QString &name) const { return m_dir + u'/' + name + QStringLiteral(".service"); }

    // The bus reads its service folder again now, not when it next notices the change.
    static void reload()
    {
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    }

    QString m_dir;
    QStringList m_names;
};

// Set for a second process of the suite, which runs one case alone in an environment of its own.
constexpr char Alone[] = "TIKTAK_TEST_ALONE";

bool alone()
{
    return qEnvironmentVariableIsSet(Alone);
}

// Whether GIO's library is in this process's memory.
bool gioLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgio-2.0");
}

} // namespace

class TestDoNotDisturb : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_errors;

    // Runs the current case, with its current row, in a process of its own with `env`, and checks
    // that it passed there.
    void runAlone(QProcessEnvironment env)
    {
        env.insert(QString::fromLatin1(Alone), QStringLiteral("1"));
        QProcess suite;
        suite.setProcessEnvironment(env);
        suite.setProcessChannelMode(QProcess::MergedChannels);
        const QString testCase = QString::fromLatin1(QTest::currentTestFunction()) + u':' + QString::fromUtf8(QTest::currentDataTag());
        suite.start(QCoreApplication::applicationFilePath(), {testCase});
        QVERIFY(suite.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(suite.readAll());
        QVERIFY2(suite.exitStatus() == QProcess::NormalExit && suite.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestDoNotDisturb::%1)").arg(QString(testCase).replace(u':', u'('))),
                 qPrintable(output));
    }

    // GNOME's key as `gsettings set` writes it, through the same keyfile backend.
    void setBanners(bool shown)
    {
        QProcess gsettings;
        gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.notifications"),
                                                     QStringLiteral("show-banners"),
                                                     shown ? QStringLiteral("true") : QStringLiteral("false")});
        QVERIFY(gsettings.waitForFinished(10000));
        QCOMPARE(gsettings.exitCode(), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // GIO reads these when it is first used: at the first start().
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("GSETTINGS_BACKEND", "keyfile");
        if (!alone()) // GNOME's setting is followed only where a case says the session is GNOME's
            qunsetenv("XDG_CURRENT_DESKTOP");
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under tests/with-pulse.sh, which gives a bus");
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
    }

    // The first read of each desktop's value, and what it makes of every kind of answer.
    void firstRead_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("on");
        const int value = int(FakeDesktop::Answer::Value);
        QTest::newRow("inhibited") << Notifications << QVariant(true) << value << true;
        QTest::newRow("not inhibited") << Notifications << QVariant(false) << value << false;
        QTest::newRow("no such property") << Notifications << QVariant() << value << false;
        QTest::newRow("not a boolean") << Notifications << QVariant(QStringLiteral("true")) << value << false;
        QTest::newRow("an error") << Notifications << QVariant(true) << int(FakeDesktop::Answer::Error) << false;
        QTest::newRow("no answer") << Notifications << QVariant(true) << int(FakeDesktop::Answer::Never) << false;
        QTest::newRow("xfce on") << Xfconf << QVariant(true) << value << true;
        QTest::newRow("xfce off") << Xfconf << QVariant(false) << value << false;
        QTest::newRow("xfce, never set") << Xfconf << QVariant() << value << false;
    }
    void firstRead()
    {
        QFETCH(QString, service);
        QFETCH(QVariant, value);
        QFETCH(int, answer);
        QFETCH(bool, on);
        FakeDesktop desktop(service, service == Notifications ? NotificationsPath : XfconfPath);
        desktop.value = value;
        desktop.answer = FakeDesktop::Answer(answer);
        QVERIFY(desktop.own());
        DoNotDisturb dnd;
        QElapsedTimer started;
        started.start();
        dnd.start();
        QVERIFY2(started.elapsed() < 1000, "start waited for the desktop");
        // The notification server is asked for its own property and for dunst's.
        const QStringList reads = service == Notifications
            ? QStringList{QStringLiteral("org.freedesktop.DBus.Properties.Get org.freedesktop.Notifications Inhibited"),
                          QStringLiteral("org.freedesktop.DBus.Properties.Get org.dunstproject.cmd0 paused")}
            : QStringList{QStringLiteral("org.xfce.Xfconf.GetProperty xfce4-notifyd /do-not-disturb")};
        QTRY_COMPARE(desktop.reads.size(), reads.size());
        QCOMPARE(desktop.reads, reads);
        if (on)
            QTRY_VERIFY(dnd.isOn());
        settle();
        QCOMPARE(dnd.isOn(), on);
    }

    // No desktop service running: off, and nothing is started on the bus to ask, though the bus
    // offers to start both services.
    void noDesktop()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("TIKTAK_BUS_SERVICES"),
                 "run under tests/with-pulse.sh, whose bus offers the services in $TIKTAK_BUS_SERVICES");
        QTemporaryDir marks;
        const QStringList names{Notifications, Xfconf};
        const OfferedServices offered(names, marks.path());
        const QStringList activatable = QDBusConnection::sessionBus().interface()->activatableServiceNames();
        for (const QString &name : names)
            QVERIFY2(activatable.contains(name), qPrintable(name + QStringLiteral(" is not offered by the bus")));

        DoNotDisturb dnd;
        dnd.start();
        settle();
        QTest::qWait(500); // a service started would have left its mark by now
        QVERIFY(!dnd.isOn());
        QCOMPARE(QDir(marks.path()).entryList(QDir::Files), QStringList());
        for (const QString &name : names)
            QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(name));

        // The services are really there to be started: asked for, each leaves its mark.
        for (const QString &name : names) {
            QDBusConnection::sessionBus().interface()->startService(name);
            QVERIFY2(QFile::exists(marks.filePath(name)), qPrintable(name + QStringLiteral(" was not started")));
        }
    }

    // Followed through the change signals, and through the servers coming and going.
    void followsTheNotificationServer()
    {
        DoNotDisturb dnd;
        QSignalSpy changes(&dnd, &DoNotDisturb::changed);
        dnd.start();
        auto server = std::make_unique<FakeDesktop>(Notifications, NotificationsPath);
        server->value = true;
        QVERIFY(server->own()); // started after the clock: read as it comes
        QTRY_VERIFY(dnd.isOn());
        inhibit(*server, false);
        QTRY_VERIFY(!dnd.isOn());
        inhibit(*server, true);
        QTRY_VERIFY(dnd.isOn());
        // Another interface's change of a property of the same name is not the server's.
        server->send(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                     {QStringLiteral("org.example.Other"), QVariantMap{{QStringLiteral("Inhibited"), false}}, QStringList()});
        settle();
        QVERIFY(dnd.isOn());
        // Only said to have changed: read again.
        server->value = false;
        server->send(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                     {Notifications, QVariantMap(), QStringList{QStringLiteral("Inhibited")}});
        QTRY_VERIFY(!dnd.isOn());
        inhibit(*server, true);
        QTRY_VERIFY(dnd.isOn());
        server.reset(); // the server ends
        QTRY_VERIFY(!dnd.isOn());
        QCOMPARE(changes.size(), 6);
    }

    // dunst, which has no "Inhibited": its "paused", read at start and followed through its change
    // signal; the same name on another interface, or another of dunst's properties, is not it.
    void followsDunst_data()
    {
        QTest::addColumn<bool>("pausedAtStart");
        QTest::newRow("paused when the clock starts") << true;
        QTest::newRow("running when the clock starts") << false;
    }
    void followsDunst()
    {
        QFETCH(bool, pausedAtStart);
        FakeDesktop dunst(Notifications, NotificationsPath);
        dunst.properties = {{QStringLiteral("Inhibited"), QVariant()}, {QStringLiteral("paused"), pausedAtStart}};
        QVERIFY(dunst.own());
        DoNotDisturb dnd;
        QSignalSpy changes(&dnd, &DoNotDisturb::changed);
        dnd.start();
        QTRY_COMPARE(dunst.reads.size(), 2);
        settle();
        QCOMPARE(dnd.isOn(), pausedAtStart);
        pause(dunst, !pausedAtStart);
        QTRY_COMPARE(dnd.isOn(), !pausedAtStart);
        pause(dunst, true);
        QTRY_VERIFY(dnd.isOn());
        dunst.send(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                   {Notifications, QVariantMap{{QStringLiteral("paused"), false}}, QStringList()});
        dunst.send(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                   {QStringLiteral("org.dunstproject.cmd0"), QVariantMap{{QStringLiteral("displayed_length"), 0u}},
                    QStringList()});
        settle();
        QVERIFY(dnd.isOn());
        // Only said to have changed: read again.
        dunst.properties[QStringLiteral("paused")] = false;
        dunst.send(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                   {QStringLiteral("org.dunstproject.cmd0"), QVariantMap(), QStringList{QStringLiteral("paused")}});
        QTRY_VERIFY(!dnd.isOn());
        pause(dunst, true);
        QTRY_VERIFY(dnd.isOn());
        dunst.leave(); // dunst ends
        QTRY_VERIFY(!dnd.isOn());
        QVERIFY(changes.size() >= 4);
    }

    // The real dunst (Debian 12's 1.9, on a display of its own): `dunstctl set-paused` is followed,
    // and its server has no "Inhibited" to be read instead.
    void followsRealDunst()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty(), "tools/deps.sh installs dunst");
        QProcess xvfb;
        xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        xvfb.setStandardErrorFile(QProcess::nullDevice());
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
        const auto endXvfb = qScopeGuard([&] {
            xvfb.kill();
            xvfb.waitForFinished();
        });
        QVERIFY(xvfb.waitForReadyRead(20000));
        const QString display = u':' + QString::fromLatin1(xvfb.readLine()).trimmed();
        QProcess dunst;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        dunst.setProcessEnvironment(env);
        dunst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        dunst.setStandardOutputFile(QProcess::nullDevice());
        dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), QStringLiteral("/dev/null")});
        const auto endDunst = qScopeGuard([&] {
            dunst.kill();
            dunst.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(Notifications), 20000);
        const auto dunstctl = [](const QString &argument) {
            QProcess ctl;
            ctl.start(QStringLiteral("dunstctl"), {QStringLiteral("set-paused"), argument});
            return ctl.waitForFinished(10000) && ctl.exitStatus() == QProcess::NormalExit && ctl.exitCode() == 0;
        };

        QVERIFY(dunstctl(QStringLiteral("true")));
        DoNotDisturb dnd;
        dnd.start();
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), 10000); // paused when the clock starts
        QVERIFY(dunstctl(QStringLiteral("false")));
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isOn(), 10000);
        QVERIFY(dunstctl(QStringLiteral("true")));
        QTRY_VERIFY_WITH_TIMEOUT(dnd.isOn(), 10000);
        dunst.kill(); // a server that ends is off
        QTRY_VERIFY_WITH_TIMEOUT(!dnd.isOn(), 10000);

        // No "Inhibited" on dunst's server, which is why its own property is read.
        dunst.waitForFinished();
        dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), QStringLiteral("/dev/null")});
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(Notifications), 20000);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            Notifications, NotificationsPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
            << Notifications << QStringLiteral("Inhibited"));
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        dunst.kill();
        dunst.waitForFinished();
    }

    // A read answered after a change signal came is stale: the signal holds.
    void lateAnswerDoesNotUndoAChange()
    {
        FakeDesktop server(Notifications, NotificationsPath);
        server.answer = FakeDesktop::Answer::Never;
        QVERIFY(server.own());
        DoNotDisturb dnd;
        dnd.start();
        QTRY_COMPARE(server.unanswered.size(), 2); // "Inhibited", and dunst's "paused"
        inhibit(server, true);
        QTRY_VERIFY(dnd.isOn());
        server.answerLate(false);
        settle();
        QVERIFY(dnd.isOn());
    }

    void followsXfce()
    {
        FakeDesktop daemon(Xfconf, XfconfPath);
        daemon.value = false;
        QVERIFY(daemon.own());
        DoNotDisturb dnd;
        dnd.start();
        QTRY_COMPARE(daemon.reads.size(), 1);
        xfconfChanged(daemon, QStringLiteral("xfce4-notifyd"), QStringLiteral("/do-not-disturb"), true);
        QTRY_VERIFY(dnd.isOn());
        // Other settings of the daemon, and the same name in another channel, change nothing.
        xfconfChanged(daemon, QStringLiteral("xfce4-notifyd"), QStringLiteral("/theme"), false);
        xfconfChanged(daemon, QStringLiteral("xfce4-panel"), QStringLiteral("/do-not-disturb"), false);
        settle();
        QVERIFY(dnd.isOn());
        daemon.send(QStringLiteral("org.xfce.Xfconf"), QStringLiteral("PropertyRemoved"),
                    {QStringLiteral("xfce4-notifyd"), QStringLiteral("/do-not-disturb")});
        QTRY_VERIFY(!dnd.isOn());
    }

    // GNOME: banners hidden is do-not-disturb, read at start and followed while the clock runs;
    // on while any desktop says so.
    void followsGnome()
    {
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        const auto session = qScopeGuard([] { qunsetenv("XDG_CURRENT_DESKTOP"); });
        setBanners(false);
        DoNotDisturb dnd;
        dnd.start();
        // Read at start; this process's settings backend may still be taking the change in.
        QTRY_VERIFY(dnd.isOn());
        setBanners(true);
        QTRY_VERIFY(!dnd.isOn());
        setBanners(false);
        QTRY_VERIFY(dnd.isOn());
        FakeDesktop server(Notifications, NotificationsPath);
        server.value = false;
        QVERIFY(server.own());
        QTRY_COMPARE(server.reads.size(), 2); // "Inhibited", and dunst's "paused"
        settle();
        QVERIFY(dnd.isOn());
        setBanners(true);
        QTRY_VERIFY(!dnd.isOn());
        inhibit(server, true);
        QTRY_VERIFY(dnd.isOn());
    }

    // GNOME's schema not installed, though its key says banners hidden: off, no crash, no error,
    // and the notification server is followed all the same. Where the schemas are is read once
    // per process, at the first start(), so the case runs in a process of its own: this suite
    // again, with only this case, its schema folders set in its environment from the start.
    void gnomeSchemaMissing_data()
    {
        QTest::addColumn<bool>("otherSchema");
        QTest::newRow("another schema only") << true;
        QTest::newRow("no schemas at all") << false;
    }
    void gnomeSchemaMissing()
    {
        QFETCH(bool, otherSchema);
        if (!alone()) {
            QTemporaryDir data; // no glib-2.0/schemas in it
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
            env.insert(QStringLiteral("XDG_DATA_DIRS"), data.path());
            env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
            env.remove(QStringLiteral("GSETTINGS_SCHEMA_DIR"));
            if (otherSchema) {
                // Another id, with a key of the same name that says banners hidden.
                const QString schemas = data.filePath(QStringLiteral("schemas"));
                writeBytes(schemas + QStringLiteral("/io.github.tiktak_clock.test.gschema.xml"),
                           "<schemalist><schema id=\"io.github.tiktak_clock.test\" path=\"/io/github/tiktak_clock/test/\">"
                           "<key name=\"show-banners\" type=\"b\"><default>false</default></key>"
                           "</schema></schemalist>\n");
                QCOMPARE(QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas}), 0);
                QVERIFY(QFile::exists(schemas + QStringLiteral("/gschemas.compiled")));
                env.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), schemas);
            }
            runAlone(env);
            return;
        }
        // As `gsettings set` leaves the key where the schema is installed.
        writeBytes(m_config.filePath(QStringLiteral("glib-2.0/settings/keyfile")),
                   "[org/gnome/desktop/notifications]\nshow-banners=false\n");
        DoNotDisturb dnd;
        dnd.start();
        settle();
        QVERIFY2(!dnd.isOn(), "GNOME's setting was found");
        FakeDesktop server(Notifications, NotificationsPath);
        server.value = true;
        QVERIFY(server.own());
        QTRY_VERIFY(dnd.isOn());
        inhibit(server, false);
        QTRY_VERIFY(!dnd.isOn());
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u' ')));
    }

    // The desktops whose sessions can have GNOME's setting, by XDG_CURRENT_DESKTOP.
    void gnomeSessions_data()
    {
        QTest::addColumn<QString>("desktops");
        QTest::addColumn<bool>("gnome");
        QTest::newRow("none") << "" << false;
        QTest::newRow("GNOME") << "GNOME" << true;
        QTest::newRow("in small letters") << "gnome" << true;
        QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << true;
        QTest::newRow("GNOME Classic") << "GNOME-Classic:GNOME" << true;
        QTest::newRow("Ubuntu's Unity") << "Unity:Unity7:ubuntu" << true;
        QTest::newRow("Budgie alone") << "Budgie" << true;
        QTest::newRow("Pantheon") << "Pantheon" << true;
        QTest::newRow("KDE") << "KDE" << false;
        QTest::newRow("XFCE") << "XFCE" << false;
        QTest::newRow("Cinnamon") << "X-Cinnamon" << false;
        QTest::newRow("a name that only contains it") << "NotGNOME:gnomes" << false;
        QTest::newRow("blanks and empty names") << ":KDE: gnome " << true;
    }
    void gnomeSessions()
    {
        QFETCH(QString, desktops);
        QTEST(DoNotDisturb::gnomeSession(desktops), "gnome");
    }

    // GIO is loaded by start() in a GNOME session only. Once loaded it stays, so each row runs in
    // a process of its own, with the desktop given in its environment from the start.
    void gioOnlyInGnome_data()
    {
        QTest::addColumn<QString>("desktops"); // none: not set
        QTest::addColumn<bool>("loaded");
        QTest::newRow("not set") << QString() << false;
        QTest::newRow("KDE") << "KDE" << false;
        QTest::newRow("XFCE") << "XFCE" << false;
        QTest::newRow("GNOME") << "GNOME" << true;
    }
    void gioOnlyInGnome()
    {
        QFETCH(QString, desktops);
        QFETCH(bool, loaded);
        if (!alone()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (desktops.isNull())
                env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
            else
                env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktops);
            runAlone(env);
            return;
        }
        QCOMPARE(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), desktops);
        QVERIFY2(!gioLoaded(), "loaded before the desktop was read");
        DoNotDisturb dnd;
        dnd.start();
        settle();
        QCOMPARE(gioLoaded(), loaded);
    }

    // The announcements: held back while do-not-disturb is on, not said after their minute, said
    // once when it ends within the minute; what the user asks for is said all the same.
    void announcementsKeepQuiet()
    {
        FakeDesktop server(Notifications, NotificationsPath);
        server.value = true;
        QVERIFY(server.own());
        DoNotDisturb dnd;
        dnd.start();
        QTRY_VERIFY(dnd.isOn());
        RecordingPlayer player;
        TF_clock clock(&player);
        clock.setDoNotDisturb(&dnd);
        QVERIFY(clock.N151->isChecked());
        QStringList said;
        const auto tick = [&](const char *hhmmss) {
            setNow(QDateTime(QDate(2026, 12, 14), QTime::fromString(QString::fromLatin1(hhmmss))));
            const qsizetype before = player.pieces().size();
            clock.Timer3Timer();
            if (player.pieces().size() != before)
                said << QString::fromLatin1(hhmmss);
        };
        for (const char *t : {"11:59:55", "12:00:05", "12:00:15", "12:00:55", "12:01:05"})
            tick(t);
        inhibit(server, false); // after the 12:00 mark's minute: it is not said now
        QTRY_VERIFY(!dnd.isOn());
        for (const char *t : {"12:01:15", "12:14:55"})
            tick(t);
        inhibit(server, true);
        QTRY_VERIFY(dnd.isOn());
        tick("12:15:05");
        inhibit(server, false); // within the 12:15 mark's minute: said once, at the next tick
        QTRY_VERIFY(!dnd.isOn());
        for (const char *t : {"12:15:25", "12:15:35", "12:15:55", "12:16:05", "12:29:55", "12:30:05", "12:30:15"})
            tick(t);
        QCOMPARE(said, (QStringList{"12:15:25", "12:30:05"}));

        // Asked for, under do-not-disturb: the menu, the button and the application interface.
        inhibit(server, true);
        QTRY_VERIFY(dnd.isOn());
        setNow(QDateTime(QDate(2026, 12, 14), QTime(12, 45, 5)));
        for (const auto &ask : std::initializer_list<std::function<void()>>{
                 [&] { clock.N2->trigger(); },
                 [&] { clock.BitBtn1Click(clock.Kroz1_Image2); },
                 [&] { clock.SayTime(QTime(7, 5)); }}) {
            const qsizetype before = player.pieces().size();
            ask();
            QVERIFY(player.pieces().size() > before);
        }
        const qsizetype before = player.pieces().size();
        clock.Timer3Timer(); // the 12:45 mark itself
        QCOMPARE(player.pieces().size(), before);
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u' ')));
        TimeSource::set({});
    }
};

QTEST_MAIN(TestDoNotDisturb)
#include "tst_donotdisturb.moc"
