#include "updater/journal.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "data/bytes.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "updater/install_files.h"
#include "updater/install_settings.h"
#include "updater/messages.h"
#include "updater/state.h"

JournalState g_journal;

namespace {

const char kJournalName[] = "VantorInstall.journal";
// A journal whose install folder is away is set aside under its name and
// this with a number, so that other installs' runs can take the journal's
// name meanwhile; one the player lets go is kept under the other, which no
// start reads.
const char kWaitingSuffix[] = ".wait";
const char kLetGoSuffix[] = ".let-go";
const int kMaxAsideNames = 1000;
// The settings as the commit leaves them, written beside them first; the
// next names when something that is no file stands there or a waiting
// journal names it.
const char kNewSettingsSuffix[] = ".new";
const int kMaxDraftNames = 16;
const char kJournalMagic[4] = {'V', 'U', 'J', '1'};
const uint32_t kJournalHeaderSize = 4;
// A record on disk: its body's length, the body, the body's check.
const uint32_t kMaxRecordBytes = 4 * kJournalMaxPath;

struct JournalFrame {
  std::string body;
  uint32_t check = 0;
};
void Sync(SerialStream& s, JournalFrame& f) {
  s.LengthString(f.body, kMaxRecordBytes);
  s.U32(f.check);
}

// FNV-1a: enough to tell a record cut short or never finished.
uint32_t Check(const std::string& bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// Anything at all stands at path (a file, a folder, a dangling link): for
// the settings' draft.
bool Taken(const std::string& path) { return PathTaken(path.c_str()); }

// What stands at a path of the settings folder, its name not followed.
PathKind KindAt(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return PathKindInFolder(".", path.c_str());
  return PathKindInFolder(path.substr(0, slash + 1).c_str(), path.c_str() + slash + 1);
}

// The install folder a journal's records name; empty when it names none.
std::string InstallOf(const std::vector<JournalRecord>& records) {
  return !records.empty() && records[0].kind == kJournalInstall ? records[0].path : std::string();
}

std::vector<uint8_t> FrameBytes(const JournalRecord& r) {
  std::vector<uint8_t> body;
  ByteWriter bw(&body);
  WriteRecord(bw, r);
  JournalFrame f;
  f.body.assign(body.begin(), body.end());
  f.check = Check(f.body);
  std::vector<uint8_t> out;
  ByteWriter fw(&out);
  WriteRecord(fw, f);
  return out;
}

// The records of a journal file's bytes, up to the first one cut short.
std::vector<JournalRecord> ParseJournal(const std::string& bytes) {
  std::vector<JournalRecord> records;
  if (bytes.size() < kJournalHeaderSize || memcmp(bytes.data(), kJournalMagic, 4) != 0)
    return records;
  ByteReader in(bytes.data(), bytes.size());
  in.Skip(kJournalHeaderSize);
  while (in.Remaining() > 0) {
    JournalFrame f;
    if (!ReadRecord(in, &f) || Check(f.body) != f.check) break;
    ByteReader body(f.body.data(), f.body.size());
    JournalRecord r;
    if (!ReadRecord(body, &r) || body.Remaining() != 0) break;
    records.push_back(r);
  }
  return records;
}

// Whether a name holds a component marked as the system's.
bool HasMarkedComponent(const std::string& path) {
  return IsSystemName(path) || path.find(std::string("/") + kSystemNameMark) != std::string::npos;
}

// The journals of the build before names were marked hold every name as
// the program spelled it then (a Japanese name in Shift-JIS where the
// folder's UTF-8 converts, else the folder's bytes), and that build found
// them again without taking another spelling of a character for one: a
// file the run made in one spelling of "～" was never looked for under the
// player's file in the other. Such a journal is read as it was written.
// Every journal since names the install's files it records by their exact,
// marked spellings.
class NamesAsWritten {
 public:
  explicit NamesAsWritten(const std::vector<JournalRecord>& records) {
    bool marked = false;
    for (const JournalRecord& r : records)
      marked = marked || HasMarkedComponent(r.path) || HasMarkedComponent(r.other);
    FileSetNameLookup(marked ? NameLookup::OtherSpellings : NameLookup::CaseOnly);
  }
  ~NamesAsWritten() { FileSetNameLookup(NameLookup::OtherSpellings); }
  NamesAsWritten(const NamesAsWritten&) = delete;
  NamesAsWritten& operator=(const NamesAsWritten&) = delete;
};

// The journals set aside to wait for their install folders.
std::vector<std::string> WaitingJournals() {
  std::string folder = WindowsFolder();
  std::string prefix = std::string(kJournalName) + kWaitingSuffix;
  std::vector<FolderEntry> names;
  std::vector<std::string> out;
  if (!ListFolder(folder.c_str(), &names)) return out;
  for (const FolderEntry& e : names) {
    bool numbered = e.name.size() > prefix.size() &&
                    e.name.compare(0, prefix.size(), prefix) == 0 &&
                    e.name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
    if (numbered) out.push_back(folder + "/" + e.name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The records of the journal at path, read as they stand.
std::vector<JournalRecord> ReadJournalAt(const std::string& path) {
  std::string bytes;
  if (KindAt(path) != PathKind::File) return {};
  FileHandle f = FileOpenNoFollow(path.c_str(), OpenRead);
  bool read = ReadWholeOpenFile(f, &bytes);
  FileClose(f);
  return read ? ParseJournal(bytes) : std::vector<JournalRecord>();
}

// The journal at path, a regular file, opened and locked while its name
// still leads to it, and its records; -1 when another updater holds it or
// it cannot be read.
FileHandle LockJournal(const std::string& path, std::vector<JournalRecord>* records) {
  FileHandle f = FileOpenNoFollow(path.c_str(), OpenReadWrite);
  std::string bytes;
  if (f < 0 || !FileTryLock(f) || !FileNamedAt(f, path.c_str()) || !ReadWholeOpenFile(f, &bytes)) {
    FileClose(f);
    DebugTrace("the journal %s is held by another updater, or cannot be opened",
               ShownPath(path).c_str());
    return -1;
  }
  *records = ParseJournal(bytes);
  return f;
}

// Moves the journal at path, locked by this run, to the first free name of
// the journal's own name, suffix and a number: the name it took, or empty.
std::string SetAside(const std::string& path, const char* suffix) {
  for (int n = 1; n <= kMaxAsideNames; n++) {
    std::string to = JournalPath() + suffix + std::to_string(n);
    if (Taken(to)) continue;
    if (!FileRename(path.c_str(), to.c_str(), false)) {
      if (Taken(to)) continue;
      break;
    }
    FolderFlush(FolderOf(path).c_str());
    return to;
  }
  DebugTrace("the journal %s cannot be set aside", ShownPath(path).c_str());
  return std::string();
}

// Whether the folder holds nothing at all, as a drive's mount point does
// while the drive is away.
bool HoldsNothing(const std::string& folder) {
  std::vector<FolderEntry> names;
  return ListFolder(folder.c_str(), &names) && names.empty();
}

// The install folder is away: it cannot be reached, or it holds none of
// the files the run moved to their backups, made or was about to make (a
// drive's empty mount point, an empty folder made in its place). A file
// moved to its backup stands under one of its two names whatever the run
// and its recovery have done, so a folder that holds neither holds no part
// of this install; acting on it would take every backup for put back and
// drop the journal, and the drive, once back, would keep its backups
// beside missing files. A run that only made files and folders may have
// been cut short before the first of them stood, or while its rollback
// took them away, beside an install that is there: its folder is away
// when it holds nothing at all, as a mount point does, since finishing the
// journal there would drop it and leave what the run made on the drive.
// A run that recorded no change has nothing a folder could lose, and is
// finished as it stands.
bool InstallAway(const std::vector<JournalRecord>& records) {
  const std::string install = InstallOf(records);
  if (install.empty()) return false;
  if (!DirectoryExists(install.c_str())) return true;
  bool moved = false, made = false;
  for (const JournalRecord& r : records) {
    if (r.kind == kJournalBackup) {
      moved = true;
      if (InstallTaken(install, r.path) || InstallTaken(install, r.other)) return false;
    } else if (r.kind == kJournalCreated || r.kind == kJournalFolder) {
      made = true;
      if (InstallTaken(install, r.path)) return false;
    }
  }
  return moved || (made && HoldsNothing(install));
}

// Whether the install folder is there but cannot be written (a drive
// mounted read-only): a journal that cannot be finished in it waits.
bool InstallReadOnly(const std::vector<JournalRecord>& records) {
  const std::string install = InstallOf(records);
  return !install.empty() && DirectoryExists(install.c_str()) && !PathWritable(install.c_str());
}

// The box that holds back the updates of a waiting journal's install.
const char* WaitingText(const std::vector<JournalRecord>& records) {
  return !InstallAway(records) && InstallReadOnly(records) ? kInstallReadOnlyText
                                                           : kInstallWaitsText;
}

// Appends a record and makes it durable before the change it announces;
// asked is the path the run named it by.
bool Append(const JournalRecord& r, const std::string& asked = std::string()) {
  if (!g_journal.running || g_journal.broken) return false;
  std::vector<uint8_t> bytes = FrameBytes(r);
  bool ok = g_journal.file < 0 || (FileSeek(g_journal.file, 0, SeekEnd) >= 0 &&
                                   FileWrite(g_journal.file, bytes.data(), bytes.size()) ==
                                       static_cast<long>(bytes.size()) &&
                                   FileFlush(g_journal.file));
  if (!ok) {
    g_journal.broken = true;
    DebugTrace("the update's journal cannot be written");
    UpdaterBox(kErrorCaption, kDiskFullText);
    return false;
  }
  g_journal.records.push_back(r);
  g_journal.made.push_back(false);
  g_journal.asked.push_back(asked);
  return true;
}

// The folders whose entries a run changed: made durable before the commit.
std::set<std::string> TouchedFolders(const std::vector<JournalRecord>& records) {
  std::set<std::string> folders;
  for (const JournalRecord& r : records) {
    if (!r.path.empty()) folders.insert(FolderOf(r.path));
    // The install record's other is the folder by another name.
    if (!r.other.empty() && r.kind != kJournalInstall) folders.insert(FolderOf(r.other));
  }
  return folders;
}

// The commit record, when the run got that far.
const JournalRecord* CommitRecord(const std::vector<JournalRecord>& records) {
  for (const JournalRecord& r : records)
    if (r.kind == kJournalCommit) return &r;
  return nullptr;
}

// The draft is renamed over the settings at the commit and deleted last by
// a rollback: a commit record without its draft is a commit made.
bool Committed(const std::vector<JournalRecord>& records) {
  const JournalRecord* commit = CommitRecord(records);
  return commit && !Taken(commit->other);
}

// A folder the run made goes once the files in it have gone. One that
// holds anything else now, or cannot be removed, stays: an empty folder
// loses no data, while a journal kept for it would hold every later update
// back.
void RemoveRunFolder(const std::string& install, const std::string& path) {
  if (InstallKind(install, path) != PathKind::Folder) return;
  if (!InstallRemoveFolder(install, path))
    DebugTrace("rollback: the folder %s stays", ShownPath(path).c_str());
}

// Each backup goes back over whatever stands at its file's name, and each
// file and folder made goes, newest first (so a folder's files before it);
// the draft of the settings goes last, once everything else is back. Only
// backups the journal names are touched, and a file is replaced only by its
// own backup. Every step can be run again: a backup that is gone was put
// back already.
bool RollBack(const std::vector<JournalRecord>& records) {
  const std::string install = InstallOf(records);
  bool ok = true;
  for (size_t i = records.size(); i-- > 0;) {
    const JournalRecord& r = records[i];
    if (r.kind == kJournalFolder) {
      RemoveRunFolder(install, r.path);
    } else if (r.kind == kJournalCreated && InstallTaken(install, r.path) &&
               !InstallDelete(install, r.path)) {
      DebugTrace("rollback: %s cannot be deleted", ShownPath(r.path).c_str());
      ok = false;
    } else if (r.kind == kJournalBackup && InstallTaken(install, r.other) &&
               !InstallRename(install, r.other, r.path, true)) {
      DebugTrace("rollback: %s cannot go back to %s", ShownPath(r.other).c_str(),
                 ShownPath(r.path).c_str());
      ok = false;
    }
  }
  for (const std::string& folder : TouchedFolders(records)) FolderFlush(folder.c_str());
  if (!ok) return false;
  for (const JournalRecord& r : records)
    if (r.kind == kJournalDraft && Taken(r.path) && !FileDelete(r.path.c_str())) ok = false;
  return ok;
}

// After the commit: the backups go. Every step can be run again.
bool CompleteCommit(const std::vector<JournalRecord>& records) {
  const std::string install = InstallOf(records);
  bool ok = true;
  std::set<uint32_t> undone;
  for (const JournalRecord& r : records)
    if (r.kind == kJournalUndone) undone.insert(r.index);
  for (uint32_t i = 0; i < records.size(); i++) {
    const JournalRecord& r = records[i];
    if (r.kind != kJournalBackup || undone.count(i) || !InstallTaken(install, r.other)) continue;
    if (!InstallDelete(install, r.other)) {
      DebugTrace("commit: the backup %s cannot be deleted", ShownPath(r.other).c_str());
      ok = false;
    }
  }
  for (const std::string& folder : TouchedFolders(records)) FolderFlush(folder.c_str());
  return ok;
}

// The journal goes once what it records is done.
void RemoveJournal(const std::string& path, FileHandle file) {
  FileDelete(path.c_str());
  FileClose(file);
  FolderFlush(FolderOf(path).c_str());
}

void EndRun(bool done) {
  if (g_journal.file < 0) {
    // Kept in memory alone: nothing stands on disk.
  } else if (done) {
    RemoveJournal(g_journal.path, g_journal.file);
  } else {
    // It stays for the next start to finish.
    FileClose(g_journal.file);
    DebugTrace("the update's journal %s stays for the next start",
               ShownPath(g_journal.path).c_str());
  }
  ResetJournal();
}

int RollBackRun() {
  EndRun(RollBack(g_journal.records));
  return 0;
}

// The settings as the commit leaves them ("VoiceCD", then "Verson"),
// written whole beside the file.
bool WriteDraft(const std::string& settings, const std::string& draft) {
  const UpdaterState& u = g_updater;
  std::string text;
  if (PathTaken(settings.c_str()) && !ReadWholeFile(settings.c_str(), &text)) {
    UpdaterBox(settings, kNotOpenedText);
    return false;
  }
  const char* section = u.updateHeader.appKey;
  if (!ProfileSet(&text, section, "VoiceCD", std::to_string(u.voiceCD)) ||
      !ProfileSet(&text, section, "Verson", std::to_string(u.updateHeader.toVersion))) {
    UpdaterBox(settings, kNotCreatedText);
    return false;
  }
  JournalRecord r;
  r.kind = kJournalDraft;
  r.path = draft;
  if (!Append(r)) return false;
  FileHandle f = FileCreateNoFollow(draft.c_str());
  if (f < 0) {
    UpdaterBox(draft, kNotCreatedText);
    return false;
  }
  bool ok =
      FileWrite(f, text.data(), text.size()) == static_cast<long>(text.size()) && FileFlush(f);
  FileClose(f);
  if (!ok) UpdaterBox(kErrorCaption, kDiskFullText);
  return ok;
}

// Where the draft of the settings goes: beside them, at a name where
// nothing but a file stands (a folder, a FIFO or a link there is passed by,
// never opened, followed or removed) and that no waiting journal names (a
// draft of its own may stand there, or be gone: either tells it whether its
// commit was made). Empty when every name is taken.
std::string DraftPath(const std::string& settings) {
  std::vector<std::string> named;
  for (const std::string& path : WaitingJournals())
    for (const JournalRecord& r : ReadJournalAt(path)) {
      if (r.kind == kJournalDraft) named.push_back(r.path);
      if (r.kind == kJournalCommit) named.push_back(r.other);
    }
  for (int n = 1; n <= kMaxDraftNames; n++) {
    std::string draft = settings + kNewSettingsSuffix + (n > 1 ? std::to_string(n) : "");
    PathKind kind = KindAt(draft);
    bool theirs = false;
    for (const std::string& other : named) theirs = theirs || SamePath(other, draft);
    if (!theirs && (kind == PathKind::Missing || kind == PathKind::File)) return draft;
    DebugTrace("%s is taken; the settings' draft goes to the next name", ShownPath(draft).c_str());
  }
  return std::string();
}

int CommitRun() {
  for (const std::string& folder : TouchedFolders(g_journal.records)) FolderFlush(folder.c_str());
  JournalRecord commit;
  commit.kind = kJournalCommit;
  commit.path = WindowsFolderFile(kInstallSettingsName);
  commit.other = DraftPath(commit.path);
  if (commit.other.empty()) {
    UpdaterBox(commit.path + kNewSettingsSuffix, kNotCreatedText);
    return RollBackRun();
  }
  if (!WriteDraft(commit.path, commit.other) || !Append(commit)) return RollBackRun();
  if (!FileRename(commit.other.c_str(), commit.path.c_str(), true)) {
    UpdaterBox(commit.path, kNotCreatedText);
    return RollBackRun();
  }
  // The update is in from here on; what is left can be finished at the
  // next start.
  FolderFlush(FolderOf(commit.path).c_str());
  EndRun(CompleteCommit(g_journal.records));
  return 1;
}

}  // namespace

void Sync(SerialStream& s, JournalRecord& r) {
  s.U8(r.kind);
  s.LengthString(r.path, kJournalMaxPath);
  s.LengthString(r.other, kJournalMaxPath);
  s.U32(r.index);
}

void ResetJournal() {
  FileClose(g_journal.lock);
  g_journal = JournalState();
}

std::string JournalPath() { return WindowsFolder() + "/" + kJournalName; }

namespace {

// The run's journal file at path, begun with the install record: false
// after a box when it cannot be made.
bool CreateRunJournal(const std::string& path, const JournalRecord& install) {
  // The journal is written and locked before its name appears, so another
  // updater starting meanwhile never finds it unlocked and empty (which it
  // would take for a journal left by a crash, and delete). A file system
  // that cannot make a file without a name (vfat, exFAT) gets it by name,
  // locked at once: in the moment between, another updater may find it so
  // and delete it. It is this run's only once it is locked and its name
  // still leads to it, and no other updater deletes it from then on (each
  // locks it first); else this run gives way, having changed nothing, and
  // leaves the name alone: it may be another's journal by now.
  FileHandle f = FileCreateUnnamed(path.c_str());
  bool named = f < 0;
  if (named) f = FileCreateExclusive(path.c_str());
  if (f >= 0 && (!FileTryLock(f) || (named && !FileNamedAt(f, path.c_str())))) {
    FileClose(f);
    f = -1;
  }
  if (f < 0) {
    UpdaterBox(path, kNotCreatedText);
    return false;
  }
  std::vector<uint8_t> head(kJournalMagic, kJournalMagic + kJournalHeaderSize);
  std::vector<uint8_t> frame = FrameBytes(install);
  head.insert(head.end(), frame.begin(), frame.end());
  bool ok =
      FileWrite(f, head.data(), head.size()) == static_cast<long>(head.size()) && FileFlush(f);
  if (ok && !named) {
    if (!FileGiveName(f, path.c_str())) {
      UpdaterBox(path, kNotCreatedText);
      FileClose(f);
      return false;
    }
    named = true;
  }
  ok = ok && FolderFlush(FolderOf(path).c_str());
  if (!ok) {
    UpdaterBox(kErrorCaption, kDiskFullText);
    if (named)
      RemoveJournal(path, f);
    else
      FileClose(f);
    return false;
  }
  g_journal.path = path;
  g_journal.file = f;
  return true;
}

// The settings folder's lock for the run: false when another updater's run
// holds it. Where the folder cannot be locked the run goes on without it,
// as where nothing guards a run.
bool LockRun() {
  FolderLock got = FolderTryLock(WindowsFolder().c_str(), &g_journal.lock);
  if (got == FolderLock::Unsupported)
    DebugTrace("the settings folder cannot be locked; the update runs without that lock");
  return got != FolderLock::Taken;
}

}  // namespace

bool JournalBegin() {
  ResetJournal();
  std::string path = JournalPath();
  // The install folder first, so that a later start, from whatever folder,
  // acts on this install and on nothing else.
  JournalRecord install;
  install.kind = kJournalInstall;
  install.path = g_updater.installDir;
  install.other = g_updater.installNamed;
  PathKind kind = KindAt(path);
  if (kind == PathKind::Folder || kind == PathKind::Other) {
    DebugTrace("%s is no file of the updater; the update runs without its journal",
               ShownPath(path).c_str());
  } else if (!CreateRunJournal(path, install)) {
    return false;
  }
  // Another updater's run holds the lock whether its journal is on disk or
  // in memory alone. It is taken once the journal is this run's, so the
  // journal's own making goes as it did.
  if (!LockRun()) {
    UpdaterBox(path, kNotCreatedText);
    if (g_journal.file >= 0) RemoveJournal(path, g_journal.file);
    ResetJournal();
    return false;
  }
  g_journal.running = true;
  g_journal.records.push_back(install);
  g_journal.made.push_back(false);
  g_journal.asked.push_back(install.path);
  // A journal set aside for this install waits to be finished first. None
  // is set aside from here on: that takes the journal's name, which this
  // run now holds.
  WaitingInstall waiting;
  if (JournalWaitsFor(install.path, install.other, &waiting)) {
    UpdaterBox(waiting.folder, waiting.text);
    if (g_journal.file >= 0) RemoveJournal(path, g_journal.file);
    ResetJournal();
    return false;
  }
  return true;
}

bool SamePath(const std::string& a, const std::string& b) {
  return SameName(SlashSeparators(a.c_str()), SlashSeparators(b.c_str()));
}

namespace {

// Whether two spellings are the same bytes: the names of two entries that
// stand side by side differ at least so.
bool SameSpelling(const std::string& a, const std::string& b) {
  return SlashSeparators(a.c_str()) == SlashSeparators(b.c_str());
}

}  // namespace

BackupResult BackupFile(const std::string& live, const std::string& backup) {
  const std::string install = InstallOf(g_journal.records);
  PathKind kind = InstallKind(install, live);
  if (kind == PathKind::Missing || kind == PathKind::Folder) return BackupResult::NoFile;
  if (kind == PathKind::Refused) {
    UpdaterBox(ResolvePath(live.c_str()), kNotOpenedText);
    return BackupResult::Failed;
  }
  // A rollback puts back every backup the journal names: one that stood
  // before the run is not this run's to put back.
  if (InstallTaken(install, backup)) {
    UpdaterBox(ResolvePath(backup.c_str()), kBackupTakenText);
    return BackupResult::Failed;
  }
  JournalRecord r;
  r.kind = kJournalBackup;
  r.path = InstallSpelling(install, live);
  r.other = InstallSpelling(install, backup);
  if (!Append(r, live)) return BackupResult::Failed;
  if (!InstallRename(install, r.path, r.other, false)) {
    UpdaterBox(r.other, kNotCreatedText);
    return BackupResult::Failed;
  }
  g_journal.made.back() = true;
  return BackupResult::Made;
}

bool PutBackBackup(const std::string& live) {
  for (size_t i = g_journal.records.size(); i-- > 0;) {
    const JournalRecord& r = g_journal.records[i];
    if (r.kind != kJournalBackup || !g_journal.made[i] || !SameSpelling(r.path, live)) continue;
    JournalRecord undo;
    undo.kind = kJournalUndone;
    undo.index = static_cast<uint32_t>(i);
    std::string from = r.other, to = r.path;
    if (!Append(undo)) return false;
    if (!InstallRename(InstallOf(g_journal.records), from, to, false)) return false;
    g_journal.made[i] = false;
    return true;
  }
  return false;
}

bool JournalCreated(const std::string& path) {
  JournalRecord r;
  r.kind = kJournalCreated;
  r.path = InstallSpelling(InstallOf(g_journal.records), path);
  return Append(r, path);
}

bool MakeRunFolder(const std::string& path) {
  std::string install = InstallOf(g_journal.records);
  std::string folder = InstallSpelling(install, path);
  if (!InstallTaken(install, folder)) {
    JournalRecord r;
    r.kind = kJournalFolder;
    r.path = folder;
    if (!Append(r, path)) return false;
  }
  InstallMakeFolder(install, folder);
  return true;
}

bool CoveredByRun(const std::string& path) {
  for (size_t i = 0; i < g_journal.records.size(); i++) {
    const JournalRecord& r = g_journal.records[i];
    if ((r.kind == kJournalCreated || (r.kind == kJournalBackup && g_journal.made[i])) &&
        SameSpelling(r.path, path))
      return true;
  }
  return false;
}

std::string LiveSpelling(const std::string& path) {
  // The name the run backed a file up by, or the spelling it found, exactly;
  // then in another case, as a lookup goes.
  for (bool folded : {false, true}) {
    for (size_t i = g_journal.records.size(); i-- > 0;) {
      const JournalRecord& r = g_journal.records[i];
      if (r.kind != kJournalBackup) continue;
      const std::string& asked = g_journal.asked[i];
      if (folded ? SamePath(asked, path) || SamePath(r.path, path)
                 : SameSpelling(asked, path) || SameSpelling(r.path, path))
        return r.path;
    }
  }
  return InstallSpelling(InstallOf(g_journal.records), path);
}

bool IsRunBackup(const std::string& path) {
  for (const JournalRecord& r : g_journal.records)
    if (r.kind == kJournalBackup && SamePath(r.other, path)) return true;
  return false;
}

std::string RunBackupSpelling(const std::string& backup) {
  for (size_t i = g_journal.records.size(); i-- > 0;) {
    const JournalRecord& r = g_journal.records[i];
    if (r.kind == kJournalBackup && g_journal.made[i] && SamePath(r.other, backup)) return r.other;
  }
  return backup;
}

int FinishUpdate(int ok) {
  // Nothing was journaled: nothing changed, and a commit starts its own.
  if (!g_journal.running && (!ok || !JournalBegin())) return 0;
  return ok ? CommitRun() : RollBackRun();
}

namespace {

// The journal at path, locked as f, waits for its install folder (away, or
// readOnly): set aside from the run's own name (running), so that other
// installs' runs go on.
int WaitForInstall(const std::string& path, FileHandle f, bool running,
                   const std::vector<JournalRecord>& records, bool readOnly) {
  std::string aside = running ? SetAside(path, kWaitingSuffix) : path;
  FileClose(f);
  if (aside.empty()) {
    // It stays under the run's name, which holds every run back.
    TranscriptLine(readOnly ? "recovery: the install folder cannot be written"
                            : "recovery: the install folder cannot be reached");
    UpdaterBox(InstallOf(records), readOnly ? kInstallReadOnlyText : kInstallAwayText);
    return kRecoveryInstallAway;
  }
  if (!running)
    TranscriptLine(readOnly ? "recovery: an update cut short waits for its install folder to be "
                              "writable"
                            : "recovery: an update cut short waits for its install folder");
  return kRecoveryWaiting;
}

// One journal at a start; running: the run's own name, from which a journal
// whose install folder is away is set aside.
int RecoverJournal(const std::string& path, bool running) {
  PathKind kind = KindAt(path);
  if (kind == PathKind::Missing) return kRecoveryDone;
  if (kind != PathKind::File) {
    // A folder, a FIFO or a link is no journal of ours: it is never opened,
    // followed or removed.
    DebugTrace("%s is no journal; passed by", ShownPath(path).c_str());
    return kRecoveryDone;
  }
  std::vector<JournalRecord> records;
  FileHandle f = LockJournal(path, &records);
  if (f < 0) return kRecoveryStays;
  NamesAsWritten names(records);
  // Every file the journal names would read as missing: nothing would be
  // put back or deleted, and the journal would go with the update half
  // made. It waits for the folder.
  if (InstallAway(records)) return WaitForInstall(path, f, running, records, false);
  bool committed = Committed(records);
  bool done = committed ? CompleteCommit(records) : RollBack(records);
  // On a drive mounted read-only nothing it asks could be done, and a
  // start would only fail: it waits for the drive to be written again,
  // and holds back its own install alone.
  if (!done && InstallReadOnly(records)) return WaitForInstall(path, f, running, records, true);
  TranscriptLine("recovery: the update cut short was %s%s", committed ? "finished" : "rolled back",
                 done ? "" : " in part");
  if (!done) {
    FileClose(f);
    return kRecoveryStays;
  }
  RemoveJournal(path, f);
  return kRecoveryDone;
}

}  // namespace

int RecoverUpdate() {
  int result = RecoverJournal(JournalPath(), true);
  if (result == kRecoveryStays || result == kRecoveryInstallAway) return result;
  for (const std::string& path : WaitingJournals()) {
    int waiting = RecoverJournal(path, false);
    if (waiting == kRecoveryStays) return waiting;
    if (waiting == kRecoveryWaiting) result = waiting;
  }
  return result;
}

bool JournalWaitsFor(const std::string& install, const std::string& named, WaitingInstall* out) {
  for (const std::string& path : WaitingJournals()) {
    std::vector<JournalRecord> records = ReadJournalAt(path);
    std::string theirs = InstallOf(records);
    if (theirs.empty()) continue;
    // Journals written before the folder's name was recorded name none.
    const std::string& theirName = records[0].other;
    if (SamePath(theirs, install) ||
        (!named.empty() && !theirName.empty() && SamePath(theirName, named))) {
      out->folder = theirs;
      out->text = WaitingText(records);
      return true;
    }
  }
  return false;
}

std::vector<LetGoJournal> LetWaitingJournalsGo() {
  std::vector<LetGoJournal> out;
  for (const std::string& path : WaitingJournals()) {
    if (KindAt(path) != PathKind::File) continue;
    std::vector<JournalRecord> records;
    FileHandle f = LockJournal(path, &records);
    if (f < 0) continue;
    NamesAsWritten names(records);
    // One whose folder is back is finished at the next start instead.
    std::string kept = InstallAway(records) ? SetAside(path, kLetGoSuffix) : std::string();
    FileClose(f);
    if (!kept.empty()) out.push_back({InstallOf(records), kept});
  }
  return out;
}
