#pragma once

#include "http/TCustomIpClient.h"

#include <initializer_list>
#include <string>
#include <string_view>

// The head of every file answer: the status line and the empty line, with no header fields.
inline constexpr std::string_view FileAnswerHead = "HTTP/1.1 200 OK\r\n\r\n";

// The head alone, in one call, for an answer whose body follows in sends of its own.
inline void SendResponseHead(TCustomIpClient& client) {
    client.Send(FileAnswerHead);
}

// The head of an answer of the program's own with its status line and header fields
// ("Name: value" each), to be sent as one piece.
inline std::string ResponseHead(std::string_view statusLine,
                                std::initializer_list<std::string_view> fields) {
    std::string head(statusLine);
    head += "\r\n";
    for (const std::string_view field : fields) {
        head += field;
        head += "\r\n";
    }
    head += "\r\n";
    return head;
}
