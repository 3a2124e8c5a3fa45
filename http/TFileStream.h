#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>

// A regular file opened for reading only, closed when the stream is destroyed. Opening never
// locks other readers out and never waits: a name that meanwhile stands for a pipe, a device or
// a folder is refused once it is open, rather than left waiting for a writer that may never come.
// Move-only. Not thread safe.
class TFileStream {
public:
    // Throws std::system_error when the file cannot be opened or is not a regular file.
    explicit TFileStream(const std::string& path);
    ~TFileStream();

    TFileStream(TFileStream&& other) noexcept;
    TFileStream& operator=(TFileStream&& other) noexcept;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Reads up to `size` bytes from the current position into `buffer`; returns how many were
    // read, 0 at the end of the file. Throws std::system_error when reading fails.
    std::size_t Read(char* buffer, std::size_t size);

    int Handle() const noexcept { return FHandle; }
    // What the open descriptor named when it was opened.
    const struct stat& Status() const noexcept { return FStatus; }

    // Whether what was read may not be the file as it was when opened, so that an answer made of
    // it must not pass for a whole one: reading came to the end before the size the file had
    // then, or its size, modification or change time on the descriptor differ now (a file that
    // was truncated, rewritten or appended to while it was read). A file whose size came whole in
    // one read is taken as it is, without a look, so that a small answer costs nothing more; a
    // look that fails counts as a change. Call once reading is over.
    bool ChangedWhileRead() const;

private:
    void Close() noexcept;

    int FHandle = -1;
    struct stat FStatus {};
    // Opened without blocking; blocking from the first read on.
    bool FBlocking = false;
    // Bytes read so far, reads that gave any, and whether a read found the end.
    std::size_t FBytesRead = 0;
    std::size_t FFilledReads = 0;
    bool FAtEnd = false;
};
