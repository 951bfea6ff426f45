// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal, so that the program ends in order (settings
// saved, voice released) when it is killed politely, interrupted or its session ends.
#pragma once

#include <QObject>

class ExitSignals : public QObject
{
    Q_OBJECT

public:
    explicit ExitSignals(QObject *parent = nullptr);
    ~ExitSignals() override;

    // Whether one of the signals has come, from the moment it came: true before exitRequested has
    // been emitted, on any thread.
    static bool received();

Q_SIGNALS:
    void exitRequested(int signalNumber);
};
