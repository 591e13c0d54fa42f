// A game's name looked up in another case of its ASCII letters, where no
// exact spelling stands and the folder must be scanned: ResolvePath on a
// folder of 10, 1,000 and 100,000 Japanese names, in UTF-8 and as Shift-JIS
// bytes (a folder unpacked without conversion). The name asked is the one
// the folder lists last, so every lookup reads the whole listing. Its
// reference is the lookup of the build before the loose spellings (another
// spelling of a character, a Mac's sound marks), kept below as it was, on the
// same folder in the same run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/text.h"

namespace {

// --- The build before: its lookup and path walk, as they were. ---

std::string Utf8FormBefore(const std::string& name) {
  std::string utf8;
  return !IsAscii(name) && Cp932ToUtf8Exact(name, &utf8) ? utf8 : name;
}

std::string NewEntryNameBefore(const std::string& name) {
  std::string sjis;
  if (!IsAscii(name) && IsUtf8(name) && !Utf8ToCp932Exact(name, &sjis)) return name;
  return Utf8FormBefore(name);
}

std::string ProgramFormBefore(const std::string& disk) {
  std::string sjis;
  return !IsAscii(disk) && IsUtf8(disk) && Utf8ToCp932Exact(disk, &sjis) ? sjis : disk;
}

struct SpellingBefore {
  std::string disk, name;
  bool found = false;
  bool raw = false;
};

bool EntryExistsBefore(const std::string& dir, const std::string& name) {
  struct stat st;
  std::string probe = dir;
  if (!probe.empty() && probe.back() != '/') probe.push_back('/');
  probe.append(name);
  return lstat(probe.c_str(), &st) == 0;
}

SpellingBefore LookUpBefore(const std::string& dir, const std::string& name) {
  SpellingBefore s;
  s.name = name;
  const std::string utf8 = Utf8FormBefore(name);
  const bool twoForms = utf8 != name;
  if (EntryExistsBefore(dir, utf8)) {
    s.disk = utf8;
    s.found = true;
    return s;
  }
  if (twoForms && EntryExistsBefore(dir, name)) {
    s.disk = name;
    s.found = s.raw = true;
    return s;
  }
  std::string rawMatch;
  if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (twoForms && SameNameIn(e->d_name, utf8, NameCode::Utf8)) {
        s.disk = e->d_name;
        s.found = true;
        break;
      }
      if (rawMatch.empty() && SameNameIn(e->d_name, name, NameCode::ShiftJis)) {
        rawMatch = e->d_name;
        if (!twoForms) break;
      }
    }
    closedir(d);
  }
  if (s.found) {
    std::string sjis = ProgramFormBefore(s.disk);
    if (sjis != s.disk) s.name = sjis;
  } else if (!rawMatch.empty()) {
    s.disk = s.name = rawMatch;
    s.found = true;
    s.raw = twoForms;
  } else {
    s.disk = NewEntryNameBefore(name);
  }
  return s;
}

struct ResolvedBefore {
  std::string disk, name;
};

ResolvedBefore ResolveBefore(const char* path) {
  std::string p = SlashSeparators(path);
  ResolvedBefore r;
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
    SpellingBefore s;
    if (comp == "." || comp == "..") {
      s.disk = s.name = comp;
      s.found = true;
    } else if (missing) {
      s.disk = NewEntryNameBefore(comp);
      s.name = comp;
    } else {
      s = LookUpBefore(r.disk, comp);
      missing = !s.found;
    }
    if (!r.disk.empty() && r.disk != "/") {
      r.disk += '/';
      r.name += '/';
    }
    r.disk += s.disk;
    r.name += s.name;
  }
  return r;
}

// --- The folders. ---

enum Kind : int { kUtf8Names, kShiftJisNames };
enum Build : int { kThisBuild, kBuildBefore };

struct Folder {
  Kind kind;
  int files;
  std::string path;
  std::string asked;  // the game's name of the entry listed last, in another case
  std::string found;  // that entry as it stands on disk
};

// The folders made in this run, removed at its end.
std::vector<Folder>& Made() {
  static std::vector<Folder>* made = new std::vector<Folder>;
  return *made;
}

void RemoveFolders() {
  for (const Folder& f : Made()) {
    if (DIR* d = opendir(f.path.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') unlink((f.path + "/" + e->d_name).c_str());
      closedir(d);
    }
    rmdir(f.path.c_str());
  }
}

// "曲000042.Mid" for each number, in UTF-8 or in code page 932 bytes (曲 is
// 8B C8); the one listed last asked as "曲000042.MID" in Shift-JIS.
const Folder& FolderOf(Kind kind, int files) {
  for (const Folder& f : Made())
    if (f.kind == kind && f.files == files) return f;
  if (Made().empty()) atexit(RemoveFolders);
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantor-lookup-XXXXXX";
  Folder f{kind, files, mkdtemp(pattern.data()) ? pattern : std::string(), "", ""};
  const std::string song = kind == kUtf8Names ? "曲" : "\x8B\xC8";
  for (int i = 0; i < files && !f.path.empty(); i++) {
    char number[16];
    snprintf(number, sizeof number, "%06d", i);
    int fd = open((f.path + "/" + song + number + ".Mid").c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) close(fd);
  }
  if (DIR* d = opendir(f.path.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') f.found = e->d_name;
    closedir(d);
  }
  if (f.found.size() > song.size()) f.asked = "\x8B\xC8" + f.found.substr(song.size(), 6) + ".MID";
  Made().push_back(f);
  return Made().back();
}

// Args: the kind of names, the number of files, the build.
void BM_LookUpInAnotherCase(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const Build build = static_cast<Build>(state.range(2));
  const Folder& f = FolderOf(kind, static_cast<int>(state.range(1)));
  const std::string path = f.path + "/" + f.asked;
  auto disk = [&path, build] {
    return build == kThisBuild ? DiskPath(path.c_str()) : ResolveBefore(path.c_str()).disk;
  };
  if (f.asked.empty() || disk() != f.path + "/" + f.found) {
    state.SkipWithError("the entry is not found");
    return;
  }
  if (build == kThisBuild) {
    for (auto _ : state) benchmark::DoNotOptimize(ResolvePath(path.c_str()));
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(ResolveBefore(path.c_str()).name);
  }
  state.SetLabel(std::string(kind == kUtf8Names ? "utf-8 names, " : "shift-jis names, ") +
                 (build == kThisBuild ? "this build" : "the build before"));
}

// Each size with the build before beside it.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int kind : {kUtf8Names, kShiftJisNames})
    for (int files : {10, 1000, 100000})
      for (int build : {kThisBuild, kBuildBefore}) b->Args({kind, files, build});
}

BENCHMARK(BM_LookUpInAnotherCase)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
