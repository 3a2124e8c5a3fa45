#include "http/THtmlTextResponse.h"

#include "http/TCustomIpClient.h"
#include "http/TFileStream.h"
#include "http/THtmlTextCache.h"
#include "http/THtmlTextConverter.h"
#include "http/TResponseHead.h"

#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::string_view CrLf = "\r\n";
// Text is sent once this much has gathered; a text below it goes out whole, in one send.
constexpr std::size_t PieceBytes = 512 * 1024;
constexpr std::size_t ReadBytes = 64 * 1024;

// Reads and converts `file` until a piece of text has gathered or the file has no more text.
class TTextReader {
public:
    explicit TTextReader(TFileStream& file) : FFile(file), FBuffer(ReadBytes) {}

    // Adds text to `text` until it holds a piece; false once the whole text has been given.
    bool FillPiece(std::string& text) {
        while (!FEnded && text.size() < PieceBytes) {
            const std::size_t count = FFile.Read(FBuffer.data(), FBuffer.size());
            FBytesRead += count;
            if (count > 0) {
                FConverter.Convert(std::string_view(FBuffer.data(), count), text);
            }
            if (count == 0 || FConverter.Done()) {
                FConverter.Finish(text);
                FEnded = true;
                FReadToEnd = count == 0;
            }
        }
        return !FEnded;
    }

    // The whole file was read, as long as the descriptor said it was when it was opened.
    bool ReadWholeFile() const {
        return FReadToEnd && FBytesRead == static_cast<std::size_t>(FFile.Status().st_size);
    }

private:
    TFileStream& FFile;
    std::vector<char> FBuffer;
    THtmlTextConverter FConverter;
    std::size_t FBytesRead = 0;
    bool FEnded = false;
    bool FReadToEnd = false;
};

// An answer whose whole text is at hand: the head, the text and the closing line end, in one
// call, as a kept page is answered again and again.
void SendWholeText(TCustomIpClient& client, const std::string& text) {
    client.SendPieces({FileAnswerHead, text, CrLf});
}

bool FileUnchanged(const TFileStream& file) {
    struct stat now {};
    if (::fstat(file.Handle(), &now) != 0) {
        return false;
    }
    return THtmlTextKey::Of(now) == THtmlTextKey::Of(file.Status());
}

// A text is kept only when it is the whole file's, and the file did not change while it was
// read: a file whose size the system does not tell (as in /proc) is never kept. The text of a
// file that changed while it was read is sent and cut short, as a file changed while it is sent.
void SendAndKeep(TCustomIpClient& client, TFileStream& file, const TTextReader& reader,
                 std::string text, THtmlTextCache* cache) {
    if (!cache || !reader.ReadWholeFile()) {
        SendWholeText(client, text);
        if (file.ChangedWhileRead()) {
            client.CutShort();
        }
        return;
    }
    if (!FileUnchanged(file)) {
        SendWholeText(client, text);
        client.CutShort();
        return;
    }
    const auto kept = std::make_shared<const std::string>(std::move(text));
    cache->Keep(THtmlTextKey::Of(file.Status()), kept);
    SendWholeText(client, *kept);
}

} // namespace

bool SendKeptHtmlText(TCustomIpClient& client, THtmlTextCache& cache, const struct stat& status) {
    const auto kept = cache.Find(THtmlTextKey::Of(status));
    if (!kept) {
        return false;
    }
    SendWholeText(client, *kept);
    return true;
}

void SendHtmlText(TCustomIpClient& client, TFileStream& file, THtmlTextCache* cache) {
    TTextReader reader(file);
    std::string text;
    if (!reader.FillPiece(text)) {
        SendAndKeep(client, file, reader, std::move(text), cache);
        return;
    }
    SendResponseHead(client);
    do {
        // Nothing more is read for a client that has gone.
        if (!client.SendLine(text, "")) {
            return;
        }
        text.clear();
    } while (reader.FillPiece(text));
    if (client.SendLine(text, CrLf) && file.ChangedWhileRead()) {
        client.CutShort();
    }
}
