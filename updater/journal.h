// The backup journal: a small file of our own beside the install settings
// file that records, before each change an application makes, what the
// change is (a file moved to its backup, a file about to be made), flushed
// to disk before the change. The commit writes the install settings as
// they will be (the draft) beside them, records that the draft is whole,
// and renames it over them: that rename is the moment the update takes
// effect. After it the backups are deleted and the journal removed; before
// it the backups go back, the files and the folders made are deleted and,
// last of all, the draft. So the journal tells the two apart by the draft
// alone: a commit record with its draft gone is a commit made. A run cut
// short (a crash, a power cut, a kill) leaves the journal, and the next
// start finishes it one way or the other, so every file of the install and
// the install settings end as they were before the update or as it left
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/serial.h"
#include "platform/file.h"

// Kinds of journal records.
enum : uint8_t {
  kJournalBackup = 1,   // path was about to move to other, its backup
  kJournalCreated = 2,  // path was about to be made; it did not exist
  kJournalUndone = 3,   // the backup of record index was about to go back
  kJournalDraft = 4,    // path, the settings as the commit leaves them, was
                        // about to be written beside the settings file
  kJournalCommit = 5,   // the draft other is whole: its rename over the
                        // settings file path is the commit
  kJournalFolder = 6,   // path, a folder, was about to be made; nothing stood there
  kJournalInstall = 7,  // path is the install folder (absolute, ending in '/'):
                        // the journal's first record, and every path of the
                        // records above but the settings' lies in it; other,
                        // when set, is the folder as the settings name it,
                        // links not resolved
};

// Longest path a record holds.
constexpr uint32_t kJournalMaxPath = 1 << 16;

struct JournalRecord {
  uint8_t kind = 0;
  std::string path;
  std::string other;
  uint32_t index = 0;
};
void Sync(SerialStream& s, JournalRecord& r);

struct JournalState {
  // A run's journal is begun: on disk, or in memory alone where something
  // that is no file of ours stands at the journal's name.
  bool running = false;
  std::string path;  // the journal file while a run writes it
  FileHandle file = -1;
  std::vector<JournalRecord> records;
  // For each record: a backup that was made and stands (not put back).
  std::vector<bool> made;
  // For each record: the path the run named it by (it found that name under
  // the record's spelling).
  std::vector<std::string> asked;
  // An append failed: the file may end in a torn record, and nothing more
  // may be written after it.
  bool broken = false;
  // The settings folder, locked while the run lasts, whether its journal
  // is on disk or in memory alone: no other updater's run changes an
  // install meanwhile. -1 where the folder cannot be locked.
  FileHandle lock = -1;
};
extern JournalState g_journal;

// Closes the journal of a run without touching the disk (its lock goes).
void ResetJournal();

// The journal's path: beside the install settings file.
std::string JournalPath();

// Starts a run's journal for the install folder g_updater.installDir. False
// after a box when it cannot be made (or another run's journal stands
// there, or another run holds the settings folder's lock), or when a
// journal waits for that install folder. While a run lasts no other run
// can start, so what the run finds in the install from here on is what it
// changes. Where a folder, a FIFO or a link stands at the journal's name,
// that name is never opened, followed or removed: the run keeps its records
// in memory alone and can still be rolled back, but a run cut short is not
// finished at the next start.
bool JournalBegin();

// What BackupFile did.
enum class BackupResult { NoFile, Made, Failed };
// Moves live to backup (never over an existing file), journaled first;
// both lie in the install folder (updater/install_files.h). What stands at
// live moves as it is, a link too; NoFile when nothing or a folder stands
// there; Failed, after a box, when live cannot be reached without passing
// a link, the backup name is taken or the journal or the rename failed (the
// file then stays where it was).
BackupResult BackupFile(const std::string& live, const std::string& backup);
// Puts the backup of live (a spelling LiveSpelling gave) made by this run
// back to its name. False when there is none or it cannot go back.
bool PutBackBackup(const std::string& live);
// Journals that path, which does not exist, is about to be made.
bool JournalCreated(const std::string& path);
// Makes the folder path (one level) for a new file. When nothing stands
// there yet it is journaled first, so a rollback takes it away again once
// it is empty. False only when the journal cannot be written; a folder that
// cannot be made is left for the file's own create to report.
bool MakeRunFolder(const std::string& path);

// Whether this run may write path (a spelling LiveSpelling gave) as it
// stands: a backup of that very spelling was made, or the run made it.
bool CoveredByRun(const std::string& path);
// The path as the install spells it, exactly (InstallSpelling): the
// spelling a backup of this run moved it from, when the run backed up a file
// by that name or that spelling, else as it is found on disk. A file the run
// backed up is written again under the very bytes it was found under.
std::string LiveSpelling(const std::string& path);
// Whether path is a backup this run made or plans (a new file must not take
// its place).
bool IsRunBackup(const std::string& path);
// The backup this run made at backup, or at another spelling of its name:
// the very name it was renamed to, under which it is opened. A disk may
// keep a file of its own for each spelling of a name (exFAT through FUSE
// does), so another spelling can read what stood there before. backup as
// given when the run made none there.
std::string RunBackupSpelling(const std::string& backup);

// Commit (ok 1) or roll back (ok 0) the application journaled. Commit: the
// settings file gets "VoiceCD" and "Verson" in one rewrite, the backups go,
// the journal goes. Returns 1 when the update is in; 0 after a rollback
// (also when the commit could not be made: the update is then rolled back
// after a box).
int FinishUpdate(int ok);

// What RecoverUpdate found.
enum : int {
  kRecoveryStays = 0,        // not completed, or held by another updater
  kRecoveryDone = 1,         // there was no journal, or it is done
  kRecoveryInstallAway = 2,  // an install folder is away (or read-only) and
                             // its journal cannot be set aside: said so
  kRecoveryWaiting = 3,      // a journal waits for its install folder; the
                             // updates of other installs go on
};
// At start, before the search: a journal left by a run cut short is
// finished (a commit record stands) or rolled back, then removed. It acts
// only inside the install folder the journal names, whatever the working
// folder: a record of another place is not acted on, and the journal then
// stays. While that folder is away (it cannot be reached, or it holds none
// of the files the run moved, made or was about to make: a drive not
// mounted, its empty mount point, a folder renamed) nothing is done, and
// while it cannot be written (a drive mounted read-only) nothing can be:
// the journal waits, set aside under a name of its own, and holds back the
// updates of that install alone (JournalWaitsFor) until a start finds the
// folder back and writable and finishes it.
int RecoverUpdate();
// A journal that waits for an install folder: the folder as the journal
// names it, and the text of the box that holds that install's updates
// back (the folder away, or there but read-only).
struct WaitingInstall {
  std::string folder;
  const char* text = nullptr;
};
// Whether a journal waits for the install folder install, which the
// settings name as named (links not resolved; empty when not known): the
// journal recorded either. A folder reached through a link to a drive that
// is away resolves to no folder, so it is known by its name alone.
bool JournalWaitsFor(const std::string& install, const std::string& named, WaitingInstall* out);
// A journal let go: the install folder it waited for, and the name it is
// kept under.
struct LetGoJournal {
  std::string install;
  std::string keptAs;
};
// Lets go every journal that waits for an install folder still away: each
// is kept under a name no start reads (the player may look at it, or
// delete it), and the updates of its install are no longer held back.
std::vector<LetGoJournal> LetWaitingJournalsGo();

// Two paths name one file, as SameName compares names: by their
// characters, each name read in its own encoding, ASCII letters in any
// case.
bool SamePath(const std::string& a, const std::string& b);
