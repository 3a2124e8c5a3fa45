#include "http/TConnectionHandler.h"

#include "http/TCustomIpClient.h"
#include "http/TRequestPath.h"

void HandleConnection(TCustomIpClient& client, const TConnectionServices& services) {
    const std::string requestPath = ReadRequestPath(client, services.AddLogEntry);
    // Either answer is closed right after its last piece, by the response or by the server.
    client.PackUntilClose();
    if (IsTrainingDataPath(requestPath) && services.AppendTrainingResponse) {
        // One text per worker thread, kept from answer to answer: once a worker has answered, an
        // answer costs no allocation for its text.
        thread_local std::string answer;
        answer.clear();
        services.AppendTrainingResponse(answer);
        if (!answer.empty()) {
            client.Send(answer);
        }
        return;
    }
    if (services.AnswerOwnPath && services.AnswerOwnPath(client, requestPath)) {
        return;
    }
    SendStaticFile(client, requestPath, services.DocumentRoot(), services.AddLogEntry,
                   services.HtmlTextCache.get());
}
