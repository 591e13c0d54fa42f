#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/text.h"

namespace {

const int kFileOpKinds = static_cast<int>(FileOp::Count);

// The test hooks' state (see file.h), reset as one.
struct FileFaults {
  int64_t writeBudget = -1;
  int64_t counts[kFileOpKinds] = {};
  int64_t failAt[kFileOpKinds] = {};  // the count at which the kind fails; 0 none
  int64_t changes = 0;
  int64_t crashAtChange = 0;  // 0 none
  int64_t stopAtChange = 0;   // 0 none
  void (*watch)(FileOp op, size_t bytes) = nullptr;
  // What the disk acts as.
  bool noReplaceRenameRefused = false;
  bool linksRefused = false;
  bool linksLookApart = false;
  bool skipSync = false;
};
FileFaults g_faults;
// How a game name is looked up where no exact spelling of it stands.
NameLookup g_nameLookup = NameLookup::OtherSpellings;
// Whether the last write of this thread came up short for want of room.
thread_local bool t_writeOutOfRoom = false;

// Counts one operation; true when the hooks make this one fail.
bool CountOp(FileOp op, size_t bytes = 0) {
  if (g_faults.watch) g_faults.watch(op, bytes);
  int k = static_cast<int>(op);
  int64_t n = ++g_faults.counts[k];
  return g_faults.failAt[k] != 0 && n == g_faults.failAt[k];
}

// After an operation that changes the disk: the crash hook's moment.
void AfterChange() {
  g_faults.changes++;
  if (g_faults.crashAtChange != 0 && g_faults.changes == g_faults.crashAtChange)
    kill(getpid(), SIGKILL);
  if (g_faults.stopAtChange != 0 && g_faults.changes == g_faults.stopAtChange)
    kill(getpid(), SIGSTOP);
}

// The form a game name (Shift-JIS) is first looked for under: its UTF-8
// form, as the system stores Japanese names. A name that is ASCII or has no
// UTF-8 form is its bytes.
std::string Utf8Form(const std::string& name) {
  std::string utf8;
  return !IsAscii(name) && Cp932ToUtf8Exact(name, &utf8) ? utf8 : name;
}

// The name a new entry is made under: a system name as its bytes, a game
// name in its UTF-8 form. Read as before names were marked, a name that is
// UTF-8 already and holds a character Shift-JIS cannot is the folder's own
// spelling of an entry, and is made as it stands.
std::string NewEntryName(const std::string& name) {
  if (IsSystemName(name)) return std::string(NameBytes(name));
  std::string sjis;
  if (g_nameLookup == NameLookup::CaseOnly && !IsAscii(name) && IsUtf8(name) &&
      !Utf8ToCp932Exact(name, &sjis))
    return name;
  return Utf8Form(name);
}

// Whether bytes the system gives must be marked to be read as they stand:
// all but plain ASCII, in which a '\\' would separate and a leading mark
// would be taken for one.
bool NeedsMark(std::string_view bytes) {
  return !IsAscii(bytes) || bytes.find('\\') != std::string_view::npos ||
         (!bytes.empty() && bytes[0] == kSystemNameMark);
}

// What the program sees of a name a folder holds: a UTF-8 name that
// converts both ways in Shift-JIS, the game's form of the same characters;
// any other (a name unpacked without conversion, one Shift-JIS cannot hold)
// marked as the system's. Either finds the entry again.
std::string ProgramForm(const std::string& disk) {
  if (!NeedsMark(disk)) return disk;
  std::string sjis;
  bool plain = disk.find('\\') == std::string::npos && disk[0] != kSystemNameMark;
  return plain && IsUtf8(disk) && Utf8ToCp932Exact(disk, &sjis) ? sjis : SystemName(disk);
}

// A component of a name as found in a folder.
struct Spelling {
  std::string disk;  // the folder's entry, or the name a new one is made under
  std::string name;  // the same as the program spells it
  bool found = false;
  bool raw = false;  // found under the bytes of a game name that has a UTF-8 form
};

// Whether the folder (open in dirfd, or at path dir when dirfd is
// AT_FDCWD; "" the current one) holds an entry of exactly this name.
bool EntryExists(int dirfd, const std::string& dir, const std::string& name) {
  struct stat st;
  if (dirfd != AT_FDCWD) return fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  std::string probe = dir;
  if (!probe.empty() && probe.back() != '/') probe.push_back('/');
  probe.append(name);
  return lstat(probe.c_str(), &st) == 0;
}

DIR* OpenListing(int dirfd, const std::string& dir) {
  if (dirfd == AT_FDCWD) return opendir(dir.empty() ? "." : dir.c_str());
  int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!d && fd >= 0) close(fd);
  return d;
}

