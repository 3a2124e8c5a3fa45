#include "app/core/TProgramCore.h"

#include "app/core/TFailedStartText.h"
#include "app/core/TListeningText.h"
#include "app/core/TTrainingSourceChoice.h"
#include "app/core/TTrainingsResponse.h"
#include "http/ESocketOpenError.h"
#include "http/THtmlTextCache.h"
#include "http/TPortText.h"
#include "serial/TDeviceTraining.h"

TProgramCore::TProgramCore(TCoreServices services, std::function<void()> scheduleLogDrain,
                           std::function<bool()> onUiThread)
    : FServices(std::move(services)),
      FLogDispatcher(FEventLog, FServices.RegionalSettings, std::move(scheduleLogDrain),
                     std::move(onUiThread)),
      FServer(std::make_unique<TTcpServer>()) {
    FConnectionServices.AddLogEntry = [this](const std::string& text, int severity) {
        AddLogEntry(text, severity);
    };
    FConnectionServices.DocumentRoot = [this] { return HtdocsPfad(); };
    FConnectionServices.HtmlTextCache = std::make_shared<THtmlTextCache>();
    FConnectionServices.AppendTrainingResponse = [this](std::string& answer) {
        if (FTrainingSource) {
            FTrainingSource->AppendTrainingResponse(answer);
        }
    };
    // The recording is made before the server starts, as the training source is.
    FConnectionServices.AnswerOwnPath = [this](TCustomIpClient& client, const std::string& path) {
        return FWorkoutRecording && AnswerTrainingsPath(client, path, *FWorkoutRecording,
                                                        FConnectionServices.AddLogEntry);
    };
    FServer->OnAccept = [this](TTcpServer&, TCustomIpClient& clientSocket) {
        HandleConnection(clientSocket, FConnectionServices);
    };
}

TProgramCore::~TProgramCore() {
    // Workers may still be serving; they log and read the document root and the training
    // values, so they are waited for before anything they use goes away.
    FServer.reset();
    // The window closes: the workout in progress ends and is written, from the device's values.
    FWorkoutRecording.reset();
    // The device reader logs from its thread; it is ended before the log closes.
    FTrainingSource.reset();
    FLogDispatcher.Close();
}

void TProgramCore::ChooseTrainingSource() {
    FWorkoutRecording.reset();
    FTrainingSource = ::ChooseTrainingSource(
        FServices, FTraining, [this](const std::string& text, int severity, std::size_t times) {
            FLogDispatcher.AddLogEntry(text, severity, FServices.Clock(), times);
        });
    // Simulated values are no workout.
    const auto* device = dynamic_cast<const TDeviceTraining*>(FTrainingSource.get());
    if (device != nullptr && !FServices.WorkoutFolder.empty()) {
        // The device's records are stamped on the real monotonic clock, so the recording uses
        // that one too.
        FWorkoutRecording = std::make_unique<TWorkoutRecording>(
            FServices.WorkoutFolder, [device] { return device->Snapshot(); },
            std::chrono::steady_clock::now,
            [] {
                return std::chrono::floor<std::chrono::milliseconds>(
                    std::chrono::system_clock::now());
            },
            [this](const std::string& text, int severity) { AddLogEntry(text, severity); });
    }
}

void TProgramCore::UseBaudRate(int baudRate) {
    if (FTrainingSource) {
        FTrainingSource->UseBaudRate(baudRate);
    }
}

void TProgramCore::ResetTraining() {
    FTraining.ResetTraining(FServices.TrainingClock());
}

void TProgramCore::Tick() {
    FTraining.AdvanceTraining();
}

void TProgramCore::StartServer(const std::string& host, const std::string& portText) {
    if (FServer->Active()) {
        StopServer();
    }
    UseProgramFolder();
    FServer->SetLocalHost(host);
    FServer->SetLocalPort(portText);
    try {
        FServer->Open();
    } catch (const ESocketOpenError& error) {
        // Open has read the port text already, so it stands for a port.
        AddLogEntry(FailedStartText(error.code(), FServer->LocalHost(),
                                    PortFromText(FServer->LocalPort()),
                                    PortRightHelpFor(FServices.ProgramFolder)),
                    255);
        return;
    }
    AddLogEntry("Server gestartet", 0);
    const std::string listening = ListeningText(FServer->BoundAddress() == "0.0.0.0",
                                                FServer->LocalPort(), FServer->BoundPort());
    if (!listening.empty()) {
        AddLogEntry(listening, 0);
    }
}

void TProgramCore::StopServer() {
    FServer->Close();
    AddLogEntry("Server angehalten", 0);
}

std::string TProgramCore::HtdocsPfad() const {
    const std::lock_guard lock(FHtdocsLock);
    return FHtdocsPfad;
}

void TProgramCore::SetHtdocsPfad(const std::string& folder) {
    const std::lock_guard lock(FHtdocsLock);
    FHtdocsPfad = folder;
}

void TProgramCore::AddLogEntry(const std::string& text, int severity) {
    FLogDispatcher.AddLogEntry(text, severity, FServices.Clock());
}
