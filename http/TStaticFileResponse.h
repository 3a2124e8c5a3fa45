#pragma once

#include <functional>
#include <string>

class TCustomIpClient;
class THtmlTextCache;

// Answers a request path with the file of that name below the document root and closes the
// connection. The file name is the document root followed directly by the path ("/" stands for
// "/index.html"), so the root may or may not end with "/". The answer is "HTTP/1.1 200 OK", an
// empty line and the file, with no header fields: a path that holds ".html" gets the file as
// text (see HtmlTextOf), any other file goes out byte for byte. The text of a small file is
// taken from `htmlTextCache` (may be null) while the file is unchanged, without opening it.
//
// A missing file, a folder, or a path that could reach outside the document root gets nothing:
// it is logged as "Datei nicht gefunden: " + path with severity 255 and the connection is closed.
// A file that exists but cannot be opened throws std::system_error before anything has been sent;
// so does one that cannot be read, except that a file read as it is sent may have sent a part
// (a long ".html" text included). The caller's connection is then closed by the server.
//
// Call on the thread that serves the connection; addLogEntry must be thread safe.
void SendStaticFile(TCustomIpClient& client, std::string requestPath,
                    const std::string& documentRoot,
                    const std::function<void(const std::string&, int)>& addLogEntry,
                    THtmlTextCache* htmlTextCache);
