// Whether the desktop is set to do-not-disturb, for the sounds the clock makes unasked. Read from
//   - the notification server's "Inhibited" property (KDE Plasma and the servers that follow it),
//   - dunst's "paused" (`dunstctl set-paused true`), property of its own interface
//     org.dunstproject.cmd0 beside the notification server's, dunst having no "Inhibited",
//   - GNOME's setting "show-banners" of org.gnome.desktop.notifications (false: do not disturb),
//     in a GNOME session (gnomeSession below) where that schema is installed,
//   - XFCE's notification daemon, property "/do-not-disturb" of xfconf's channel "xfce4-notifyd";
// on while any of them says so. Nothing is polled: once started, each source is read once and then
// followed through its change signal, so that asking costs nothing and never waits. A source that
// is missing, answers with an error or does not answer at all counts as off; no call starts a
// service that is not running.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QDBusPendingCallWatcher;
class QDBusVariant;

class DoNotDisturb : public QObject
{
    Q_OBJECT

public:
    explicit DoNotDisturb(QObject *parent = nullptr);
    ~DoNotDisturb() override;

    // Starts reading and following the sources; off until they answer. Once only.
    void start();

    bool isOn() const;

    // Whether a session whose XDG_CURRENT_DESKTOP is `desktops` (names separated by ':', in any
    // case) can have GNOME's notification setting: one of the names is GNOME (GNOME Shell's
    // sessions: "GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME", "Budgie:GNOME"), or ubuntu,
    // Unity, Budgie or Pantheon, desktops built on GNOME's settings that may leave it out. GIO,
    // which reads the setting, is loaded only there: elsewhere it would cost memory for nothing.
    static bool gnomeSession(QStringView desktops);

Q_SIGNALS:
    void changed(bool on);

private Q_SLOTS:
    void notificationPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                       const QStringList &invalidated);
    void xfconfPropertyChanged(const QString &channel, const QString &property, const QDBusVariant &value);
    void xfconfPropertyRemoved(const QString &channel, const QString &property);

private:
    // One source read over the session bus: its answer, and which read is the latest.
    struct BusSource
    {
        bool on = false;
        quint64 generation = 0; // a change signal or an owner change makes earlier reads stale
    };

    void readInhibited();
    void readPaused();
    void readXfconf();
    void read(BusSource &source, const QString &service, const QString &path, const QString &interface,
              const QString &method, const QVariantList &arguments);
    void set(BusSource &source, bool on);
    void update();

    class Banners; // GNOME's setting, through GIO
    bool m_started = false;
    bool m_on = false;
    BusSource m_inhibited;
    BusSource m_paused;
    BusSource m_xfconf;
    std::unique_ptr<Banners> m_banners;
};
