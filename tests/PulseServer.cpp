// The servers are spawned as with-pulse.sh and with-pipewire.sh do it, their state kept in a
// temporary directory.
#include "PulseServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

// The socket's path is settled here once, so clients keep one address across kills and restarts.
// PULSE_SERVER goes into this process's environment, from where pactl() and the programs made by
// spawn() inherit it.
PulseServer::PulseServer()
    : m_pipeWire(qgetenv("TIKTAK_SOUND_SERVER") == "pipewire")
{
    // The directory serves as XDG_RUNTIME_DIR, which has to be open to its owner alone.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // pipewire-pulse chooses pulse/native under the runtime directory by itself; pulse.sock has to
    // match the path startPulseAudio() hands to the server.
    const QString socket = m_pipeWire ? QStringLiteral("pulse/native") : QStringLiteral("pulse.sock");
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath(socket)));
}

PulseServer::~PulseServer()
{
    // kill() leaves the bus running, so it is ended separately. Both happen before m_dir,
    // destroyed after this body, removes the files they use.
    kill();
    if (m_bus > 0) {
        ::kill(m_bus, SIGKILL);
        waitpid(m_bus, nullptr, 0);
    }
}

QStringList PulseServer::sinkFormat() const
{
    // The PulseAudio pair repeats the rate and channels of the sink loaded in startPulseAudio();
    // change them together.
    return m_pipeWire ? QStringList{"rate=48000", "channels=2"} : QStringList{"rate=22050", "channels=1"};
}

// Builds the child's environment and redirections, then looks the program up in PATH. The caller
// owns the returned pid and has to wait for it, as kill() and the destructor do.
int PulseServer::spawn(const char *const argv[], const QString &log)
{
    // The server's own state (cookie, runtime files, settings) stays in the directory too.
    const std::string dir = QFile::encodeName(m_dir.path()).toStdString();
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + dir, "HOME=" + dir + "/home"};
    if (m_pipeWire)
        env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/bus");
    // True for a variable that must not come from the caller's environment. The "=" belongs to the
    // comparison: "HOME=/x" is dropped, while "HOMEPAGE=/x" is passed on.
    const auto own = [](const std::string &var) {
        for (const char *name : {"XDG_RUNTIME_DIR=", "HOME=", "DBUS_SESSION_BUS_ADDRESS=", "XDG_CONFIG_HOME=",
                                 "XDG_STATE_HOME=", "XDG_DATA_HOME=", "PIPEWIRE_REMOTE=", "PIPEWIRE_RUNTIME_DIR="}) {
            if (var.rfind(name, 0) == 0)
                return true;
        }
        return false;
    };
    // The inherited values are left out rather than overridden, so no name occurs twice. Without
    // XDG_CONFIG_HOME, settings are looked for under the HOME set above, where startPipeWire()
    // writes them.
    for (char **e = environ; *e; ++e) {
        if (!own(*e))
            env.emplace_back(*e);
    }
    // These pointers lead into the strings of env, which must not change from here until the
    // spawn.
    std::vector<char *> envp;
    for (std::string &var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string logPath = QFile::encodeName(m_dir.filePath(log)).toStdString();
    // Appending keeps the output of earlier starts in the same log.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Has to follow the opening of descriptor 1, since stderr becomes a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char **>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

QString PulseServer::logs() const
{
    QString text;
    // The names given to spawn(); a log that cannot be opened is skipped, and of the others only
    // the last 4000 bytes are shown.
    for (const char *name : {"bus.log", "pulse.log", "pipewire.log", "wireplumber.log", "pipewire-pulse.log"}) {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QStringLiteral("\n--- %1:\n").arg(name) + QString::fromLocal8Bit(file.readAll().right(4000));
    }
    return text;
}

bool PulseServer::start(QString *error)
{
    if (isRunning())
        return true;
    if (!(m_pipeWire ? startPipeWire(error) : startPulseAudio(error)))
        return false;
    // Spawning says nothing about readiness, so the server is asked up to 100 times with 50 ms
    // between. The loop ends the same way on success and on giving up, hence the further query
    // below.
    for (int i = 0; i < 100; ++i) {
        if (!pactl({QStringLiteral("info")}).isNull())
            break;
        QThread::msleep(50);
    }
    if (m_pipeWire && !pactl({QStringLiteral("info")}).isNull()) {
        // The desktop's output: a null sink, the default.
        pactl(QStringList{"load-module", "module-null-sink", "sink_name=out"} + sinkFormat());
        // Setting the default counts only once reading it back gives "out"; until then both are
        // repeated.
        for (int i = 0; i < 100; ++i) {
            if (!pactl({"set-default-sink", "out"}).isNull() && pactl({"get-default-sink"}).trimmed() == "out")
                return true;
            QThread::msleep(50);
        }
    } else if (!pactl({QStringLiteral("info")}).isNull()) {
        return true;
    }
    // Clears the pids too, so that isRunning() is false and a later start() begins afresh.
    kill();
    *error = QStringLiteral("the sound server did not answer:") + logs();
    return false;
}

bool PulseServer::startPulseAudio(QString *error)
{
    const std::string dir = QFile::encodeName(m_dir.path()).toStdString();
    const std::string socket = "module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/pulse.sock";
    const std::string log = "--log-target=file:" + dir + "/pulse.log";
    // With -n no startup script is read, so the two -L modules are all that is loaded at the
    // start. Staying in the foreground keeps the spawned pid that of the server itself, which
    // kill() relies on.
    const char *argv[] = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                          "--use-pid-file=no", "--system=false", log.c_str(), "--log-level=warn",
                          "-L", socket.c_str(), "-L", "module-null-sink sink_name=out rate=22050 channels=1",
                          nullptr};
    m_pids[Pulse] = spawn(argv, QStringLiteral("pulse.log"));
    if (m_pids[Pulse] <= 0) {
        *error = QStringLiteral("cannot start pulseaudio");
        return false;
    }
    return true;
}

