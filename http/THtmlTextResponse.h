#pragma once

struct stat;
class TCustomIpClient;
class TFileStream;
class THtmlTextCache;

// Sends "HTTP/1.1 200 OK", an empty line and `file` as text (see HtmlTextOf) followed by one
// more CR LF, converting as the file is read, so that memory does not grow with the file. A text
// that fits one piece goes out as one line, as it is kept in `cache` (may be null) for the next
// request of the same file; a longer one goes out piece by piece. The file is read whatever
// `cache` holds: SendKeptHtmlText is the look into it, before the file is opened. The first piece
// is read before anything is sent, so a file that cannot be read at all leaves an empty answer.
// Throws std::system_error when reading the file fails.
void SendHtmlText(TCustomIpClient& client, TFileStream& file, THtmlTextCache* cache);

// Sends the answer of SendHtmlText from `cache` alone when it keeps the text of the file in the
// state `status`; false, with nothing sent, when it does not.
bool SendKeptHtmlText(TCustomIpClient& client, THtmlTextCache& cache, const struct stat& status);
