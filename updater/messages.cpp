/*
 * Holds the updater's UTF-8 message texts and the one routine that shows them: UpdaterBox passes
 * the caption through ShownPath and opens an OK-only platform box with one of these texts, with no
 * icon flag.
 */
#include "updater/messages.h"

#include "platform/platform.h"
#include "platform/text.h"

const char kErrorCaption[] = "Error";
const char kDiskFullText[] = "HDD容量が足りなくなりました。　容量を確保してアップデートして下さい";
const char kNotCreatedText[] = "ファイルが作成ではませんでした";
const char kNotOpenedText[] = "ファイルが開けませんでした";
const char kNotReadText[] = "ファイルが読めませんでした";
const char kDamagedText[] = "アップデートファイルが壊れています";
const char kRecoveryFailedText[] = "前回のアップデートを終えることができませんでした";
const char kInstallAwayText[] =
    "前回のアップデートのインストールフォルダが見つかりません。"
    "フォルダを元に戻してから、もう一度実行して下さい";
// Repeats the two sentences of kInstallAwayText, then adds a line that names the --let-go option
// RunUpdater parses.
const char kInstallWaitsText[] =
    "前回のアップデートのインストールフォルダが見つかりません。"
    "フォルダを元に戻してから、もう一度実行して下さい。\n"
    "前回のアップデートを取りやめるには、updater --let-go を実行して下さい";
const char kInstallReadOnlyText[] =
    "前回のアップデートのインストールフォルダに書き込めません。"
    "書き込めるようにしてから、もう一度実行して下さい";
const char kInstallEmptyText[] =
    "インストールフォルダにアップデートするファイルが見つかりません。"
    "ドライブやフォルダを元に戻してから、もう一度実行して下さい";
const char kBackupTakenText[] = "バックアップの名前のファイルが既にあります";
const char kInstallChangedText[] = "インストールされているゲームがチェックの後で変更されました";

void UpdaterBox(const std::string& caption, const char* textUtf8) {
  PlatformMessageBox(ShownPath(caption).c_str(), textUtf8, BoxOk);
}