bool PulseServer::startPipeWire(QString *error)
{
    const QString dir = m_dir.path();
    // Done on the first start only: kill() spares the bus, and the settings file stays in the
    // directory.
    if (m_bus <= 0) {
        // The session manager needs a session bus; a private one, so that nothing else on it
        // takes this server for its own.
        const std::string address = "--address=unix:path=" + QFile::encodeName(dir + "/bus").toStdString();
        const char *argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", address.c_str(), nullptr};
        m_bus = spawn(argv, QStringLiteral("bus.log"));
        // Waits at most about 2 s for the bus's socket, which wireplumber connects to.
        for (int i = 0; i < 100 && !QFile::exists(dir + "/bus"); ++i)
            QThread::msleep(20);
        // The graph's clock as a desktop has it (with-pipewire.sh says why it is set).
        QDir().mkpath(dir + "/home/.config/pipewire/pipewire.conf.d");
        QFile conf(dir + "/home/.config/pipewire/pipewire.conf.d/50-tiktak-tests.conf");
        if (!conf.open(QIODevice::WriteOnly)
            || conf.write("context.properties = {\n    default.clock.rate = 48000\n"
                          "    default.clock.allowed-rates = [ 48000 ]\n}\n") < 0) {
            *error = QStringLiteral("cannot write PipeWire's settings");
            return false;
        }
    }
    const char *graph[] = {"pipewire", nullptr};
    m_pids[Graph] = spawn(graph, QStringLiteral("pipewire.log"));
    // The other two programs are clients of the graph, so its socket should exist before they
    // start.
    for (int i = 0; i < 100 && !QFile::exists(dir + "/pipewire-0"); ++i)
        QThread::msleep(20);
    const char *session[] = {"wireplumber", nullptr};
    m_pids[Session] = spawn(session, QStringLiteral("wireplumber.log"));
    const char *pulse[] = {"pipewire-pulse", nullptr};
    m_pids[Pulse] = spawn(pulse, QStringLiteral("pipewire-pulse.log"));
    // If one of the three failed, those that did start are ended and reaped here.
    if (m_pids[Graph] <= 0 || m_pids[Session] <= 0 || m_pids[Pulse] <= 0) {
        kill();
        *error = QStringLiteral("cannot start PipeWire");
        return false;
    }
    return true;
}

void PulseServer::kill()
{
    // All at once, as when the machine's sound server crashes; then each is waited for.
    int pids[Count];
    for (int i = 0; i < Count; ++i) {
        // The exchange hands each pid to one caller only, so two threads cannot both signal and
        // reap it, by which time the number might belong to another process.
        pids[i] = m_pids[i].exchange(-1);
        if (pids[i] > 0)
            ::kill(pids[i], SIGKILL);
    }
    for (const int pid : pids) {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    // A killed pipewire leaves its sockets behind; the next start makes them anew.
    if (m_pipeWire) {
        // A leftover pipewire-0 would also end the wait in startPipeWire() before the new graph is
        // listening.
        QFile::remove(m_dir.filePath(QStringLiteral("pipewire-0")));
        QFile::remove(m_dir.filePath(QStringLiteral("pipewire-0.lock")));
        QFile::remove(m_dir.filePath(QStringLiteral("pipewire-0-manager")));
        QFile::remove(m_dir.filePath(QStringLiteral("pipewire-0-manager.lock")));
        QFile::remove(m_dir.filePath(QStringLiteral("pulse/native")));
    }
}

QByteArray PulseServer::pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    // Not starting, running over 5 s, crashing and a nonzero exit code all give the null array.
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QByteArray out = p.readAllStandardOutput();
    // Commands such as set-default-sink may succeed without output. An empty but non-null array
    // keeps that apart from failure, which callers test with isNull().
    return out.isNull() ? QByteArray("") : out;
}
