#include "http/TConnectionHandler.h"

#include "http/TCustomIpClient.h"
#include "http/TRequestPath.h"

void HandleConnection(TCustomIpClient& client, const TConnectionServices& services) {
    const std::string requestPath = ReadRequestPath(client, services.AddLogEntry);
    // Either answer is closed right after its last piece, by the response or by the server.
    client.PackUntilClose();
    if (IsTrainingDataPath(requestPath) && services.SendTrainingData) {
        services.SendTrainingData(client, requestPath);
        return;
    }
    SendStaticFile(client, requestPath, services.DocumentRoot(), services.AddLogEntry,
                   services.HtmlTextCache.get());
}
