#pragma once

#include "app/core/TCoreServices.h"
#include "app/core/TWorkoutRecording.h"
#include "http/TConnectionHandler.h"
#include "http/TTcpServer.h"
#include "log/TEventLog.h"
#include "log/TLogDispatcher.h"
#include "training/TTrainingSource.h"
#include "training/TTrainingState.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The program without its window: the server and what answers its connections, the training
// source, the document root, the tick of the simulation and the event log. The window drives it
// with the operator's choices and shows what it holds. A training data request goes from the
// server's worker to the training source and back, without passing the window.
// UI thread only (the thread that creates it), except where noted.
class TProgramCore {
public:
    // `scheduleLogDrain` must arrange one later call of ApplyHandedOverLogEntries on the UI thread
    // and return at once; `onUiThread` tells whether the calling thread is the UI thread. Both are
    // called from any thread.
    TProgramCore(TCoreServices services, std::function<void()> scheduleLogDrain,
                 std::function<bool()> onUiThread);
    // Waits for the connection handlers in flight and ends the device reader; entries handed to
    // the log afterwards are dropped.
    ~TProgramCore();

    TProgramCore(const TProgramCore&) = delete;
    TProgramCore& operator=(const TProgramCore&) = delete;

    // The simulation, or the device named by the services. Until it is chosen, training data
    // requests get no answer. The device's workouts are recorded from then on, when the services
    // name a folder for them.
    void ChooseTrainingSource();
    // The link to the device follows "Baud Rate"; the simulation has none.
    void UseBaudRate(int baudRate);
    // Starts the training clock now and zeroes distance and energy.
    void ResetTraining();
    // The 100 ms tick: the simulated training takes one step.
    void Tick();
    // Any thread: a copy of the simulated training values.
    TTrainingValues TrainingValues() const { return FTraining.Snapshot(); }

    // Stops the server if it runs, sets the document root back to the program's folder, then
    // opens the server on `host` and `portText`. A start the system refuses leaves the server
    // stopped with a red line in the log; the line "Server gestartet" and, where the URL does not
    // show it, where the server listens, follow a start. Throws EConvertError for port text that
    // is no port, with the server stopped.
    void StartServer(const std::string& host, const std::string& portText);
    // Stops the server, which goes on finishing the connections being served, and logs it.
    void StopServer();
    const TTcpServer& TcpServer() const { return *FServer; }

    // Any thread: a copy of the document root.
    std::string HtdocsPfad() const;
    void SetHtdocsPfad(const std::string& folder);
    // The document root as the program starts with it: the program's folder.
    void UseProgramFolder() { SetHtdocsPfad(FServices.ProgramFolder); }

    // Any thread.
    void AddLogEntry(const std::string& text, int severity);
    // Applies the log entries that other threads have handed over so far.
    void ApplyHandedOverLogEntries() { FLogDispatcher.Drain(); }
    TEventLog& EventLog() { return FEventLog; }
    const TEventLog& EventLog() const { return FEventLog; }

private:
    const TCoreServices FServices;
    TEventLog FEventLog; // the lines, FLastLogText and FRepeatCount
    TLogDispatcher FLogDispatcher;
    TTrainingState FTraining; // FTrainingStart, FStrecke, FEnergie and FTrainingLock
    // What training data requests are answered from: the simulation above, or the device.
    std::unique_ptr<TTrainingSource> FTrainingSource;
    // With a device and a folder for its workouts; reads the device, so it goes first.
    std::unique_ptr<TWorkoutRecording> FWorkoutRecording;
    mutable std::mutex FHtdocsLock;
    std::string FHtdocsPfad;
    TConnectionServices FConnectionServices;
    // Last, so that it is destroyed first: its destruction waits for the handlers in flight,
    // which use everything above.
    std::unique_ptr<TTcpServer> FServer;
};
