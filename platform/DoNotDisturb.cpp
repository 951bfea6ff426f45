/*
 * Works out whether the desktop is asking for quiet, by merging four sources into one flag: two
 * properties of the notification server, an Xfce setting and, in GNOME-like sessions, the banner
 * setting read through GIO. The bus sources are cached and change in two ways, by signals and by
 * asynchronous reads; a generation number per source decides which answer still counts. The GIO
 * setting is not cached but asked again at each recomputation. Whatever the source, a change ends
 * in update(), which compares the merged result with the last one and emits changed() when they
 * differ. Nothing is followed until start() is called.
 */
#include "platform/DoNotDisturb.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <dlfcn.h>
#include <gio/gio.h>

#include <type_traits>

namespace {

// This text serves both as the bus name to call and as the interface name given to Get and
// compared in PropertiesChanged.
const QString NotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationPath = QStringLiteral("/org/freedesktop/Notifications");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString Inhibited = QStringLiteral("Inhibited");
const QString DunstInterface = QStringLiteral("org.dunstproject.cmd0");
const QString Paused = QStringLiteral("paused");

const QString XfconfService = QStringLiteral("org.xfce.Xfconf");
const QString XfconfPath = QStringLiteral("/org/xfce/Xfconf");
const QString XfconfInterface = QStringLiteral("org.xfce.Xfconf");
const QString XfconfChannel = QStringLiteral("xfce4-notifyd");
const QString XfconfProperty = QStringLiteral("/do-not-disturb");

// A value as it comes over the bus, wrapped in a variant or not; true only for a boolean true.
bool isTrue(QVariant value)
{
    // A reply to Properties.Get carries its value in a QDBusVariant, while the map of
    // PropertiesChanged holds plain values, so both forms arrive here.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    // The type is checked first because QVariant::toBool converts: the string "true" or the number
    // 1 would otherwise count as on.
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

} // namespace

// GNOME's "show-banners", through GIO. libgio is opened only when the clock starts following the
// desktop, and only in a GNOME session, so that the program neither loads it at start or on other
// desktops nor needs it where it is missing.
class DoNotDisturb::Banners
{
public:
    // Each early return leaves m_settings null, which hidden() reads as "not hidden" and the
    // destructor as "nothing to release".
    explicit Banners(DoNotDisturb *owner)
        : m_owner(owner)
    {
        if (!open())
            return;
        // g_settings_new aborts the program on a schema that is not installed: look it up first.
        GSettingsSchemaSource *source = m_schemaSourceGetDefault();
        // TRUE makes the lookup go on to the parent sources, so a schema installed in another data
        // directory is found too.
        GSettingsSchema *schema = source ? m_schemaSourceLookup(source, Schema, TRUE) : nullptr;
        if (!schema)
            return;
        // GLib treats reading an unknown key, or reading a key as the wrong type, as a programming
        // error. Both are therefore ruled out before the settings object exists, and hidden() need
        // not check again.
        if (m_schemaHasKey(schema, Key)) {
            GSettingsSchemaKey *key = m_schemaGetKey(schema, Key);
            const bool boolean = m_variantTypeEqual(m_keyGetValueType(key), G_VARIANT_TYPE_BOOLEAN);
            m_keyUnref(key);
            if (boolean) {
                // The null backend and path select the default backend and the path fixed in the
                // schema. The settings object keeps its own reference to the schema, so ours can
                // be dropped below.
                m_settings = m_settingsNewFull(schema, nullptr, nullptr);
                // Emitted from GLib's main loop, which Qt's event loop runs on this thread.
                m_handler = m_signalConnectData(m_settings, "changed::show-banners", G_CALLBACK(&Banners::changed),
                                                this, nullptr, GConnectFlags(0));
            }
        }
        m_schemaUnref(schema);
    }

    ~Banners()
    {
        if (!m_settings)
            return;
        // Disconnected before the reference is dropped: another holder could keep the object
        // alive, and its signal would then reach a destroyed Banners.
        m_signalHandlerDisconnect(m_settings, m_handler);
        m_objectUnref(m_settings);
    }

    // True while the desktop hides notification banners: do not disturb.
    bool hidden() const { return m_settings && !m_settingsGetBoolean(m_settings, Key); }

private:
    static constexpr const char *Schema = "org.gnome.desktop.notifications";
    static constexpr const char *Key = "show-banners";

    // A plain static function, as a C callback needs; the object comes back through the user data
    // pointer. It passes no value on, since update() reads the setting itself through hidden().
    static void changed(GSettings *, const char *, gpointer self)
    {
        static_cast<Banners *>(self)->m_owner->update();
    }