// Look up a component the program names in a folder (as EntryExists takes
// it). A system name is its bytes exactly. A game name is looked for under
// its UTF-8 form, then under its bytes (a folder unpacked without
// conversion); then in one scan of the folder, where the UTF-8 form with its
// ASCII letters in another case comes first, the bytes so next, and last
// another spelling of its characters (LooseName: a JIS table's, a Mac's).
// Not found: the name a new entry gets.
Spelling LookUp(int dirfd, const std::string& dir, const std::string& name) {
  Spelling s;
  s.name = name;
  if (IsSystemName(name)) {
    s.disk = NameBytes(name);
    s.found = EntryExists(dirfd, dir, s.disk);
    return s;
  }
  const std::string utf8 = Utf8Form(name);
  const bool twoForms = utf8 != name;
  if (EntryExists(dirfd, dir, utf8)) {
    s.disk = utf8;
    s.found = true;
    return s;
  }
  if (twoForms && EntryExists(dirfd, dir, name)) {
    s.disk = name;
    s.found = s.raw = true;
    s.name = ProgramForm(name);
    return s;
  }
  enum { kUtf8Folded, kBytesFolded, kLoose, kNone };
  int best = kNone;
  const int enough = twoForms ? kUtf8Folded : kBytesFolded;
  // Another spelling needs a character one: a name of plain ASCII has one
  // only in a '~' (a JIS table's ‾). The names of a journal an earlier
  // build wrote are read as that build read them: in no other spelling.
  const bool loosely = g_nameLookup == NameLookup::OtherSpellings &&
                       (twoForms || (IsAscii(name) && name.find('~') != std::string::npos));
  if (DIR* d = OpenListing(dirfd, dir)) {
    LooseSpelling loose(loosely ? name : std::string_view(), loosely ? utf8 : std::string_view());
    while (best > enough) {
      dirent* e = readdir(d);
      if (!e) break;
      const std::string_view entry(e->d_name);
      int rank = kNone;
      if (twoForms && SameNameIn(entry, utf8, NameCode::Utf8))
        rank = kUtf8Folded;
      else if (SameNameIn(entry, name, NameCode::ShiftJis))
        rank = kBytesFolded;
      else if (loosely && best > kLoose && loose.Matches(entry))
        rank = kLoose;
      if (rank < best) {
        best = rank;
        s.disk = entry;
      }
    }
    closedir(d);
  }
  if (best == kNone) {
    s.disk = NewEntryName(name);
    return s;
  }
  s.found = true;
  s.raw = best == kBytesFolded && twoForms;
  s.name = ProgramForm(s.disk);
  return s;
}

// A path looked up component by component from the folder dir on disk (""
// the current one; a path that starts with '/' from the root): on disk, and
// as the program spells it, both without dir.
struct ResolvedPath {
  std::string disk, name;
  size_t lastAt = 0;  // where the last component starts in disk
  Spelling last;
};

ResolvedPath Resolve(const char* path, const std::string& dir = std::string()) {
  std::string p = SlashSeparators(path);
  ResolvedPath r;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    r.disk = r.name = "/";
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
    Spelling s;
    if (NameBytes(comp) == "." || NameBytes(comp) == "..") {
      // The same in every encoding: a mark there names nothing.
      s.disk = s.name = NameBytes(comp);
      s.found = true;
    } else if (missing) {
      s.disk = NewEntryName(comp);
      s.name = comp;
    } else {
      s = LookUp(AT_FDCWD, dir.empty() ? r.disk : dir + "/" + r.disk, comp);
      missing = !s.found;
    }
    if (!r.disk.empty() && r.disk != "/") {
      r.disk += '/';
      r.name += '/';
    }
    r.lastAt = r.disk.size();
    r.disk += s.disk;
    r.name += s.name;
    r.last = s;
  }
  return r;
}

// Paths already told of as not regular files this run. Opens may come from
// more than one thread (the updater's worker).
constexpr int kRefusalsKept = 32;
std::mutex g_refusalLock;
char* g_refusals[kRefusalsKept];
int g_refusalCount = 0;
const char kEngineCaption[] = "Vantor.exe";
const char* g_boxCaption = kEngineCaption;
thread_local bool t_openRefused = false;

