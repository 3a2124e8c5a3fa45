#include "http/TStaticFileResponse.h"

#include "http/TCustomIpClient.h"
#include "http/TFileStream.h"
#include "http/THtmlTextResponse.h"
#include "http/TRequestPath.h"
#include "http/TResponseHead.h"

#include <optional>
#include <sys/stat.h>

namespace {

constexpr int ErrorSeverity = 255;

// Links are followed; a folder, a device or a pipe is not a file that can be served.
std::optional<struct stat> RegularFileStatus(const std::string& fileName) {
    struct stat status {};
    if (::stat(fileName.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return status;
}

// The file is opened before the first send, so a file that cannot be opened leaves the client
// with an empty answer rather than a cut one. A file that changed while it was sent is cut short:
// what went out is neither the file as it was nor as it is.
void SendFile(TCustomIpClient& client, const std::string& fileName, const struct stat& status,
              bool asText, THtmlTextCache* cache) {
    // The look-up already told the file's state: a kept text needs the file neither opened nor
    // read. A file whose rights changed since has another change time, so it is not kept.
    if (asText && cache && SendKeptHtmlText(client, *cache, status)) {
        return;
    }
    TFileStream file(fileName);
    if (asText) {
        SendHtmlText(client, file, cache);
        return;
    }
    SendResponseHead(client);
    if (client.SendStreamBytes(file) && file.ChangedWhileRead()) {
        client.CutShort();
    }
}

} // namespace

void SendStaticFile(TCustomIpClient& client, std::string requestPath,
                    const std::string& documentRoot,
                    const std::function<void(const std::string&, int)>& addLogEntry,
                    THtmlTextCache* htmlTextCache) {
    if (requestPath == "/") {
        requestPath = "/index.html";
    }
    const std::string fileName = documentRoot + requestPath;
    // Without a document root the request path would name a file from the file system's root.
    std::optional<struct stat> status;
    if (!documentRoot.empty() && !IsTurnedAwayPath(requestPath)) {
        status = RegularFileStatus(fileName);
    }
    if (!status) {
        addLogEntry("Datei nicht gefunden: " + requestPath, ErrorSeverity);
        client.Close();
        return;
    }
    SendFile(client, fileName, *status, requestPath.find(".html") != std::string::npos,
             htmlTextCache);
    client.Close();
}