    // True when the library and all the functions below were found. After false some pointers may
    // still be null, so the constructor must stop there and call none of them.
    bool open()
    {
        // Kept open for the rest of the run: GLib's types cannot be unregistered.
        void *lib = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return false;
        bool found = true;
        // The compiler checks each pointer against the header's prototype of the function named.
#define TIKTAK_GIO_CALL(call, symbol)                                                              \
    static_assert(std::is_same_v<decltype(call), decltype(&symbol)>);                              \
    call = reinterpret_cast<decltype(&symbol)>(dlsym(lib, #symbol));                               \
    found = found && call != nullptr
        TIKTAK_GIO_CALL(m_schemaSourceGetDefault, g_settings_schema_source_get_default);
        TIKTAK_GIO_CALL(m_schemaSourceLookup, g_settings_schema_source_lookup);
        TIKTAK_GIO_CALL(m_schemaHasKey, g_settings_schema_has_key);
        TIKTAK_GIO_CALL(m_schemaGetKey, g_settings_schema_get_key);
        TIKTAK_GIO_CALL(m_keyGetValueType, g_settings_schema_key_get_value_type);
        TIKTAK_GIO_CALL(m_keyUnref, g_settings_schema_key_unref);
        TIKTAK_GIO_CALL(m_variantTypeEqual, g_variant_type_equal);
        TIKTAK_GIO_CALL(m_schemaUnref, g_settings_schema_unref);
        TIKTAK_GIO_CALL(m_settingsNewFull, g_settings_new_full);
        TIKTAK_GIO_CALL(m_settingsGetBoolean, g_settings_get_boolean);
        TIKTAK_GIO_CALL(m_signalConnectData, g_signal_connect_data);
        TIKTAK_GIO_CALL(m_signalHandlerDisconnect, g_signal_handler_disconnect);
        TIKTAK_GIO_CALL(m_objectUnref, g_object_unref);
#undef TIKTAK_GIO_CALL
        return found;
    }

    // Not owned: the owner holds this object in m_banners and so outlives it.
    DoNotDisturb *m_owner;
    GSettings *m_settings = nullptr;
    gulong m_handler = 0;

    decltype(&g_settings_schema_source_get_default) m_schemaSourceGetDefault = nullptr;
    decltype(&g_settings_schema_source_lookup) m_schemaSourceLookup = nullptr;
    decltype(&g_settings_schema_has_key) m_schemaHasKey = nullptr;
    decltype(&g_settings_schema_get_key) m_schemaGetKey = nullptr;
    decltype(&g_settings_schema_key_get_value_type) m_keyGetValueType = nullptr;
    decltype(&g_settings_schema_key_unref) m_keyUnref = nullptr;
    decltype(&g_variant_type_equal) m_variantTypeEqual = nullptr;
    decltype(&g_settings_schema_unref) m_schemaUnref = nullptr;
    decltype(&g_settings_new_full) m_settingsNewFull = nullptr;
    decltype(&g_settings_get_boolean) m_settingsGetBoolean = nullptr;
    decltype(&g_signal_connect_data) m_signalConnectData = nullptr;
    decltype(&g_signal_handler_disconnect) m_signalHandlerDisconnect = nullptr;
    decltype(&g_object_unref) m_objectUnref = nullptr;
};

DoNotDisturb::DoNotDisturb(QObject *parent)
    : QObject(parent)
{
}

// Defined here, where Banners is a complete type, as deleting it through m_banners requires.
DoNotDisturb::~DoNotDisturb() = default;

void DoNotDisturb::start()
{
    // A second call returns here; otherwise the signals would be connected twice.
    if (std::exchange(m_started, true))
        return;
    if (gnomeSession(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
        m_banners = std::make_unique<Banners>(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the three bus sources are left alone and the GNOME setting alone can
    // still turn the result on.
    if (bus.isConnected()) {
        // A server that ends is off; one that starts (or takes the name over) is read afresh.
        auto *owners = new QDBusServiceWatcher(NotificationService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        owners->addWatchedService(XfconfService);
        connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString &service, const QString &, const QString &newOwner) {
                    const bool notifications = service == NotificationService;
                    // When the name passes straight from one owner to another, the old state
                    // stands until the new owner's reply, or its error, replaces it.
                    if (!newOwner.isEmpty()) {
                        if (notifications) {
                            readInhibited();
                            readPaused();
                        } else {
                            readXfconf();
                        }
                    } else {
                        const auto gone = [this](BusSource &source) {
                            // Raising the generation drops a reply still on its way from the
                            // server that ended, which could otherwise switch the source on again.
                            ++source.generation;
                            set(source, false);
                        };
                        if (notifications) {
                            gone(m_inhibited);
                            gone(m_paused);
                        } else {
                            gone(m_xfconf);
                        }
                    }
                });
        bus.connect(NotificationService, NotificationPath, PropertiesInterface, QStringLiteral("PropertiesChanged"),
                    this, SLOT(notificationPropertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect(XfconfService, XfconfPath, XfconfInterface, QStringLiteral("PropertyChanged"), this,
                    SLOT(xfconfPropertyChanged(QString, QString, QDBusVariant)));
        bus.connect(XfconfService, XfconfPath, XfconfInterface, QStringLiteral("PropertyRemoved"), this,
                    SLOT(xfconfPropertyRemoved(QString, QString)));
        // Read after the signals are connected, so that a change made between the two steps is not
        // missed. The replies come later, through the event loop.
        readInhibited();
        readPaused();
        readXfconf();
    }
    // Takes in the GNOME setting at once, without waiting for a bus reply.
    update();
}

bool DoNotDisturb::isOn() const
{
    return m_on;
}

// The variable is a colon-separated list and whole names are compared, ignoring case:
// "ubuntu:GNOME" matches at its first name, "KDE" gives false, and so does an empty string.
bool DoNotDisturb::gnomeSession(QStringView desktops)
{
    static const QStringList gnomeBased{QStringLiteral("GNOME"), QStringLiteral("ubuntu"), QStringLiteral("Unity"),
                                        QStringLiteral("Budgie"), QStringLiteral("Pantheon")};
    for (const QStringView name : desktops.split(u':')) {
        if (gnomeBased.contains(name.trimmed(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void DoNotDisturb::notificationPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                 const QStringList &invalidated)
{
    // The notification server's own property, or dunst's on its interface of the same object.
    const bool dunst = interface == DunstInterface;
    if (!dunst && interface != NotificationService)
        return;
    BusSource &source = dunst ? m_paused : m_inhibited;
    const QString &property = dunst ? Paused : Inhibited;
    if (changed.contains(property)) {
        ++source.generation;
        set(source, isTrue(changed.value(property)));
    } else if (invalidated.contains(property)) {
        // An invalidated property is announced without its new value, so it has to be asked for.
        dunst ? readPaused() : readInhibited();
    }
}

void DoNotDisturb::xfconfPropertyChanged(const QString &channel, const QString &property, const QDBusVariant &value)
{
    // Xfconf sends this signal for settings of other channels too; those are passed over.
    if (channel != XfconfChannel || property != XfconfProperty)
        return;
    ++m_xfconf.generation;
    set(m_xfconf, isTrue(value.variant()));
}

void DoNotDisturb::xfconfPropertyRemoved(const QString &channel, const QString &property)
{
    if (channel != XfconfChannel || property != XfconfProperty)
        return;
    // A removed property has no value left, which counts as off.
    ++m_xfconf.generation;
    set(m_xfconf, false);
}

void DoNotDisturb::readInhibited()
{
    read(m_inhibited, NotificationService, NotificationPath, PropertiesInterface, QStringLiteral("Get"),
         {NotificationService, Inhibited});
}

// Asks the same object as readInhibited(), but for dunst's interface. A server without that
// interface answers with an error, which read() turns into off.
void DoNotDisturb::readPaused()
{
    read(m_paused, NotificationService, NotificationPath, PropertiesInterface, QStringLiteral("Get"),
         {DunstInterface, Paused});
}

void DoNotDisturb::readXfconf()
{
    read(m_xfconf, XfconfService, XfconfPath, XfconfInterface, QStringLiteral("GetProperty"),
         {XfconfChannel, XfconfProperty});
}

// Sends the call without blocking and stores the answer when it comes. The source is captured by
// reference, so it must be a member of this object; the watcher is a child of this object and goes
// with it.
void DoNotDisturb::read(BusSource &source, const QString &service, const QString &path, const QString &interface,
                        const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    call.setAutoStartService(false); // a desktop's server that is not running stays so
    // Numbers this request. With the generation at 4 the read takes 5; if a signal then raises it
    // to 6, the reply carrying 5 is ignored. Two reads in a row likewise leave the later one to
    // answer.
    const quint64 generation = ++source.generation;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, &source, generation](QDBusPendingCallWatcher *w) {
        // Scheduled before the generation check, so that an outdated reply frees its watcher as
        // well.
        w->deleteLater();
        if (generation != source.generation)
            return; // a change signal or a later read has answered since
        const QDBusMessage reply = w->reply();
        // An error, no such property or no answer in time: not inhibited.
        set(source, reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1
                        && isTrue(reply.arguments().constFirst()));
    });
}

// Does not touch the generation: callers acting on a signal or a lost owner raise it first, while
// a reply has just been checked against it.
void DoNotDisturb::set(BusSource &source, bool on)
{
    source.on = on;
    update();
}

void DoNotDisturb::update()
{
    // One source is enough. If Inhibited and paused are both true and Inhibited turns false, the
    // result stays true and no signal is sent.
    const bool on = m_inhibited.on || m_paused.on || m_xfconf.on || (m_banners && m_banners->hidden());
    if (on == m_on)
        return;
    // Stored before the signal, so that a slot calling isOn() sees the new state.
    m_on = on;
    Q_EMIT changed(on);
}
