/*
 * Pulls lines from the client until one is empty or the connection ends, keeping the path of the
 * latest GET line.
 */
#include "http/TRequestReader.h"

#include "http/TCustomIpClient.h"
#include "http/TRequestPath.h"

namespace {

constexpr int NormalSeverity = 0;

} // namespace

std::string ReadRequestPath(TCustomIpClient& client,
                            const std::function<void(const std::string&, int)>& addLogEntry) {
    // Not empty, so that the loop reads at least one line.
    std::string lastLine = "-";
    std::string requestPath;
    while (client.Connected() && !lastLine.empty()) {
        lastLine = client.ReadLine("\r\n");
        // The empty line also lands here; the loop condition then ends the reading.
        if (!IsGetLine(lastLine)) {
            continue;
        }
        requestPath = RequestPathOf(lastLine);
        addLogEntry("Pfad: " + requestPath, NormalSeverity);
    }
    return requestPath;
}
