#include "shell/replace_file.h"

#include <io.h>
#include <process.h>
#include <windows.h>

#include <cstdlib>
#include <utility>

// The Windows form of replacing a file whole: the temporary is moved over
// the old file by MoveFileExW, and writers of a folder take turns through
// LockFileEx on a lock file of the folder's own (a folder itself cannot be
// locked). Windows refuses to replace a file another program holds open,
// which is why readers take the lock too. Symbolic links are not followed.
namespace zo {

namespace {

std::wstring Wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporaries of one file: "<name>.new-" and six characters.
std::string TemporaryPrefix(const std::string& path) { return path + ".new-"; }

// A name for a new temporary of this process's own.
std::string TemporaryName(const std::string& path) {
  static unsigned counter = 0;
  const unsigned number = (static_cast<unsigned>(_getpid()) * 4099u + ++counter) % 1000000u;
  std::string digits = std::to_string(number);
  return TemporaryPrefix(path) + std::string(6 - digits.size(), '0') + digits;
}

// Each writer holds the folder's lock from its first look at the file to
// its move; readers share it. A writer that waits longer than any save
// takes goes on without it: its move is still whole.
struct FolderLock {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool held = false;

  FolderLock(const std::string& folder, bool exclusive) {
    file = CreateFileW(Wide(folder + "/zenthopulas.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const DWORD kind = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    for (int tries = 0; tries < 1000 && !held; ++tries) {
      OVERLAPPED at{};
      held = LockFileEx(file, kind, 0, 1, 0, &at) != 0;
      if (!held && GetLastError() != ERROR_LOCK_VIOLATION) break;
      if (!held) Sleep(10);
    }
  }
  ~FolderLock() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);  // lets go of the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
};

// With the lock held no other writer is between making its temporary and
// its move, so every temporary of the file left is one a killed writer left.
void RemoveLeftTemporaries(const FolderLock& lock, const std::string& target) {
  if (!lock.held) return;
  const std::string prefix = TemporaryPrefix(target);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(Wide(prefix + "??????").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::wstring folder = Wide(FolderOf(target) + "/");
  const std::size_t length = Wide(NameOf(prefix)).size() + 6;
  do {
    if (std::wstring(found.cFileName).size() == length) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

bool WriteWhole(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
    done += wrote;
  }
  return true;
}

// A fresh temporary of this writer's own, moved over the target. Nothing
// when the folder takes no new file (`opened` false).
SaveResult ReplaceThroughTemporary(const std::string& target, const std::string& bytes, bool& opened) {
  std::string temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && file == INVALID_HANDLE_VALUE; ++tries) {
    temporary = TemporaryName(target);
    file = CreateFileW(Wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  opened = file != INVALID_HANDLE_VALUE;
  if (!opened) return SaveResult::CannotOpen;
  bool written = WriteWhole(file, bytes) && FlushFileBuffers(file) != 0;
  written = CloseHandle(file) != 0 && written;
  if (!written || !MoveFileExW(Wide(temporary).c_str(), Wide(target).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(Wide(temporary).c_str());
    return SaveResult::WriteFailed;
  }
  return SaveResult::Saved;
}

bool WriteAtStart(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteWhole(file, bytes) && SetEndOfFile(file);
}

// The existing target written over where it stands, the old bytes put back
// after a write that stops part way.
SaveResult ReplaceInPlace(const std::string& target, const std::string& bytes) {
  const HANDLE file = CreateFileW(Wide(target).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SaveResult::CannotOpen;
  LARGE_INTEGER size{};
  bool saved = GetFileSizeEx(file, &size) != 0;
  std::string old(saved ? static_cast<std::size_t>(size.QuadPart) : 0, '\0');
  DWORD got = 0;
  saved = saved && (old.empty() || (ReadFile(file, old.data(), static_cast<DWORD>(old.size()), &got, nullptr) &&
                                    got == old.size()));
  if (saved && !WriteAtStart(file, bytes)) {
    saved = false;
    WriteAtStart(file, old);
  }
  saved = FlushFileBuffers(file) != 0 && saved;
  saved = CloseHandle(file) != 0 && saved;
  return saved ? SaveResult::Saved : SaveResult::WriteFailed;
}

// Whether `path` may be replaced: missing, or a regular file open to writing.
bool Replaceable(const std::string& path, bool& exists) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY |
                    FILE_ATTRIBUTE_DEVICE)) {
    return false;
  }
  const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    const int wrote = ::_write(descriptor, bytes.data() + done, chunk);
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

SaveResult SaveFile(const std::string& path, const std::string& bytes, const KeepCheck& keep) {
  const FolderLock lock(FolderOf(path), true);
  bool exists = false;
  if (!Replaceable(path, exists)) return SaveResult::CannotOpen;
  if (keep && keep(path)) return SaveResult::Kept;
  RemoveLeftTemporaries(lock, path);
  bool opened = false;
  const SaveResult result = ReplaceThroughTemporary(path, bytes, opened);
  if (opened || !exists) return result;
  return ReplaceInPlace(path, bytes);
}

FileBytes ReadBetweenSaves(const std::string& path, std::size_t limit, FileAccess access) {
  const FolderLock lock(FolderOf(path), false);
  return ReadSmallFile(path, limit, access);
}

// Windows has no memory streams: the encoders write to a temporary file of
// the target's folder, deleted when it is closed, read back at the end.
bool BeginReplace(const std::string& path, PendingFile& pending) {
  pending = PendingFile{};
  bool exists = false;
  if (!Replaceable(path, exists)) return false;
  for (int tries = 0; tries < 100 && !pending.stream; ++tries) {
    pending.stream = ::_wfopen(Wide(TemporaryName(path)).c_str(), L"w+bD");
  }
  pending.path = path;
  return pending.stream != nullptr;
}

bool FinishReplace(PendingFile& pending) {
  if (!pending.stream) return false;
  std::string bytes;
  bool streamed = std::fflush(pending.stream) == 0 && std::ferror(pending.stream) == 0;
  if (streamed) {
    std::rewind(pending.stream);
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pending.stream)) > 0) bytes.append(chunk, got);
    streamed = std::ferror(pending.stream) == 0;
  }
  std::fclose(pending.stream);
  pending.stream = nullptr;
  return streamed && SaveFile(pending.path, bytes) == SaveResult::Saved;
}

void AbandonReplace(PendingFile& pending) {
  if (pending.stream) std::fclose(pending.stream);
  pending.stream = nullptr;
}

}  // namespace zo
