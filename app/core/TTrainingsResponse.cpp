#include "app/core/TTrainingsResponse.h"

#include "http/TCustomIpClient.h"
#include "http/TFileStream.h"
#include "http/TResponseHead.h"
#include "workout/TWorkoutFileName.h"

namespace {

constexpr int ErrorSeverity = 255;
constexpr std::string_view ListName = "liste.json";

void SendList(TCustomIpClient& client, const TWorkoutRecording& recording) {
    std::string answer = ResponseHead("HTTP/1.1 200 OK", {"Content-Type: application/json; "
                                                          "charset=utf-8",
                                                          "Cache-Control: no-store"});
    answer += recording.ListJson();
    client.Send(answer);
}

// The file is opened before the first send, so a file that cannot be opened leaves the client
// with an empty answer rather than a cut one.
void SendTcxFile(TCustomIpClient& client, const TWorkoutRecording& recording,
                 std::string_view name) {
    TFileStream file((recording.Folder() / name).string());
    const std::string disposition =
        "Content-Disposition: attachment; filename=\"" + std::string(name) + "\"";
    client.Send(ResponseHead("HTTP/1.1 200 OK",
                             {"Content-Type: application/xml; charset=utf-8", disposition}));
    if (client.SendStreamBytes(file) && file.ChangedWhileRead()) {
        client.CutShort();
    }
}

} // namespace

bool AnswerTrainingsPath(TCustomIpClient& client, std::string_view path,
                         const TWorkoutRecording& recording,
                         const std::function<void(const std::string&, int)>& addLogEntry) {
    if (!path.starts_with(TrainingsPrefix)) {
        return false;
    }
    // The names are checked as they stand: nothing is decoded, so an escape or a folder never
    // names a listed file, and only files the program wrote are listed.
    const std::string_view name = path.substr(TrainingsPrefix.size());
    if (name == ListName) {
        SendList(client, recording);
    } else if (IsWorkoutFileName(name, TcxExtension) && recording.Lists(name)) {
        SendTcxFile(client, recording, name);
    } else {
        addLogEntry("Datei nicht gefunden: " + std::string(path), ErrorSeverity);
        client.Send(ResponseHead("HTTP/1.1 404 Not Found", {}));
    }
    client.Close();
    return true;
}
