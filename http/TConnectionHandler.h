#pragma once

#include "http/TRequestReader.h"
#include "http/TStaticFileResponse.h"

#include <functional>
#include <memory>
#include <string>

class TCustomIpClient;
class THtmlTextCache;

// What a connection handler needs from the program. Every member is called on the worker thread
// that serves the connection, possibly on several workers at once, so each must be thread safe.
struct TConnectionServices {
    // Hands a line over to the event log.
    std::function<void(const std::string& text, int severity)> AddLogEntry;
    // A copy of the current document root, taken under the window's lock.
    std::function<std::string()> DocumentRoot;
    // Appends the whole answer to a training data request, the empty line that ends it included,
    // to the text it is given; appending nothing leaves the request unanswered. When empty, such
    // paths are served as files.
    std::function<void(std::string& answer)> AppendTrainingResponse;
    // The texts of ".html" files kept between requests; none are kept when empty.
    std::shared_ptr<THtmlTextCache> HtmlTextCache;
    // Answers a path that the program serves itself, closing the connection, and returns true;
    // false leaves the path to the rules above. When empty, none is.
    std::function<bool(TCustomIpClient& client, const std::string& path)> AnswerOwnPath;
};

// Serves one accepted connection: reads the request head, then answers a path that holds ".mc"
// with the training data and any other path with a file below the document root, which is read
// once for the request. The answer's pieces are packed into as few segments as the close
// allows (TCustomIpClient::PackUntilClose). Errors of the response (a file that cannot be opened)
// are not caught; the server closes the connection then. Call on the worker thread that owns the
// connection. A path of the program's own (AnswerOwnPath) without ".mc" is answered instead of a
// file.
void HandleConnection(TCustomIpClient& client, const TConnectionServices& services);