// Whether path is told of for the first time (and remember it).
bool FirstRefusal(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_refusalLock);
  for (int i = 0; i < g_refusalCount; i++)
    if (path == g_refusals[i]) return false;
  if (g_refusalCount < kRefusalsKept) {
    char* kept = strdup(path.c_str());
    if (kept) g_refusals[g_refusalCount++] = kept;
  }
  return true;
}

// How many names a file has, as the disk shows it (see FileLinksLookApart).
int64_t LinkCount(const struct stat& st) {
  return g_faults.linksLookApart ? 1 : static_cast<int64_t>(st.st_nlink);
}

// Open name in dirfd (AT_FDCWD: a path) with flags, without blocking, and
// keep it only when it is a regular file. shown is the path for the box.
// Truncation waits until the file is known to be regular.
int OpenRegularAt(int dirfd, const std::string& name, int flags, bool truncate,
                  const std::string& shown) {
  t_openRefused = false;
  int fd = openat(dirfd, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  int error = errno;
  struct stat st = {};
  bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular) {
    if (fd >= 0) close(fd);
    if (error == ELOOP && (flags & O_NOFOLLOW)) {
      DebugTrace("%s is a symbolic link; not used", shown.c_str());
    } else if ((fd >= 0 && !S_ISDIR(st.st_mode)) || error == ENXIO) {
      // A FIFO, a device or a socket (ENXIO: a FIFO without a reader,
      // opened to write). A folder is refused as before, as no file at all.
      t_openRefused = true;
      ShowNotRegularFile(shown.c_str(), nullptr);
    }
    return -1;
  }
  if (truncate && LinkCount(st) > 1) {
    // The name is one of several links to the file: writing through it would
    // change the file under its other names too (a hard link planted in the
    // game folder can point anywhere). A new file takes the name instead.
    close(fd);
    if (unlinkat(dirfd, name.c_str(), 0) != 0) return -1;
    fd = openat(dirfd, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    truncate = false;
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      (truncate && ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

int AccessFlags(int mode) {
  return mode == OpenWrite ? O_WRONLY : mode == OpenReadWrite ? O_RDWR : O_RDONLY;
}

}  // namespace

std::string SlashSeparators(const char* name) {
  std::string n(name ? name : "");
  for (size_t i = 0; i < n.size(); i++) {
    unsigned char c = static_cast<unsigned char>(n[i]);
    // A component the system gave holds no separator but '/'.
    if (c == kSystemNameMark && (i == 0 || n[i - 1] == '/')) {
      i = n.find('/', i);
      if (i == std::string::npos) break;
    } else if (IsCp932LeadByte(c) && i + 1 < n.size() &&
               IsCp932TrailByte(static_cast<unsigned char>(n[i + 1])))
      i++;
    else if (c == '\\')
      n[i] = '/';
  }
  return n;
}

std::string ResolvePath(const char* path) { return Resolve(path).name; }

std::string DiskPath(const char* path) { return Resolve(path).disk; }

std::string ExactNameInFolder(const char* folder, const char* name) {
  std::string p = SlashSeparators(name);
  p.erase(0, p.find_first_not_of('/'));  // inside folder, whatever it starts with
  std::string disk = Resolve(p.c_str(), DiskPath(folder && *folder ? folder : ".")).disk, out;
  for (size_t i = 0; i < disk.size();) {
    size_t j = disk.find('/', i);
    if (j == std::string::npos) j = disk.size();
    std::string_view comp = std::string_view(disk).substr(i, j - i);
    i = j + 1;
    // A "." names no entry: marked, it would read as a name of its own
    // that nothing has. ".." stays as it is, to be refused where it is used.
    if (comp == ".") continue;
    out += (out.empty() ? "" : "/") + (comp == ".." ? std::string(comp) : SystemName(comp));
  }
  if (!out.empty() && !p.empty() && p.back() == '/') out += '/';
  return out;
}

std::string PlayerPath(const std::string& path) {
  std::string out;
  for (size_t i = 0; i <= path.size();) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string comp = path.substr(i, j - i);
    // Every name is marked, plain ASCII too, so that none is taken for one
    // in another case; "." and ".." name no entry and stay as they are.
    bool noName = comp.empty() || comp == "." || comp == "..";
    out += noName ? comp : SystemName(comp);
    if (j < path.size()) out += '/';
    i = j + 1;
  }
  return out;
}

FileHandle FileOpen(const char* path, int mode) {
  std::string p = DiskPath(path);
  return OpenRegularAt(AT_FDCWD, p, AccessFlags(mode), false, p);
}

bool FileOpenRefused() { return t_openRefused; }

void ShowNotRegularFile(const char* path, const char* consequence) {
  std::string p(path ? path : "");
  if (!FirstRefusal(p)) return;
  // The path is the system's bytes: shown as the player is shown names, in
  // UTF-8 (a name unpacked without conversion from its Shift-JIS).
  std::string shown = ShownPath(PlayerPath(p));
  size_t slash = shown.find_last_of('/');
  std::string text = "Not A Regular File. [" +
                     (slash == std::string::npos ? shown : shown.substr(slash + 1)) + "]";
  if (consequence) text += std::string("\n") + consequence;
  if (g_platform)
    PlatformMessageBox(g_boxCaption, text.c_str(), BoxOk | BoxIconWarning);
  else
    DebugTrace("%s is not a regular file; not used", shown.c_str());
}

void FileForgetRefusals() {
  std::lock_guard<std::mutex> hold(g_refusalLock);
  for (int i = 0; i < g_refusalCount; i++) free(g_refusals[i]);
  g_refusalCount = 0;
  g_boxCaption = kEngineCaption;
}

void FileSetBoxCaption(const char* caption) { g_boxCaption = caption ? caption : kEngineCaption; }

FileHandle FileCreate(const char* path) {
  std::string p = DiskPath(path);
  FileHandle fd =
      CountOp(FileOp::Create) ? -1 : open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  AfterChange();
  return fd;
}

FileHandle FileCreateExclusive(const char* path) {
  std::string p = DiskPath(path);
  FileHandle fd = CountOp(FileOp::Create)
                      ? -1
                      : open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  AfterChange();
  return fd;
}

FileHandle FileCreateUnnamed(const char* path) {
  if (g_faults.linksRefused) return -1;
  std::string p = DiskPath(path);
  size_t slash = p.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  return open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0644);
}

bool FileGiveName(FileHandle file, const char* path) {
  std::string p = DiskPath(path);
  char self[64];
  snprintf(self, sizeof self, "/proc/self/fd/%d", file);
  bool ok = !CountOp(FileOp::Create) && file >= 0 && !g_faults.linksRefused &&
            linkat(AT_FDCWD, self, AT_FDCWD, p.c_str(), AT_SYMLINK_FOLLOW) == 0;
  AfterChange();
  return ok;
}

namespace {

// Opens the folder that holds the last component of name below folder:
// each component before it is looked up as ResolvePath does and opened
// without following a link; *last is the last one as spelled there (or the
// name a new entry gets when nothing has its name), *shown the path on disk
// for boxes and traces.
// -1 when name is no name inside the folder (empty, absolute, a ".."
// component, ending in "."), when a folder on the way does not exist
// (*missing set) or when the way passes a link or what is no folder.
int OpenParentInFolder(const char* folder, const char* name, Spelling* last, std::string* shown,
                       bool* missing) {
  std::string n = SlashSeparators(name);
  std::string base = DiskPath(folder && *folder ? folder : ".");
  *shown = base;
  *missing = false;
  if (n.empty() || n[0] == '/') {
    DebugTrace("the name \"%s\" is no name inside %s; not used", ShownPath(n).c_str(),
               base.c_str());
    return -1;
  }
  int dir = open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *missing = errno == ENOENT;
    return -1;
  }
  for (size_t i = 0; i <= n.size();) {
    size_t j = n.find('/', i);
    if (j == std::string::npos) j = n.size();
    std::string comp = n.substr(i, j - i);
    // Separators at the end name the component before them.
    bool isLast = n.find_first_not_of('/', j) == std::string::npos;
    i = j + 1;
    std::string_view bytes = NameBytes(comp);
    if (bytes == "..") {
      DebugTrace("the name \"%s\" leaves %s; not used", ShownPath(n).c_str(), base.c_str());
      break;
    }
    if (bytes.empty() || bytes == ".") {
      if (isLast) break;
      continue;
    }
    Spelling actual = LookUp(dir, std::string(), comp);
    *shown += (shown->empty() || shown->back() == '/' ? "" : "/") + actual.disk;
    if (isLast) {
      *last = actual;
      return dir;
    }
    int next = openat(dir, actual.disk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      *missing = errno == ENOENT;
      if (errno == ELOOP || errno == ENOTDIR)
        DebugTrace("%s is a link or no folder; nothing is reached through it", shown->c_str());
      break;
    }
    close(dir);
    dir = next;
  }
  close(dir);
  return -1;
}

// A name inside a folder, reached as OpenParentInFolder reaches it: the
// folder that holds it is open in dir (-1 when it cannot be reached).
struct FolderName {
  int dir = -1;
  Spelling last;
  std::string shown;
  bool missing = false;
  FolderName(const char* folder, const char* name) {
    dir = OpenParentInFolder(folder, name, &last, &shown, &missing);
  }
  ~FolderName() {
    if (dir >= 0) close(dir);
  }
  FolderName(const FolderName&) = delete;
  FolderName& operator=(const FolderName&) = delete;
};

// Open name below folder, component by component, never through a link on
// the way; flags say whether a link at the name itself is followed.
FileHandle OpenInFolder(const char* folder, const char* name, int flags, bool truncate) {
  FolderName at(folder, name);
  if (at.dir < 0) return -1;
  return OpenRegularAt(at.dir, at.last.disk, flags, truncate, at.shown);
}

// The folder part and the last component of a path.
void SplitLast(const char* path, std::string* folder, std::string* name) {
  std::string p = SlashSeparators(path);
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) {
    folder->assign(".");
    *name = p;
  } else {
    folder->assign(slash == 0 ? "/" : p.substr(0, slash));
    *name = p.substr(slash + 1);
  }
}

}  // namespace

