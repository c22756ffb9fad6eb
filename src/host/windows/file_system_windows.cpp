// The Windows host: files and directories, with every failure reported as
// the DOS service would have reported it. Windows is handed every path in
// its literal "\\?\" form (host/windows/paths.h), and every file is a Win32
// handle, read and written as bytes, that shares reading, writing and
// deletion, so that the program never keeps the game out of a file.
#include "host/file_system.h"

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include <windows.h>

#include <bcrypt.h>

#include "base/error.h"
#include "base/file_names.h"
#include "host/sides.h"
#include "host/windows/errors_windows.h"
#include "host/windows/file_times.h"
#include "host/windows/wide_text.h"
#include "host/windows/windows_path.h"

namespace quibol {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool has(DWORD attributes, DWORD attribute) {
  return (attributes & attribute) != 0;
}

// Every failure that means the name is not there, its directory missing or
// the name one that cannot be.
bool is_missing(DWORD error) {
  const ErrorKind kind = kind_of(error);
  return kind == ErrorKind::file_not_found || kind == ErrorKind::path_not_found;
}

// A handle opened by CreateFileW, closed with the object, or the reason it
// could not be opened.
class Handle {
 public:
  Handle() = default;
  Handle(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags)
      : handle_(
            ::CreateFileW(path.c_str(), access, share_all, nullptr, disposition, flags, nullptr)),
        error_(valid() ? ERROR_SUCCESS : ::GetLastError()) {}
  ~Handle() {
    if (valid())
      ::CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)), error_(other.error_) {}
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(error_, other.error_);
    return *this;
  }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  DWORD error() const { return error_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD error_ = ERROR_INVALID_HANDLE;
};

// How long a call waits for another process that holds the file it needs
// for a moment (the game reading it, a virus scanner): about a second from
// its first try, trying again every few milliseconds.
class WhileHeld {
 public:
  // Whether to try again after a failure, which is `held` or not.
  bool again(bool held) {
    if (!held || std::chrono::steady_clock::now() >= deadline_)
      return false;
    ::Sleep(20);
    return true;
  }

 private:
  std::chrono::steady_clock::time_point deadline_ =
      std::chrono::steady_clock::now() + std::chrono::seconds(1);
};

// An existing file opened as Handle opens it, but waited for while another
// process holds it open without sharing what this one asks.
Handle open_existing(const std::wstring& path, DWORD access, DWORD flags) {
  WhileHeld wait;
  for (;;) {
    Handle handle(path, access, OPEN_EXISTING, flags);
    if (handle.valid() || !wait.again(handle.error() == ERROR_SHARING_VIOLATION))
      return handle;
  }
}

// Opened only to be looked at, a directory as well as a file.
Handle look_at(const std::wstring& path, DWORD flags = 0) {
  return Handle(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags);
}

BY_HANDLE_FILE_INFORMATION information_of(HANDLE handle, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information))
    raise_system_error(::GetLastError(), path, "look at");
  return information;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

EntryType type_from(DWORD attributes) {
  return has(attributes, FILE_ATTRIBUTE_DIRECTORY) ? EntryType::directory : EntryType::file;
}

// What an open handle reached, as a listing tells it. A pipe or a device
// is neither file nor directory.
DirEntry entry_of(HANDLE handle, const std::string& path) {
  DirEntry entry;
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    entry.type = EntryType::other;
    return entry;
  }
  const BY_HANDLE_FILE_INFORMATION information = information_of(handle, path);
  entry.type = type_from(information.dwFileAttributes);
  entry.size = joined(information.nFileSizeHigh, information.nFileSizeLow);
  entry.modified = unix_seconds(information.ftLastWriteTime);
  entry.read_only = has(information.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
  return entry;
}

