#include "workout/TWorkoutFiles.h"

#include "common/TFileHandle.h"
#include "workout/TWorkoutFileName.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace WorkoutFiles {

namespace {

std::string Quoted(const std::filesystem::path& path) {
    return "„" + path.string() + "“";
}

TFailure Failed(const std::string& what, int error) {
    return what + ": " + ErrorText(error);
}

TFailure NotWritten(const std::filesystem::path& path, int error) {
    return NotWrittenText(path, error);
}

TFailure WriteAndSync(const std::filesystem::path& path, std::string_view text) {
    TFileHandle file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file.Valid()) {
        return NotWritten(path, errno);
    }
    std::string bytes(text);
    if (TFailure failure = AppendAll(file.Handle(), path, bytes)) {
        return failure;
    }
    if (::fsync(file.Handle()) != 0) {
        return NotWritten(path, errno);
    }
    // Where the file system reports a late write error, it does so at the close.
    if (::close(file.Release()) != 0) {
        return NotWritten(path, errno);
    }
    return std::nullopt;
}

// Renames without replacing; falls back to a hard link for file systems that cannot. False with
// EEXIST in `error` when the name is taken.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS) {
        return false;
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

} // namespace

std::string NotWrittenText(const std::filesystem::path& path, int error) {
    return Quoted(path) + " lässt sich nicht schreiben: " + ErrorText(error);
}

std::string ErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return "der Datenträger ist voll";
    case EDQUOT:
        return "das Speicherkontingent ist erschöpft";
    case EACCES:
    case EPERM:
        return "keine Schreibrechte";
    case EROFS:
        return "der Datenträger ist schreibgeschützt";
    case ENOENT:
        return "der Ordner fehlt";
    case ENOTDIR:
    case EEXIST:
        return "ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG:
        return "der Pfad ist zu lang";
    case EIO:
        return "Ein-/Ausgabefehler des Datenträgers";
    case EMFILE:
    case ENFILE:
        return "zu viele offene Dateien";
    default:
        return "Systemfehler " + std::to_string(error);
    }
}

TFailure EnsureFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error) && !error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    if (error) {
        return Failed("Ordner " + Quoted(folder) + " lässt sich nicht anlegen", error.value());
    }
    return std::nullopt;
}

TFailure WriteNewFile(const std::filesystem::path& folder, const std::string& stem,
                      std::string_view extension, std::string_view text, std::string& written) {
    if (TFailure failure = EnsureFolder(folder)) {
        return failure;
    }
    // Hidden, and never a name the history lists; one left by a crash is written over.
    const std::filesystem::path temporary = folder / ("." + stem + std::string(extension) + ".tmp");
    if (TFailure failure = WriteAndSync(temporary, text)) {
        ::unlink(temporary.c_str());
        return failure;
    }
    for (int number = 1;; ++number) {
        const std::string name = NumberedStem(stem, number) + std::string(extension);
        int error = 0;
        if (RenameNoReplace(temporary, folder / name, error)) {
            written = name;
            return SyncFolder(folder);
        }
        if (error != EEXIST) {
            ::unlink(temporary.c_str());
            return NotWritten(folder / name, error);
        }
    }
}

TFailure AppendAll(int handle, const std::filesystem::path& path, std::string& bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(handle, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return NotWritten(path, errno);
        }
        bytes.erase(0, static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

TFailure RemoveFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return Failed(Quoted(path) + " lässt sich nicht entfernen", errno);
    }
    return SyncFolder(path.parent_path());
}

TFailure SyncFolder(const std::filesystem::path& folder) {
    TFileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.Valid() || ::fsync(handle.Handle()) != 0) {
        return Failed("Ordner " + Quoted(folder) + " lässt sich nicht sichern", errno);
    }
    return std::nullopt;
}

TFailure ReadWholeFile(const std::filesystem::path& path, std::string& content) {
    content.clear();
    TFileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!file.Valid()) {
        return Failed(Quoted(path) + " lässt sich nicht lesen", errno);
    }
    struct stat status {};
    if (::fstat(file.Handle(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return Failed(Quoted(path) + " lässt sich nicht lesen", EINVAL);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Handle(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failed(Quoted(path) + " lässt sich nicht lesen", errno);
        }
        if (got == 0) {
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace WorkoutFiles
