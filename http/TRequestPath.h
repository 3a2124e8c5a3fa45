#pragma once

#include <string>
#include <string_view>

// The rules that turn a request line into a request path and that sort request paths. All of
// them are pure functions of their argument. Thread safe.

// True when the line begins with exactly "GET" (upper case); a line shorter than three
// characters never does.
bool IsGetLine(std::string_view line);

// The request path of a GET line: from its 5th character up to two characters before its first
// "HTTP". So "GET /x.html HTTP/1.1" gives "/x.html", a line without "HTTP" gives "", and
// "GET /xHTTP.html HTTP/1.1" gives "/". Nothing is decoded: percent escapes stay as they are.
std::string RequestPathOf(std::string_view getLine);

// True when the path asks for training data rather than a file: it holds ".mc" anywhere, upper
// and lower case told apart.
bool IsTrainingDataPath(std::string_view path);

// True when appending the path to the document root could name something outside it, or name
// something other than what the path shows: an empty path, one that does not begin with "/", one
// that holds a backslash, a colon or a NUL byte, or one with a segment of two or more dots only.
bool IsTurnedAwayPath(std::string_view path);
