#include "http/TConnectionHandler.h"

#include "http/TRequestPath.h"

void HandleConnection(TCustomIpClient& client, const TConnectionServices& services) {
    const std::string requestPath = ReadRequestPath(client, services.AddLogEntry);
    if (IsTrainingDataPath(requestPath) && services.SendTrainingData) {
        services.SendTrainingData(client, requestPath);
        return;
    }
    SendStaticFile(client, requestPath, services.DocumentRoot(), services.AddLogEntry);
}