// Whether the name leads to the open file, the name itself not followed.
bool is_same_file(HANDLE file, const WindowsPath& name) {
  const Handle other = look_at(name.long_form(), FILE_FLAG_OPEN_REPARSE_POINT);
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return other.valid() && ::GetFileInformationByHandle(file, &a) &&
         ::GetFileInformationByHandle(other.get(), &b) && same_file(a, b);
}

// The path Windows reached an open file or directory by, every link on the
// way resolved; empty where the file system cannot tell.
std::wstring final_path(HANDLE handle) {
  return filled_by(
      [&](wchar_t* buffer, DWORD size) {
        return ::GetFinalPathNameByHandleW(handle, buffer, size,
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      },
      MAX_PATH);
}

bool same_path(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether the last name of the path is the name of the entry it finds, as
// a directory search tells it: a search by a file's 8.3 alias finds the
// file by its long name. Where the search finds nothing, nothing tells
// otherwise.
bool is_own_name(const WindowsPath& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(path.long_form().c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE)
    return true;
  ::FindClose(search);
  return same_path(found.cFileName, path.name());
}

// Tells a file reached through a link. Windows opens a link itself when
// asked to, and shows it by the reparse-point attribute. Wine shows the Unix
// links of files as no reparse points and always opens what they lead to;
// such a file is found out by its final path, which then is not its name in
// its directory's final path. The directory may itself be reached through
// links (a board's directory linked elsewhere), which is why the two final
// paths are compared. Each directory's final path is kept, and looked up
// again before a file is taken for a link.
class LinkFinder {
 public:
  // Whether the file opened by the last name of `path` is elsewhere.
  bool leads_elsewhere(HANDLE file, const WindowsPath& path) {
    const std::wstring reached = final_path(file);
    // Where no final path is told, the attribute is all there is to go by.
    if (reached.empty())
      return false;
    const std::wstring directory = path.parent().long_form();
    const std::wstring name = path.name();
    const std::wstring cut = name.substr(0, name.find_last_not_of(L". ") + 1);
    for (const bool again : {false, true}) {
      std::wstring expected = directory_final_path(directory, again);
      if (expected.empty())
        return false;
      if (expected.back() != L'\\')
        expected.push_back(L'\\');
      // The final path has the case the names have on the disk.
      if (same_path(reached, expected + name))
        return false;
      // Wine's final path drops the dots and spaces a name ends in. The
      // name so cut is another name, which leads to this very file only
      // when one of the two is a link to the other.
      if (cut.size() < name.size() && same_path(reached, expected + cut)) {
        WindowsPath other = path.parent();
        other.names.push_back(cut);
        return is_same_file(file, other);
      }
    }
    return true;
  }

 private:
  std::wstring directory_final_path(const std::wstring& directory, bool again) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!again) {
      const auto found = final_paths_.find(directory);
      if (found != final_paths_.end())
        return found->second;
    }
    const Handle handle = look_at(directory);
    return final_paths_[directory] = handle.valid() ? final_path(handle.get()) : std::wstring();
  }

  std::mutex mutex_;
  std::map<std::wstring, std::wstring> final_paths_;
};

