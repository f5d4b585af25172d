#pragma once
// Whole-file reading and atomic whole-file writing, and path helpers.
// Paths are the file system's own bytes (UTF-8 here), not code page 932:
// only file contents are program data.
#include <string>
#include <string_view>
#include <vector>

// The platform's path separator.
constexpr char PathDelim = '/';

// Joins a file name to a folder, adding a separator unless the folder ends with one.
std::string PathJoin(std::string_view folder, std::string_view name);
std::string IncludeTrailingPathDelimiter(std::string_view folder);
std::string ExtractFileDir(std::string_view path);
// The last part of a path: what follows its last separator.
std::string ExtractFileName(std::string_view path);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates a folder and any missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
// Folder names directly inside a folder, in the order the file system lists them.
std::vector<std::string> ListSubfolders(const std::string& path);

// Why a file could not be read or written, from the system's error number,
// in words for the user.
std::string FileErrorReason(int error, const std::string& path, bool writing);
// Reads a whole file. Raises EFOpenError "ファイル <path> は開けません（<reason>）" when it cannot.
std::string ReadWholeFile(const std::string& path);
// Replaces a file atomically: a temporary file in the same folder is written,
// flushed to disk and renamed over the old one, so a failure leaves the old
// file as it was. An existing file that may not be written is not replaced.
// A symbolic link stays a link: the file it names is replaced.
// The folder is synced after the rename, so that a power cut cannot take the
// new name back. Raises EFCreateError "ファイル <path> を作成できません（<reason>）" on any failure.
// The new file keeps the old one's permission bits (0644 for a new file), or
// gets exactly mode when one is given (0600: for the owner's eyes alone); it
// has no wider bits at any moment before.
void WriteFileAtomic(const std::string& path, std::string_view bytes, int mode = -1);
// Syncs the folder that holds path to disk, so that a name made, renamed or
// removed there lasts through a power cut. Raises EFCreateError when the
// folder's sync fails (not where a file system has no such sync).
void SyncFolderOf(const std::string& path);
// Removes what an interrupted WriteFileAtomic of these files in folder may
// have left (name + ".tmp" + six characters), if older than the given age.
void RemoveStaleTemporaries(const std::string& folder, const std::vector<std::string>& names,
                            int olderThanSeconds = 60);

// Splits text into lines at CR, LF or CR LF. Every other byte, NUL included,
// belongs to its line, so a file loaded and saved again keeps every byte. A
// last line without a line end still counts; an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);
// The index of the first line holding a NUL byte, or -1: such a line is
// damage worth reporting.
int FirstLineWithNul(const std::vector<std::string>& lines);
