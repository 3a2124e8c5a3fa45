#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The file operations of the workout folder, each either done and on disk or failed with a reason
// in German for the event log ("Training nicht gespeichert: " + reason). Nothing here keeps state.
// Thread safe, as far as the file system is.
namespace WorkoutFiles {

// A reason or nothing.
using TFailure = std::optional<std::string>;

// The reason for a system error number, in German: "der Datenträger ist voll".
std::string ErrorText(int error);

// "„<path>“ lässt sich nicht schreiben: <reason>".
std::string NotWrittenText(const std::filesystem::path& path, int error);

// Creates the folder and its missing parents.
TFailure EnsureFolder(const std::filesystem::path& folder);

// Writes `text` as a new file "<stem><extension>" in `folder`, or "<stem>_2<extension>", … where
// that name is taken: never over an existing file. Written to a temporary name, synced, renamed,
// and the folder synced, so that after a power cut the file is either whole or not there. The name
// given is put into `written`.
TFailure WriteNewFile(const std::filesystem::path& folder, const std::string& stem,
                      std::string_view extension, std::string_view text, std::string& written);

// Appends all of `bytes` to the open `handle`; what was written is taken off the front of
// `bytes`, so that a retry goes on where a failure stopped.
TFailure AppendAll(int handle, const std::filesystem::path& path, std::string& bytes);

// Removes the file and syncs the folder; a file that is not there is no failure.
TFailure RemoveFile(const std::filesystem::path& path);

// Makes the folder's entries (a file created, renamed or removed) survive a power cut.
TFailure SyncFolder(const std::filesystem::path& folder);

// The whole content of a file.
TFailure ReadWholeFile(const std::filesystem::path& path, std::string& content);

} // namespace WorkoutFiles
