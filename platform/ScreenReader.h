// Whether a screen reader runs, as the accessibility bus tells it: the property ScreenReaderEnabled
// of org.a11y.Status on the object /org/a11y/bus of the service org.a11y.Bus (at-spi-bus-launcher,
// which mirrors GNOME's screen-reader-enabled setting and takes it from a screen reader that sets
// it), on the session bus. Nothing is polled: once started, it is read once and then followed
// through its PropertiesChanged signal and the service's owner changes, so that asking costs
// nothing and never waits. A service that is missing, answers with an error or does not answer
// counts as no screen reader; no call starts the service.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class ScreenReader : public QObject
{
    Q_OBJECT

public:
    explicit ScreenReader(QObject *parent = nullptr);

    // Starts reading and following the property; off until it answers. Once only.
    void start();

    bool isOn() const { return m_on; }

    static constexpr const char *Service = "org.a11y.Bus";
    static constexpr const char *Path = "/org/a11y/bus";
    static constexpr const char *Interface = "org.a11y.Status";
    static constexpr const char *Property = "ScreenReaderEnabled";

Q_SIGNALS:
    void changed(bool on);

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void read();
    void set(bool on);

    bool m_started = false;
    bool m_on = false;
    quint64 m_generation = 0; // a change signal or an owner change makes earlier reads stale
};