// An open file handle, closed with the object.
class WindowsFile : public HostFile {
 public:
  WindowsFile(Handle handle, std::string path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  HANDLE handle() const { return handle_.get(); }
  BY_HANDLE_FILE_INFORMATION information() const { return information_of(handle(), path_); }
  // The name the file goes by from now on, once it has been renamed.
  void now_named(std::string path) { path_ = std::move(path); }

  std::size_t read(char* buffer, std::size_t n) override {
    DWORD got = 0;
    if (!::ReadFile(handle(), buffer, part_of(n), &got, nullptr))
      raise_system_error(::GetLastError(), path_, "read");
    return got;
  }

  std::size_t write(const char* data, std::size_t n) override {
    DWORD put = 0;
    if (!::WriteFile(handle(), data, part_of(n), &put, nullptr) && put == 0)
      raise_system_error(::GetLastError(), path_, "write");
    return put;
  }

  std::uint64_t size() override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle(), &size))
      raise_system_error(::GetLastError(), path_, "look at");
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  void seek(std::uint64_t position) override {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!::SetFilePointerEx(handle(), to, nullptr, FILE_BEGIN))
      raise_system_error(::GetLastError(), path_, "seek in");
  }

  void truncate(std::uint64_t length) override {
    // Windows cuts the file at the file position, which a cut elsewhere
    // leaves where it was.
    LARGE_INTEGER here{};
    if (!::SetFilePointerEx(handle(), LARGE_INTEGER{}, &here, FILE_CURRENT))
      raise_system_error(::GetLastError(), path_, "seek in");
    seek(length);
    if (!::SetEndOfFile(handle()))
      raise_system_error(::GetLastError(), path_, "cut");
    seek(static_cast<std::uint64_t>(here.QuadPart));
  }

  void sync() override {
    if (!::FlushFileBuffers(handle()))
      raise_system_error(::GetLastError(), path_, "flush");
  }

  // Windows keeps no owner the program could give; what a file keeps is
  // its read-only attribute.
  FileOwner owner() override {
    const bool read_only = has(information().dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    return {read_only ? 0444u : 0644u, -1, -1};
  }

  // The owner's write bit is the read-only attribute, as DOS has it. There
  // is no owner to give, so none is ever lost.
  bool set_owner(const FileOwner& owner) override {
    constexpr DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = information().dwFileAttributes & settable;
    const DWORD wanted = (owner.permissions & 0200) == 0 ? attributes | FILE_ATTRIBUTE_READONLY
                                                         : attributes & ~FILE_ATTRIBUTE_READONLY;
    if (wanted == attributes)
      return true;
    // Times of zero are left as they are; attributes of zero would be too.
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted;
    if (!::SetFileInformationByHandle(handle(), FileBasicInfo, &basic, sizeof basic))
      raise_system_error(::GetLastError(), path_, "set the attributes of");
    return true;
  }

 private:
  // One call moves at most what a DWORD counts; the callers loop.
  static DWORD part_of(std::size_t n) {
    constexpr std::size_t most = 1u << 30;
    return static_cast<DWORD>(n < most ? n : most);
  }

  Handle handle_;
  std::string path_;
};

bool mark_for_deletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition);
}

void unlock_first_byte(HANDLE handle) {
  OVERLAPPED first_byte{};
  ::UnlockFileEx(handle, 0, 1, 0, &first_byte);
}

// The name of the event that a run holding the lock of a file keeps open:
// Windows can tell whether an event of a name exists without anyone waiting
// for it or taking it, where a byte's lock can only be told by trying it,
// which would refuse a run trying it at the same moment. The name is the
// file's own identity (its volume and index), in the namespace every session
// shares, so that a check run by the sysop sees the close that the Task
// Scheduler runs. The event goes with the last handle to it: a run that was
// stopped leaves none.
std::wstring lock_event_name(const BY_HANDLE_FILE_INFORMATION& file) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Global\\QUIBOL-LOCK-%08lX-%08lX%08lX",
                static_cast<unsigned long>(file.dwVolumeSerialNumber),
                static_cast<unsigned long>(file.nFileIndexHigh),
                static_cast<unsigned long>(file.nFileIndexLow));
  return name;
}

