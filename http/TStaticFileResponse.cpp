#include "http/TStaticFileResponse.h"

#include "http/TCustomIpClient.h"
#include "http/TFileStream.h"
#include "http/THtmlTextResponse.h"
#include "http/TRequestPath.h"
#include "http/TResponseHead.h"

#include <sys/stat.h>

namespace {

constexpr int ErrorSeverity = 255;

// Links are followed; a folder, a device or a pipe is not a file that can be served.
bool IsRegularFile(const std::string& fileName) {
    struct stat status {};
    return ::stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The file is opened before the first send, so a file that cannot be opened leaves the client
// with an empty answer rather than a cut one. A file that changed while it was sent is cut short:
// what went out is neither the file as it was nor as it is.
void SendFile(TCustomIpClient& client, const std::string& fileName, bool asText,
              THtmlTextCache* cache) {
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
    if (documentRoot.empty() || IsTurnedAwayPath(requestPath) || !IsRegularFile(fileName)) {
        addLogEntry("Datei nicht gefunden: " + requestPath, ErrorSeverity);
        client.Close();
        return;
    }
    SendFile(client, fileName, requestPath.find(".html") != std::string::npos, htmlTextCache);
    client.Close();
}
