// The boxes of an application and of its commit or rollback: every one has
// an OK button; its caption is "Error", a path or a file's name.
#pragma once

#include <string>

extern const char kErrorCaption[];
// A write came up short.
extern const char kDiskFullText[];
// A file could not be made.
extern const char kNotCreatedText[];
// A file could not be opened.
extern const char kNotOpenedText[];
// A file that should hold what the update asks of it does not.
extern const char kNotReadText[];
// The update file is shorter than what it declares, or names something it
// must not.
extern const char kDamagedText[];
// A backup name is taken by a file this run did not make.
extern const char kBackupTakenText[];
// The install is no longer what the search found (another updater ran).
extern const char kInstallChangedText[];

// The journal of an update cut short could not be finished or undone.
extern const char kRecoveryFailedText[];
// The install folder the journal of an update cut short names cannot be
// reached (its caption is the folder).
extern const char kInstallAwayText[];
// The same for an update of that install, which waits for it; it says how
// to let the update cut short go.
extern const char kInstallWaitsText[];
// The install folder of an update cut short is there but cannot be written
// (a drive mounted read-only): the update waits until it can; the box of an
// update of that install, with the folder as its caption.
extern const char kInstallReadOnlyText[];
// The install folder holds none of the files an update lists (a drive not
// mounted, its empty mount point): the update is held back, with the
// folder as the caption.
extern const char kInstallEmptyText[];

// A box with a caption in the programs' form (a path as the install names
// it, or a name; ShownPath shows it) and one of the texts above.
void UpdaterBox(const std::string& caption, const char* textUtf8);
