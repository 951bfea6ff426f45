// The server is spawned as with-pulse.sh does it, its state kept in a temporary directory.
#include "PulseServer.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

PulseServer::PulseServer()
{
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("pulse.sock"))));
}

bool PulseServer::start(QString *error)
{
    if (isRunning())
        return true;
    const std::string dir = QFile::encodeName(m_dir.path()).toStdString();
    const std::string socket = "module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/pulse.sock";
    const std::string log = "--log-target=file:" + dir + "/pulse.log";
    const char *argv[] = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                          "--use-pid-file=no", "--system=false", log.c_str(), "--log-level=warn",
                          "-L", socket.c_str(), "-L", "module-null-sink sink_name=out rate=22050 channels=1",
                          nullptr};
    // The server's own state (cookie, runtime files) stays in the directory too.
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + dir, "HOME=" + dir};
    for (char **e = environ; *e; ++e) {
        const std::string var = *e;
        if (var.rfind("XDG_RUNTIME_DIR=", 0) != 0 && var.rfind("HOME=", 0) != 0)
            env.push_back(var);
    }
    std::vector<char *> envp;
    for (std::string &var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "pulseaudio", nullptr, nullptr, const_cast<char **>(argv), envp.data()) != 0) {
        *error = QStringLiteral("cannot start pulseaudio");
        return false;
    }
    m_pid = pid;
    for (int i = 0; i < 100; ++i) {
        if (!pactl({QStringLiteral("info")}).isNull())
            return true;
        QThread::msleep(50);
    }
    kill();
    QFile logFile(m_dir.filePath(QStringLiteral("pulse.log")));
    logFile.open(QIODevice::ReadOnly);
    *error = QStringLiteral("the sound server did not answer: ") + QString::fromLocal8Bit(logFile.readAll());
    return false;
}

void PulseServer::kill()
{
    const int pid = m_pid.exchange(-1);
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

QByteArray PulseServer::pactl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}
