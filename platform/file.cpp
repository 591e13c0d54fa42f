#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

int64_t g_writeBudget = -1;

// Find name in dir case-insensitively; an exact match wins.
bool FindComponent(const std::string& dir, const std::string& name, std::string* found) {
  std::string probe = dir;
  if (!probe.empty() && probe.back() != '/') probe.push_back('/');
  probe.append(name);
  struct stat st;
  if (lstat(probe.c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}

}  // namespace

std::string ResolvePath(const char* path) {
  std::string p(path ? path : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string out;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    out.assign(1, '/');
    i = 1;
  }
  bool missing = false;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    i = j + 1;
    if (comp.empty()) {
      if (j == p.size()) break;
      continue;
    }
    std::string actual = comp;
    if (!missing && comp != "." && comp != "..") {
      if (!FindComponent(out == "/" ? "/" : (out.empty() ? "" : out), comp, &actual)) {
        actual = comp;
        missing = true;
      }
    }
    if (!out.empty() && out != "/") out += "/";
    out += actual;
  }
  return out;
}

FileHandle FileOpen(const char* path, int mode) {
  std::string p = ResolvePath(path);
  int flags = mode == OpenWrite ? O_WRONLY : mode == OpenReadWrite ? O_RDWR : O_RDONLY;
  struct stat st;
  if (stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return open(p.c_str(), flags | O_CLOEXEC);
}

FileHandle FileCreate(const char* path) {
  std::string p = ResolvePath(path);
  return open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

namespace {

FileHandle OpenRegularNoFollow(const char* path, int flags, bool truncate) {
  std::string p = ResolvePath(path);
  int fd = open(p.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == ELOOP) DebugTrace("%s is a symbolic link; not written", p.c_str());
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    DebugTrace("%s is not a regular file; not written", p.c_str());
    close(fd);
    return -1;
  }
  // Truncated only once it is known to be our own regular file.
  if (truncate && ftruncate(fd, 0) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

FileHandle FileCreateNoFollow(const char* path) {
  return OpenRegularNoFollow(path, O_RDWR | O_CREAT, true);
}

FileHandle FileOpenNoFollow(const char* path, int mode) {
  int flags = mode == OpenWrite ? O_WRONLY : mode == OpenReadWrite ? O_RDWR : O_RDONLY;
  return OpenRegularNoFollow(path, flags, false);
}

bool IsSafeGameName(const char* name) {
  if (!name) return false;
  std::string n(name);
  for (char& c : n)
    if (c == '\\') c = '/';
  bool safe = !n.empty() && n[0] != '/';
  for (size_t i = 0; safe && i <= n.size();) {
    size_t j = n.find('/', i);
    if (j == std::string::npos) j = n.size();
    if (n.compare(i, j - i, "..") == 0 && j - i == 2) safe = false;
    i = j + 1;
  }
  if (!safe) DebugTrace("the name \"%s\" leaves the game folder; treated as missing", name);
  return safe;
}

void FileClose(FileHandle file) {
  if (file >= 0) close(file);
}

long FileRead(FileHandle file, void* buffer, size_t count) {
  if (file < 0) return -1;
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(file, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done ? static_cast<long>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long FileWrite(FileHandle file, const void* buffer, size_t count) {
  if (file < 0) return -1;
  size_t allowed = count;
  if (g_writeBudget >= 0) {
    if (static_cast<int64_t>(allowed) > g_writeBudget) allowed = static_cast<size_t>(g_writeBudget);
    g_writeBudget -= static_cast<int64_t>(allowed);
  }
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = write(file, static_cast<const char*>(buffer) + done, allowed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done ? static_cast<long>(done) : -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

int64_t FileSeek(FileHandle file, int64_t offset, int whence) {
  if (file < 0) return -1;
  int w = whence == SeekCur ? SEEK_CUR : whence == SeekEnd ? SEEK_END : SEEK_SET;
  off_t r = lseek(file, static_cast<off_t>(offset), w);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

int64_t FileSize(FileHandle file) {
  struct stat st;
  if (file < 0 || fstat(file, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool FileFlush(FileHandle file) { return file >= 0 && fsync(file) == 0; }

bool FileExists(const char* path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const char* path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathWritable(const char* path) { return access(ResolvePath(path).c_str(), W_OK) == 0; }

bool FileDelete(const char* path) { return unlink(ResolvePath(path).c_str()) == 0; }

bool FileRename(const char* from, const char* to, bool replace) {
  std::string a = ResolvePath(from), b = ResolvePath(to);
  if (!replace) {
    struct stat st;
    if (stat(b.c_str(), &st) == 0) return false;
  }
  return rename(a.c_str(), b.c_str()) == 0;
}

bool MakeDirectory(const char* path) {
  std::string p = ResolvePath(path);
  return mkdir(p.c_str(), 0755) == 0 || (errno == EEXIST && DirectoryExists(path));
}

bool ListFolder(const char* path, std::vector<FolderEntry>* out) {
  out->clear();
  std::string dir = ResolvePath(path);
  if (dir.empty()) dir = ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    std::string full = dir + (dir.back() == '/' ? "" : "/") + e->d_name;
    bool folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out->push_back({e->d_name, folder});
  }
  closedir(d);
  return true;
}

uint64_t FreeDiskSpace(const char* path) {
  struct statvfs vs;
  if (statvfs(ResolvePath(path).c_str(), &vs) != 0) return 0;
  uint64_t blocks = vs.f_bavail, size = vs.f_frsize;
  if (size != 0 && blocks > UINT64_MAX / size) return UINT64_MAX;
  return blocks * size;
}

std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX + 1);
  if (!getcwd(buf.data(), buf.size())) return std::string();
  return std::string(buf.data());
}

bool SetCurrentDirectory(const char* path) { return chdir(ResolvePath(path).c_str()) == 0; }

bool ReadWholeFile(const char* path, std::string* out) {
  FileHandle f = FileOpen(path, OpenRead);
  if (f < 0) return false;
  int64_t size = FileSize(f);
  bool ok = size >= 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = FileRead(f, out->data(), out->size()) == static_cast<long>(size);
  }
  FileClose(f);
  return ok;
}

bool WriteWholeFile(const char* path, const void* data, size_t size) {
  FileHandle f = FileCreate(path);
  if (f < 0) return false;
  bool ok = FileWrite(f, data, size) == static_cast<long>(size);
  FileClose(f);
  return ok;
}

int WriteFileBytes(FileHandle file, const void* buffer, uint32_t count) {
  long n = FileWrite(file, buffer, count);
  return n > 0 ? static_cast<int>(n) : 0;
}

void FileLimitWrites(int64_t bytes) { g_writeBudget = bytes; }