// An event handle, closed with the object; none where Windows made none.
class Event {
 public:
  explicit Event(HANDLE handle) : handle_(handle) {}
  ~Event() {
    if (handle_ != nullptr)
      ::CloseHandle(handle_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  bool exists() const { return handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// Held with LockFileEx on the first byte of the open lock file, and told by
// its event (lock_event_name). The file is marked for deletion while it is
// still locked, so no other run takes the lock on a file that is about to
// go.
class FileLock : public HostLock {
 public:
  FileLock(std::unique_ptr<WindowsFile> file, std::unique_ptr<Event> event)
      : file_(std::move(file)), event_(std::move(event)) {}
  ~FileLock() override {
    event_.reset();
    if (!kept_)
      mark_for_deletion(file_->handle());
    unlock_first_byte(file_->handle());
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  void keep_file() override { kept_ = true; }

 private:
  std::unique_ptr<WindowsFile> file_;
  std::unique_ptr<Event> event_;
  bool kept_ = false;
};

// Windows flushes one file at a time, and only while it is open: each file
// is flushed as it is added.
class FlushingBatch : public SyncBatch {
 public:
  explicit FlushingBatch(std::string directory) : directory_(std::move(directory)) {}

  void add(HostFile& file) override { file.sync(); }

  // Every file added is on the disk already, and Windows has no sync of a
  // directory: its renames are written through. Wine syncs a directory
  // opened for writing when it is flushed.
  void sync() override {
    const Handle handle(windows_path(directory_).long_form(), GENERIC_READ | GENERIC_WRITE,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle.valid()) {
      if (handle.error() == ERROR_ACCESS_DENIED)
        return;
      raise_system_error(handle.error(), directory_, "open the directory");
    }
    if (!::FlushFileBuffers(handle.get())) {
      const DWORD error = ::GetLastError();
      // A file system that does not flush directories has nothing to do.
      if (error != ERROR_ACCESS_DENIED && error != ERROR_INVALID_FUNCTION)
        raise_system_error(error, directory_, "flush");
    }
  }

 private:
  std::string directory_;
};

// The entries of a directory, one at a time, closed with the object.
class Search {
 public:
  explicit Search(HANDLE handle) : handle_(handle) {}
  ~Search() { ::FindClose(handle_); }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  bool next(WIN32_FIND_DATAW& found) { return ::FindNextFileW(handle_, &found); }

 private:
  HANDLE handle_;
};

// Every entry of the directory but "." and "..", in the order Windows gives
// them.
void each_entry(const std::string& directory,
                const std::function<void(const WIN32_FIND_DATAW&)>& visit) {
  std::wstring pattern = windows_path(directory).long_form();
  if (pattern.back() != L'\\')
    pattern.push_back(L'\\');
  const std::wstring listed = pattern;
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found{};
  const HANDLE handle =
      ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // The root of a drive has not even "." and "..": nothing matched.
    if (error == ERROR_FILE_NOT_FOUND) {
      const DWORD attributes = ::GetFileAttributesW(listed.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && has(attributes, FILE_ATTRIBUTE_DIRECTORY))
        return;
    }
    const ErrorKind kind =
        error == ERROR_FILE_NOT_FOUND ? ErrorKind::path_not_found : kind_of(error);
    fail(kind, "list", directory, system_reason(error, kind));
  }
  Search search(handle);
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..")
      visit(found);
  } while (search.next(found));
  const DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES)
    raise_system_error(error, directory, "list");
}

class WindowsFileSystem : public FileSystem {
 public:
  std::unique_ptr<HostFile> open(const std::string& path, OpenHow how) override {
    return open_file(path, how);
  }

  // `more_access` adds to what the way of opening needs.
  std::unique_ptr<WindowsFile> open_file(const std::string& path, OpenHow how,
                                         DWORD more_access = 0) {
    const WindowsPath where = windows_path(path);
    const std::wstring name = where.long_form();
    bool created = false;
    Handle handle = open_handle(name, how, access_of(how) | more_access, created);
    if (!handle.valid())
      refuse_open(path, name, how, handle.error());

    auto file = std::make_unique<WindowsFile>(std::move(handle), path);
    const ErrorKind refusal = refusal_of(how);
    if (::GetFileType(file->handle()) != FILE_TYPE_DISK)
      fail(refusal, "open", path, "not a regular file");
    if (created)
      return file;
    const BY_HANDLE_FILE_INFORMATION information = file->information();
    if (how != OpenHow::read_named) {
      // A last name that is a long-named file's 8.3 alias ("1234~1.DAT" for
      // 1234567890.DAT) reaches a file of another name.
      if (!is_own_name(where))
        fail(refusal, "open", path, "the short name of another file");
      if (has(information.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT) ||
          links_.leads_elsewhere(file->handle(), where)) {
        fail(refusal, "open", path, "a symbolic link");
      }
    }
    // Windows refuses to open a read-only file for writing, but for the
    // superuser under wine.
    if (!reads(how) && has(information.dwFileAttributes, FILE_ATTRIBUTE_READONLY))
      fail(ErrorKind::access_denied, "open", path, "read-only");
    if (how == OpenHow::write && information.nNumberOfLinks > 1)
      return file_of_its_own(std::move(file), path);
    if (how == OpenHow::write && joined(information.nFileSizeHigh, information.nFileSizeLow) > 0)
      file->truncate(0);
    return file;
  }

  // The access the way of opening needs.
  static DWORD access_of(OpenHow how) {
    switch (how) {
      case OpenHow::read:
      case OpenHow::read_named:
        return FILE_READ_ATTRIBUTES | GENERIC_READ;
      case OpenHow::write:
      case OpenHow::modify:
        return FILE_READ_ATTRIBUTES | GENERIC_WRITE;
      case OpenHow::update:
      case OpenHow::create_new:
        break;
    }
    return FILE_READ_ATTRIBUTES | GENERIC_READ | GENERIC_WRITE;
  }

  // The handle of the file opened as `how` asks; `created` tells whether
  // this open made it. A file that may be new is tried as a new one first,
  // so that what was created is known and nothing is created through a
  // link; an existing one is then opened as it is. A name that CREATE_NEW
  // finds but OPEN_EXISTING does not was removed in between, and is tried
  // again, or is a link to nothing, which wine counts as there and cannot
  // open.
  static Handle open_handle(const std::wstring& name, OpenHow how, DWORD access, bool& created) {
    // The last name is never followed, but for a file the user named.
    const DWORD flags =
        FILE_ATTRIBUTE_NORMAL | (how == OpenHow::read_named ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    if (!may_create(how) && how != OpenHow::create_new)
      return open_existing(name, access, flags);
    Handle handle;
    for (int round = 0; round < 3; ++round) {
      handle = Handle(name, access, CREATE_NEW, flags);
      created = handle.valid();
      if (created || !may_create(how) || handle.error() != ERROR_FILE_EXISTS)
        break;
      handle = open_existing(name, access, flags);
      if (handle.valid() || handle.error() != ERROR_FILE_NOT_FOUND)
        break;
    }
    return handle;
  }

  // A new file made beside `linked` and renamed over its name, so that what
  // is written goes to no other name of the old file.
  std::unique_ptr<WindowsFile> file_of_its_own(std::unique_ptr<WindowsFile> linked,
                                               const std::string& path) {
    const std::string made = path_beside(path, temporary_file_name(random_number()));
    auto file = open_file(made, OpenHow::create_new);
    try {
      file->set_owner(linked->owner());
      // Windows replaces no file that is open, even by this process.
      linked.reset();
      rename(made, path);
    } catch (const Error&) {
      file.reset();
      ::DeleteFileW(windows_path(made).long_form().c_str());
      throw;
    }
    file->now_named(path);
    return file;
  }

  // A name's owner is no one's: what it keeps is its read-only attribute,
  // which Windows does not hold against a directory.
  std::optional<FileStatus> status(const std::string& path) override {
    const std::wstring name = windows_path(path).long_form();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (is_missing(error))
        return std::nullopt;
      // Wine has no attributes for a pipe or a device, which opens all the same.
      const Handle handle = look_at(name);
      if (!handle.valid()) {
        if (is_missing(handle.error()))
          return std::nullopt;
        raise_system_error(error, path, "look at");
      }
      return FileStatus{entry_of(handle.get(), path).type, false, FileOwner{}};
    }
    const bool read_only =
        has(attributes, FILE_ATTRIBUTE_READONLY) && !has(attributes, FILE_ATTRIBUTE_DIRECTORY);
    FileStatus found{type_from(attributes), has(attributes, FILE_ATTRIBUTE_REPARSE_POINT),
                     FileOwner{read_only ? 0444u : 0644u, -1, -1}};
    if (found.link) {
      // A link is what it leads to, nothing when it leads nowhere.
      const Handle handle = look_at(name);
      found.type = handle.valid() ? entry_of(handle.get(), path).type : EntryType::none;
    }
    return found;
  }

  void list(const std::string& directory, Listing listing,
            const std::function<void(const DirEntry&)>& visit) override {
    const WindowsPath where = windows_path(directory);
    each_entry(directory, [&](const WIN32_FIND_DATAW& found) {
      const std::string name = dos_from_wide(found.cFileName);
      DirEntry listed;
      if (listing == Listing::details)
        listed = details_of(found, where, directory + "\\" + name);
      listed.name = name;
      visit(listed);
    });
  }

  // What the listing found of an entry; for a link, what it leads to.
  static DirEntry details_of(const WIN32_FIND_DATAW& found, WindowsPath where,
                             const std::string& path) {
    DirEntry listed;
    if (has(found.dwFileAttributes, FILE_ATTRIBUTE_REPARSE_POINT)) {
      where.names.emplace_back(found.cFileName);
      const Handle handle = look_at(where.long_form());
      if (handle.valid())
        listed = entry_of(handle.get(), path);
      else
        listed.type = EntryType::other;  // a link to nothing
    } else {
      listed.type = type_from(found.dwFileAttributes);
      listed.size = joined(found.nFileSizeHigh, found.nFileSizeLow);
      listed.modified = unix_seconds(found.ftLastWriteTime);
      listed.read_only = has(found.dwFileAttributes, FILE_ATTRIBUTE_READONLY);
    }
    return listed;
  }

  void remove_file(const std::string& path) override {
    const WindowsPath where = windows_path(path);
    // A link under wine is first put out of the way, and what took its
    // place deleted in the next round.
    for (int round = 0; round < 3; ++round) {
      Handle handle(where.long_form(), DELETE | FILE_READ_ATTRIBUTES, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
      if (!handle.valid()) {
        // Wine opens no link to nothing, but finds its name taken.
        if (handle.error() == ERROR_FILE_NOT_FOUND && name_taken(where)) {
          put_empty_file_over(where, path);
          continue;
        }
        raise_system_error(handle.error(), path, "delete");
      }
      const DWORD attributes = information_of(handle.get(), path).dwFileAttributes;
      // A reparse point is opened as itself, and deleted as itself.
      if (!has(attributes, FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (links_.leads_elsewhere(handle.get(), where)) {
          if (has(attributes, FILE_ATTRIBUTE_DIRECTORY))
            fail(ErrorKind::access_denied, "delete", path, "a link to a directory");
          handle = Handle();
          put_empty_file_over(where, path);
          continue;
        }
        if (has(attributes, FILE_ATTRIBUTE_DIRECTORY))
          fail(ErrorKind::access_denied, "delete", path, "a directory");
        if (has(attributes, FILE_ATTRIBUTE_READONLY))
          fail(ErrorKind::access_denied, "delete", path, "read-only");
      }
      // Deleted through the handle, so what goes is what was looked at.
      if (!mark_for_deletion(handle.get()))
        raise_system_error(::GetLastError(), path, "delete");
      return;
    }
    fail(ErrorKind::access_denied, "delete", path, "a link that keeps coming back");
  }

  void make_directory(const std::string& path) override {
    if (!::CreateDirectoryW(windows_path(path).long_form().c_str(), nullptr))
      raise_system_error(::GetLastError(), path, "make the directory");
  }

  // The replace is one rename, written through to the disk.
  void rename(const std::string& from, const std::string& to) override {
    const std::wstring source = windows_path(from).long_form();
    const std::wstring target = windows_path(to).long_form();
    WhileHeld wait;
    DWORD error = ERROR_SUCCESS;
    for (;;) {
      if (::MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return;
      }
      error = ::GetLastError();
      if (!wait.again(held_open(error, target)))
        break;
    }
    const std::string& missing = type_of(*this, from) == EntryType::none ? from : to;
    raise_system_error(error, missing, ("rename " + from + " onto").c_str());
  }

  std::unique_ptr<SyncBatch> sync_batch(const std::string& directory) override {
    return std::make_unique<FlushingBatch>(directory);
  }

  // Windows locks are kept by Windows for everyone: only the program ever
  // opens the lock file.
  std::unique_ptr<HostLock> try_lock(const std::string& path) override {
    const WindowsPath where = windows_path(path);
    // A few rounds are enough for any number of runs started together.
    for (int round = 0; round < 100; ++round) {
      auto file = open_file(path, OpenHow::update, DELETE);
      // Made before the lock is tried, so that no moment of the lock goes
      // untold; one made for a lock another run holds goes again at once.
      auto event = std::make_unique<Event>(
          ::CreateEventW(nullptr, TRUE, FALSE, lock_event_name(file->information()).c_str()));
      OVERLAPPED first_byte{};
      if (!::LockFileEx(file->handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                        0, &first_byte)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_LOCK_VIOLATION)
          return nullptr;
        raise_system_error(error, path, "lock");
      }
      if (still_named(*file, where, path))
        return std::make_unique<FileLock>(std::move(file), std::move(event));
      unlock_first_byte(file->handle());
    }
    fail(ErrorKind::device, "lock", path, "the lock file keeps changing");
  }

  bool lock_is_held(const std::string& path) override {
    const Handle file = look_at(windows_path(path).long_form(), FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file.valid())
      return false;
    const Event event(::OpenEventW(SYNCHRONIZE, FALSE,
                                   lock_event_name(information_of(file.get(), path)).c_str()));
    return event.exists();
  }

  // A file is asked as the close asks it before it stages the file: opened
  // for writing, sharing everything, and closed at once, nothing written. A
  // directory, for the right to make files in it; Windows holds no
  // read-only attribute against a directory.
  std::optional<Error> write_refusal(const std::string& path, HostFile*) override {
    const std::wstring name = windows_path(path).long_form();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    try {
      if (attributes != INVALID_FILE_ATTRIBUTES && has(attributes, FILE_ATTRIBUTE_DIRECTORY)) {
        const Handle directory(name, FILE_ADD_FILE | FILE_TRAVERSE, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS);
        if (!directory.valid())
          raise_system_error(directory.error(), path, "write in");
      } else {
        open_file(path, OpenHow::modify);
      }
    } catch (const Error& error) {
      return error;
    }
    return std::nullopt;
  }

  std::uint64_t free_bytes(const std::string& path) override {
    std::wstring directory = windows_path(path).long_form();
    if (directory.back() != L'\\')
      directory.push_back(L'\\');
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(directory.c_str(), &available, nullptr, nullptr))
      raise_system_error(::GetLastError(), path, "find the free space of");
    return available.QuadPart;
  }

  std::uint64_t random_number() override {
    std::uint64_t number = 0;
    const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&number),
                                              sizeof number, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      char reason[32];
      std::snprintf(reason, sizeof reason, "status 0x%08lX", static_cast<unsigned long>(status));
      fail(ErrorKind::device, "read", "the system's random numbers", reason);
    }
    return number;
  }

