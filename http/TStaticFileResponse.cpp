#include "http/TStaticFileResponse.h"

#include "http/TCustomIpClient.h"
#include "http/TFileStream.h"
#include "http/THtmlText.h"
#include "http/TRequestPath.h"

#include <sys/stat.h>

namespace {

constexpr int ErrorSeverity = 255;
constexpr std::string_view CrLf = "\r\n";

// Links are followed; a folder, a device or a pipe is not a file that can be served.
bool IsRegularFile(const std::string& fileName) {
    struct stat status {};
    return ::stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string ReadWhole(TFileStream& file) {
    std::string bytes;
    char buffer[64 * 1024];
    while (const std::size_t count = file.Read(buffer, sizeof buffer)) {
        bytes.append(buffer, count);
    }
    return bytes;
}

void SendHead(TCustomIpClient& client) {
    client.SendLine("HTTP/1.1 200 OK", CrLf);
    client.SendLine("", CrLf);
}

// Everything that can fail happens before the first send, so a file that cannot be opened or
// read leaves the client with an empty answer rather than a cut one.
void SendFile(TCustomIpClient& client, const std::string& fileName, bool asText) {
    TFileStream file(fileName);
    if (asText) {
        const std::string text = HtmlTextOf(ReadWhole(file));
        SendHead(client);
        client.SendLine(text, CrLf);
        return;
    }
    SendHead(client);
    client.SendStreamBytes(file);
}

} // namespace

void SendStaticFile(TCustomIpClient& client, std::string requestPath,
                    const std::string& documentRoot,
                    const std::function<void(const std::string&, int)>& addLogEntry) {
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
    SendFile(client, fileName, requestPath.find(".html") != std::string::npos);
    client.Close();
}