FileHandle FileCreateInFolder(const char* folder, const char* name) {
  FileHandle fd = CountOp(FileOp::Create)
                      ? -1
                      : OpenInFolder(folder, name, O_RDWR | O_CREAT | O_NOFOLLOW, true);
  AfterChange();
  return fd;
}

FileHandle FileOpenInFolder(const char* folder, const char* name, int mode) {
  return OpenInFolder(folder, name, AccessFlags(mode) | O_NOFOLLOW, false);
}

FileHandle FileOpenToReadInFolder(const char* folder, const char* name) {
  return OpenInFolder(folder, name, O_RDONLY, false);
}

FileHandle FileCreateNoFollow(const char* path) {
  std::string folder, name;
  SplitLast(path, &folder, &name);
  return FileCreateInFolder(folder.c_str(), name.c_str());
}

FileHandle FileOpenNoFollow(const char* path, int mode) {
  std::string folder, name;
  SplitLast(path, &folder, &name);
  return FileOpenInFolder(folder.c_str(), name.c_str(), mode);
}

bool IsSafeGameName(const char* name) {
  if (!name) return false;
  std::string n = SlashSeparators(name);
  bool safe = !n.empty() && n[0] != '/';
  for (size_t i = 0; safe && i <= n.size();) {
    size_t j = n.find('/', i);
    if (j == std::string::npos) j = n.size();
    // A game name is never the system's: a mark there is damage.
    std::string_view comp = std::string_view(n).substr(i, j - i);
    if (comp == ".." || IsSystemName(comp)) safe = false;
    i = j + 1;
  }
  if (!safe)
    DebugTrace("the name \"%s\" names no place in the game folder; treated as missing",
               ShownPath(name).c_str());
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

namespace {

// *outOfRoom tells a write cut short by a full disk (or the write limit,
// which stands for one) from one that failed otherwise.
long WriteAll(FileHandle file, const void* buffer, size_t count, bool* outOfRoom) {
  size_t allowed = count;
  if (g_faults.writeBudget >= 0) {
    if (static_cast<int64_t>(allowed) > g_faults.writeBudget)
      allowed = static_cast<size_t>(g_faults.writeBudget);
    g_faults.writeBudget -= static_cast<int64_t>(allowed);
  }
  *outOfRoom = allowed < count;
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = write(file, static_cast<const char*>(buffer) + done, allowed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *outOfRoom = errno == ENOSPC || errno == EDQUOT;
      return done ? static_cast<long>(done) : -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

}  // namespace

long FileWrite(FileHandle file, const void* buffer, size_t count) {
  bool fail = CountOp(FileOp::Write, count);
  bool outOfRoom = false;
  long n = file < 0 ? -1 : WriteAll(file, buffer, fail ? count / 2 : count, &outOfRoom);
  t_writeOutOfRoom = outOfRoom;
  AfterChange();
  return n;
}

bool FileWriteOutOfRoom() { return t_writeOutOfRoom; }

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

int64_t FileLinks(FileHandle file) {
  struct stat st;
  if (file < 0 || fstat(file, &st) != 0) return -1;
  return LinkCount(st);
}

bool FileTruncate(FileHandle file, int64_t size) {
  bool ok = !CountOp(FileOp::Truncate) && file >= 0 && size >= 0 &&
            ftruncate(file, static_cast<off_t>(size)) == 0;
  AfterChange();
  return ok;
}

bool FileHoles(FileHandle file, uint64_t offset, uint64_t length, std::vector<FileRange>* holes) {
  holes->clear();
  int64_t size = FileSize(file);
  if (size < 0) return false;
  uint64_t end =
      offset >= uint64_t(size) ? offset : offset + std::min(uint64_t(size) - offset, length);
  for (uint64_t at = offset; at < end;) {
    // A file system that tells no holes gives the file's end.
    off_t hole = lseek(file, off_t(at), SEEK_HOLE);
    off_t data = hole < 0 ? -1 : lseek(file, hole, SEEK_DATA);
    // No data after the hole: it runs to the file's end.
    if (hole >= 0 && data < 0 && errno == ENXIO) data = off_t(size);
    if (hole < 0 || data < 0) {
      holes->clear();
      return false;
    }
    if (uint64_t(hole) >= end || data <= hole) break;
    uint64_t stop = std::min(uint64_t(data), end);
    holes->push_back(FileRange{uint64_t(hole), stop - uint64_t(hole)});
    at = stop;
  }
  return true;
}

bool FilePunchHole(FileHandle file, uint64_t offset, uint64_t length) {
  bool ok = !CountOp(FileOp::Truncate) && file >= 0 && offset <= uint64_t(INT64_MAX) &&
            length <= uint64_t(INT64_MAX) - offset &&
            fallocate(file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset),
                      off_t(length)) == 0;
  AfterChange();
  return ok;
}

bool FileFlush(FileHandle file) {
  bool fail = CountOp(FileOp::Flush);
  return !fail && file >= 0 && (g_faults.skipSync || fsync(file) == 0);
}

bool FolderFlush(const char* path) {
  std::string p = DiskPath(path);
  int fd = open(p.empty() ? "." : p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = !CountOp(FileOp::Flush) && (g_faults.skipSync || fsync(fd) == 0);
  close(fd);
  return ok;
}

bool FileTryLock(FileHandle file) { return file >= 0 && flock(file, LOCK_EX | LOCK_NB) == 0; }

FolderLock FolderTryLock(const char* path, FileHandle* held) {
  *held = -1;
  std::string p = DiskPath(path);
  int fd = open(p.empty() ? "." : p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FolderLock::Unsupported;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    *held = fd;
    return FolderLock::Locked;
  }
  bool taken = errno == EWOULDBLOCK;
  close(fd);
  return taken ? FolderLock::Taken : FolderLock::Unsupported;
}

bool FileNamedAt(FileHandle file, const char* path) {
  struct stat mine, there;
  return file >= 0 && fstat(file, &mine) == 0 && lstat(DiskPath(path).c_str(), &there) == 0 &&
         mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

bool FileExists(const char* path) {
  struct stat st;
  return stat(DiskPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const char* path) {
  struct stat st;
  return stat(DiskPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathTaken(const char* path) {
  struct stat st;
  return lstat(DiskPath(path).c_str(), &st) == 0;
}

bool PathWritable(const char* path) { return access(DiskPath(path).c_str(), W_OK) == 0; }

bool FileDelete(const char* path) {
  bool ok = !CountOp(FileOp::Delete) && unlink(DiskPath(path).c_str()) == 0;
  AfterChange();
  return ok;
}

namespace {

// The renames take each name as one component in the folder open in its
// dir.

// Whether a and b are one entry: one name in one folder (two opens of it).
bool SameEntry(int da, const std::string& a, int db, const std::string& b) {
  struct stat sa, sb;
  return a == b && fstat(da, &sa) == 0 && fstat(db, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Whether the folder holds an entry of exactly this name: on a file system
// that ignores case, a name that differs only in case finds the entry but
// is not listed.
bool Listed(int dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  bool listed = false;
  if (DIR* d = OpenListing(dir, std::string())) {
    while (dirent* e = readdir(d))
      if (name == e->d_name) {
        listed = true;
        break;
      }
    closedir(d);
  }
  return listed;
}

bool ReplacingRename(int da, const std::string& a, int db, const std::string& b) {
  if (renameat(da, a.c_str(), db, b.c_str()) != 0) return false;
  // rename() does nothing when both names are links to one file, as a
  // no-replace rename by a link and an unlink leaves them when it is cut
  // short: the source must go too. Neither an inode nor a link count tells
  // two such names apart on every disk (a folder over SSH shows each as a
  // file of its own), so the source still listed under its name is what
  // says the rename did nothing.
  return SameEntry(da, a, db, b) || !Listed(da, a) || unlinkat(da, a.c_str(), 0) == 0 ||
         errno == ENOENT;
}

// The errors of a link that say the file system makes none (vfat, exFAT
// through FUSE, some network file systems).
bool NoLinksHere(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

bool NoReplaceRename(int da, const std::string& a, int db, const std::string& b) {
  if (!g_faults.noReplaceRenameRefused) {
    if (renameat2(da, a.c_str(), db, b.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only a kernel or file system without the flag falls back.
    if (errno != ENOSYS && errno != EINVAL && errno != ENOTSUP) return false;
  }
  // A link fails when the target exists; the source goes once the target
  // stands. A kill between the two leaves both names on the file, which a
  // replacing rename (a rollback) or a scratch file's removal sorts out.
  errno = EPERM;  // as a disk without links refuses one
  if (!g_faults.linksRefused && linkat(da, a.c_str(), db, b.c_str(), 0) == 0) {
    AfterChange();  // the link is a change of its own: a kill may fall here
    if (unlinkat(da, a.c_str(), 0) == 0) return true;
    unlinkat(db, b.c_str(), 0);
    return false;
  }
  if (!NoLinksHere(errno)) return false;
  // Neither (exFAT through FUSE): the name is found free, then the file is
  // renamed plainly. One instance of each program runs at a time, so
  // nothing of ours takes the name in between.
  struct stat st;
  if (fstatat(db, b.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
  return renameat(da, a.c_str(), db, b.c_str()) == 0;
}

bool RenameAt(int da, const std::string& a, int db, const std::string& b, bool replace) {
  return replace ? ReplacingRename(da, a, db, b) : NoReplaceRename(da, a, db, b);
}

// The name a rename's target is given on disk: a new one keeps the form the
// source was found under, so a file unpacked without conversion that moves
// to its backup and back (an update rolled back) keeps the bytes of its
// name.
std::string RenameTarget(const Spelling& from, const Spelling& to) {
  return from.raw && !to.found && !IsSystemName(to.name) ? to.name : to.disk;
}

// The folder that holds a resolved path's last component, opened only to
// name entries in (a folder this program may write but not list will do).
int OpenFolderOf(const ResolvedPath& path) {
  std::string folder = path.disk.substr(0, path.lastAt);
  return open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool FileRename(const char* from, const char* to, bool replace) {
  bool ok = false;
  if (!CountOp(FileOp::Rename)) {
    ResolvedPath a = Resolve(from), b = Resolve(to);
    int da = OpenFolderOf(a), db = OpenFolderOf(b);
    ok = da >= 0 && db >= 0 &&
         RenameAt(da, a.disk.substr(a.lastAt), db, RenameTarget(a.last, b.last), replace);
    if (da >= 0) close(da);
    if (db >= 0) close(db);
  }
  AfterChange();
  return ok;
}

PathKind PathKindInFolder(const char* folder, const char* name) {
  FolderName at(folder, name);
  if (at.dir < 0) return at.missing ? PathKind::Missing : PathKind::Refused;
  struct stat st;
  if (fstatat(at.dir, at.last.disk.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? PathKind::Missing : PathKind::Refused;
  if (S_ISREG(st.st_mode)) return PathKind::File;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool FileRenameInFolder(const char* folder, const char* from, const char* to, bool replace) {
  bool fail = CountOp(FileOp::Rename);
  bool ok = false;
  if (!fail) {
    FolderName a(folder, from), b(folder, to);
    ok = a.dir >= 0 && b.dir >= 0 &&
         RenameAt(a.dir, a.last.disk, b.dir, RenameTarget(a.last, b.last), replace);
  }
  AfterChange();
  return ok;
}

namespace {

// A file (flags 0) or an empty folder (AT_REMOVEDIR) goes; counted as a
// delete.
bool UnlinkInFolder(const char* folder, const char* name, int flags) {
  bool ok = false;
  if (!CountOp(FileOp::Delete)) {
    FolderName at(folder, name);
    ok = at.dir >= 0 && unlinkat(at.dir, at.last.disk.c_str(), flags) == 0;
  }
  AfterChange();
  return ok;
}

}  // namespace

bool FileDeleteInFolder(const char* folder, const char* name) {
  return UnlinkInFolder(folder, name, 0);
}

bool MakeDirectoryInFolder(const char* folder, const char* name) {
  bool ok = false;
  if (!CountOp(FileOp::MakeFolder)) {
    FolderName at(folder, name);
    struct stat st;
    ok = at.dir >= 0 && (mkdirat(at.dir, at.last.disk.c_str(), 0755) == 0 ||
                         (errno == EEXIST &&
                          fstatat(at.dir, at.last.disk.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISDIR(st.st_mode)));
  }
  AfterChange();
  return ok;
}

bool RemoveEmptyDirectoryInFolder(const char* folder, const char* name) {
  return UnlinkInFolder(folder, name, AT_REMOVEDIR);
}

bool MakeDirectory(const char* path) {
  std::string p = DiskPath(path);
  bool ok = !CountOp(FileOp::MakeFolder) &&
            (mkdir(p.c_str(), 0755) == 0 || (errno == EEXIST && DirectoryExists(path)));
  AfterChange();
  return ok;
}

bool RemoveEmptyDirectory(const char* path) {
  bool ok = !CountOp(FileOp::Delete) && rmdir(DiskPath(path).c_str()) == 0;
  AfterChange();
  return ok;
}

bool ListFolder(const char* path, std::vector<FolderEntry>* out) {
  out->clear();
  std::string dir = DiskPath(path);
  if (dir.empty()) dir = ".";
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    struct stat st;
    std::string full = dir + (dir.back() == '/' ? "" : "/") + e->d_name;
    bool folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    out->push_back({ProgramForm(e->d_name), folder});
  }
  closedir(d);
  return true;
}

namespace {

uint64_t FreeBytes(const char* path, bool reserved) {
  struct statvfs vs;
  if (statvfs(DiskPath(path).c_str(), &vs) != 0) return 0;
  uint64_t blocks = reserved ? vs.f_bfree : vs.f_bavail, size = vs.f_frsize;
  if (size != 0 && blocks > UINT64_MAX / size) return UINT64_MAX;
  return blocks * size;
}

}  // namespace

uint64_t FreeDiskSpace(const char* path) { return FreeBytes(path, false); }

uint64_t FreeDiskSpaceTotal(const char* path) { return FreeBytes(path, true); }

std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX + 1);
  if (!getcwd(buf.data(), buf.size())) return std::string();
  return PlayerPath(buf.data());
}

bool SetCurrentDirectory(const char* path) { return chdir(DiskPath(path).c_str()) == 0; }

bool ReadWholeOpenFile(FileHandle file, std::string* out) {
  int64_t size = FileSize(file);
  if (size < 0) return false;
  out->resize(static_cast<size_t>(size));
  return FileRead(file, out->data(), out->size()) == static_cast<long>(size);
}

bool ReadWholeFile(const char* path, std::string* out) {
  FileHandle f = FileOpen(path, OpenRead);
  bool ok = ReadWholeOpenFile(f, out);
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

void FileLimitWrites(int64_t bytes) { g_faults.writeBudget = bytes; }

int64_t FileOpCount(FileOp op) {
  int k = static_cast<int>(op);
  return k >= 0 && k < kFileOpKinds ? g_faults.counts[k] : 0;
}

void FileFailNth(FileOp op, int64_t n) {
  int k = static_cast<int>(op);
  if (k < 0 || k >= kFileOpKinds) return;
  g_faults.failAt[k] = n > 0 ? g_faults.counts[k] + n : 0;
}

void FileCrashAfter(int64_t n) { g_faults.crashAtChange = n > 0 ? g_faults.changes + n : 0; }

void FileStopAfter(int64_t n) { g_faults.stopAtChange = n > 0 ? g_faults.changes + n : 0; }

void FileRefuseNoReplaceRename(bool on) { g_faults.noReplaceRenameRefused = on; }

void FileWatchOps(void (*watch)(FileOp op, size_t bytes)) { g_faults.watch = watch; }

void FileResetFaults() { g_faults = FileFaults(); }

void FileSetNameLookup(NameLookup how) { g_nameLookup = how; }

void FileSkipSync(bool on) { g_faults.skipSync = on; }

void FileRefuseLinks(bool on) { g_faults.linksRefused = on; }

void FileLinksLookApart(bool on) { g_faults.linksLookApart = on; }