  bool names_ignore_case() const override { return true; }

  std::string full_path(const std::string& path) override {
    std::string full = dos_from_wide(windows_path(path).full());
    // A directory named with its separator keeps one, as on POSIX, so that
    // a name put after it is a name in it.
    if (!path.empty() && (path.back() == '/' || path.back() == '\\') && !full.empty() &&
        full.back() != '\\')
      full += '\\';
    return full;
  }

 private:
  // A replace that another process keeps from happening for a moment: a
  // sharing violation, or the access denied that Windows gives while anyone
  // holds the file to be replaced open (the game reading it, a virus
  // scanner).
  static bool held_open(DWORD error, const std::wstring& target) {
    if (error == ERROR_SHARING_VIOLATION)
      return true;
    if (error != ERROR_ACCESS_DENIED)
      return false;
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !has(attributes, FILE_ATTRIBUTE_DIRECTORY) &&
           !has(attributes, FILE_ATTRIBUTE_READONLY);
  }

  // Wine deletes what a Unix link leads to, never the link, but renames the
  // link itself: a new empty file renamed over the link takes its place.
  void put_empty_file_over(const WindowsPath& link, const std::string& path) {
    WindowsPath spare = link.parent();
    spare.names.push_back(wide_from_dos(spare_file_name(random_number())));
    const std::wstring name = spare.long_form();
    {
      const Handle created(name, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
      if (!created.valid())
        raise_system_error(created.error(), path, "delete");
    }
    if (!::MoveFileExW(name.c_str(), link.long_form().c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const DWORD error = ::GetLastError();
      ::DeleteFileW(name.c_str());
      raise_system_error(error, path, "delete");
    }
  }

  // Whether a name no file can be opened by is there all the same. The
  // file made when it is not is gone again when it is closed.
  static bool name_taken(const WindowsPath& where) {
    const Handle made(where.long_form(), DELETE, CREATE_NEW,
                      FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT);
    return !made.valid() && made.error() == ERROR_FILE_EXISTS;
  }

  // Whoever held the lock before may have deleted the file just as this run
  // opened it: the lock counts only on a file that is not being deleted and
  // that the name still leads to.
  static bool still_named(const WindowsFile& file, const WindowsPath& where,
                          const std::string& path) {
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file.handle(), FileStandardInfo, &standard,
                                        sizeof standard)) {
      raise_system_error(::GetLastError(), path, "lock");
    }
    if (standard.DeletePending)
      return false;
    const Handle named = look_at(where.long_form(), FILE_FLAG_OPEN_REPARSE_POINT);
    return named.valid() && same_file(file.information(), information_of(named.get(), path));
  }

