#include "updater/journal.h"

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
// The settings as the commit leaves them, written beside them first.
const char kNewSettingsSuffix[] = ".new";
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

// Appends a record and makes it durable before the change it announces;
// asked is the path the run named it by.
bool Append(const JournalRecord& r, const std::string& asked = std::string()) {
  if (g_journal.file < 0 || g_journal.broken) return false;
  std::vector<uint8_t> bytes = FrameBytes(r);
  bool ok =
      FileSeek(g_journal.file, 0, SeekEnd) >= 0 &&
      FileWrite(g_journal.file, bytes.data(), bytes.size()) == static_cast<long>(bytes.size()) &&
      FileFlush(g_journal.file);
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
    if (!r.other.empty()) folders.insert(FolderOf(r.other));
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
    DebugTrace("rollback: the folder %s stays", path.c_str());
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
      DebugTrace("rollback: %s cannot be deleted", r.path.c_str());
      ok = false;
    } else if (r.kind == kJournalBackup && InstallTaken(install, r.other) &&
               !InstallRename(install, r.other, r.path, true)) {
      DebugTrace("rollback: %s cannot go back to %s", r.other.c_str(), r.path.c_str());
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
      DebugTrace("commit: the backup %s cannot be deleted", r.other.c_str());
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
  if (done) {
    RemoveJournal(g_journal.path, g_journal.file);
  } else {
    // It stays for the next start to finish.
    FileClose(g_journal.file);
    DebugTrace("the update's journal %s stays for the next start", g_journal.path.c_str());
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

int CommitRun() {
  for (const std::string& folder : TouchedFolders(g_journal.records)) FolderFlush(folder.c_str());
  JournalRecord commit;
  commit.kind = kJournalCommit;
  commit.path = WindowsFolderFile(kInstallSettingsName);
  commit.other = commit.path + kNewSettingsSuffix;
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

void ResetJournal() { g_journal = JournalState(); }

std::string JournalPath() { return WindowsFolder() + "/" + kJournalName; }

bool JournalBegin() {
  ResetJournal();
  std::string path = JournalPath();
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
  // The install folder first, so that a later start, from whatever folder,
  // acts on this install and on nothing else.
  JournalRecord install;
  install.kind = kJournalInstall;
  install.path = g_updater.installDir;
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
  g_journal.path = path;
  g_journal.file = f;
  ok = ok && FolderFlush(FolderOf(path).c_str());
  if (!ok) {
    UpdaterBox(kErrorCaption, kDiskFullText);
    if (named)
      RemoveJournal(path, f);
    else
      FileClose(f);
    ResetJournal();
    return false;
  }
  g_journal.records.push_back(install);
  g_journal.made.push_back(false);
  g_journal.asked.push_back(install.path);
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

int FinishUpdate(int ok) {
  // Nothing was journaled: nothing changed, and a commit starts its own.
  if (g_journal.file < 0 && (!ok || !JournalBegin())) return 0;
  return ok ? CommitRun() : RollBackRun();
}

int RecoverUpdate() {
  std::string path = JournalPath();
  if (!PathTaken(path.c_str())) return kRecoveryDone;
  FileHandle f = FileOpenNoFollow(path.c_str(), OpenReadWrite);
  if (f < 0 || !FileTryLock(f)) {
    FileClose(f);
    DebugTrace("the journal %s is held by another updater, or cannot be opened", path.c_str());
    return kRecoveryStays;
  }
  std::string bytes;
  if (!ReadWholeFile(path.c_str(), &bytes)) {
    FileClose(f);
    return kRecoveryStays;
  }
  std::vector<JournalRecord> records = ParseJournal(bytes);
  std::string install = InstallOf(records);
  if (!install.empty() && !DirectoryExists(install.c_str())) {
    // Every file the journal names would read as missing: nothing would be
    // put back or deleted, and the journal would go with the update half
    // made. It waits for the folder.
    FileClose(f);
    TranscriptLine("recovery: the install folder cannot be reached");
    UpdaterBox(install, kInstallAwayText);
    return kRecoveryInstallAway;
  }
  bool committed = Committed(records);
  bool done = committed ? CompleteCommit(records) : RollBack(records);
  TranscriptLine("recovery: the update cut short was %s%s", committed ? "finished" : "rolled back",
                 done ? "" : " in part");
  if (!done) {
    FileClose(f);
    return kRecoveryStays;
  }
  RemoveJournal(path, f);
  return kRecoveryDone;
}
