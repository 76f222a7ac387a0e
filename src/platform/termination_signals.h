#pragma once
// SIGTERM, SIGHUP and SIGINT as a Qt signal on the thread that owns the object
// (a system shutdown, a closed terminal, Ctrl+C): the handler only writes to a
// pipe, the program does its closing work from its event loop.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // One per process.
    explicit TerminationSignals(QObject *parent = nullptr);
    // Gives the three signals back to their default action.
    ~TerminationSignals() override;

    // Installs the handlers. The embedded database engine installs its own
    // when it first attaches: call it again after attaching.
    void install();
    // Whether our handler is the one installed for the signal now.
    static bool installedFor(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *notifier_ = nullptr;
};