  [[noreturn]] static void refuse_open(const std::string& path, const std::wstring& name,
                                       OpenHow how, DWORD error) {
    if (may_create(how) && error == ERROR_FILE_NOT_FOUND)
      fail(ErrorKind::access_denied, "open", path, "a symbolic link");
    // Windows opens no directory as a file, nor a read-only file for
    // writing, and says only that access is denied.
    const DWORD attributes =
        error == ERROR_ACCESS_DENIED ? ::GetFileAttributesW(name.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (has(attributes, FILE_ATTRIBUTE_DIRECTORY))
        fail(ErrorKind::access_denied, "open", path, "a directory");
      if (!reads(how) && has(attributes, FILE_ATTRIBUTE_READONLY))
        fail(ErrorKind::access_denied, "open", path, "read-only");
    }
    raise_system_error(error, path, "open");
  }

  LinkFinder links_;
};

}  // namespace

std::unique_ptr<FileSystem> make_system_file_system() {
  return std::make_unique<WindowsFileSystem>();
}

std::string path_beside(const std::string& path, const std::string& name) {
  const std::size_t end = path.find_last_of("\\/:");
  return end == std::string::npos ? name : path.substr(0, end + 1) + name;
}

std::string host_text_in_utf8(const std::string& host_text) {
  return utf8_from_wide(wide_from_dos(host_text));
}

std::string dos_text_in_report(const std::string& dos_text) {
  return dos_text;
}

std::string host_text_in_report(const std::string& host_text) {
  return host_text;
}

}  // namespace quibol
