// The dialog toolkit's models and loops on the headless backend: what each
// control kind does with input and with a procedure's changes, the loops'
// order of messages, nesting, and the transcript of a scripted run.
#include "platform/dialog/dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/platform/dialog_sample.h"
#include "tests/support/run.h"
#include "tests/support/tempdir.h"
#include "tests/support/watchdog.h"

namespace {

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessReset();
    ASSERT_TRUE(PlatformStart(PlatformHeadlessBackend()));
    DialogReset();
  }
  void TearDown() override {
    TranscriptClose();
    PlatformSetWindowProc(nullptr);
    PlatformStop();
  }

  // The sample, modeless, so a test can deliver input one piece at a time.
  DialogHandle OpenSample() {
    log_.endOnButtons = false;
    DialogHandle d = DialogOpenModeless(kSampleDialog, SampleDialogProc, &log_, 0);
    EXPECT_NE(0, d);
    Drain();
    log_.events.clear();
    return d;
  }

  void Drain() {
    while (DialogPumpOne()) {
    }
  }

  void Script(const std::string& lines) {
    std::string error;
    ASSERT_TRUE(HeadlessLoadInput(lines, &error)) << error;
  }

  SampleLog log_;
  // A modal loop ends on its scripted input alone.
  Watchdog watchdog_{"the end of the dialogs' loops"};
};

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

struct InputCase {
  const char* what;
  DialogInputKind kind;
  int id;
  int value;
  const char* text;
  int wantValue;
  const char* wantEvent;  // null: refused, the procedure hears nothing
};

TEST_F(Dialogs, EachKindTakesTheInputThatFitsIt) {
  const InputCase cases[] = {
      {"check set", DialogInputKind::Set, kSampleCheck, 1, "", 1, "command 1003"},
      {"check pressed toggles", DialogInputKind::Press, kSampleCheck, 0, "", 1, "command 1003"},
      {"check is 0 or 1", DialogInputKind::Set, kSampleCheck, 2, "", 0, nullptr},
      {"radio pressed", DialogInputKind::Press, kSampleWindowed, 0, "", 1, "command 1011"},
      {"radio set", DialogInputKind::Set, kSampleWindowed, 1, "", 1, "command 1011"},
      {"radio is not unset", DialogInputKind::Set, kSampleFullScreen, 0, "", 1, nullptr},
      {"trackbar set above", DialogInputKind::Set, kSampleSpeed, 99, "", 10, "scroll 1104 10"},
      {"trackbar scrolled below", DialogInputKind::Scroll, kSampleSpeed, -5, "", 1,
       "scroll 1104 1"},
      {"vertical trackbar", DialogInputKind::Scroll, kSampleVolume, 70, "", 70, "scroll 1090 70"},
      {"trackbar not pressed", DialogInputKind::Press, kSampleSpeed, 0, "", 5, nullptr},
      {"list item", DialogInputKind::Set, kSampleList, 1, "", 1, "command 1200"},
      {"list none", DialogInputKind::Set, kSampleList, -1, "", -1, "command 1200"},
      {"list past its items", DialogInputKind::Set, kSampleList, 2, "", -1, nullptr},
      {"combo typed", DialogInputKind::Set, kSampleCombo, 0, "mydata", -1, "command 1100"},
      {"combo item typed", DialogInputKind::Set, kSampleCombo, 0, "IPAGothic", 1, "command 1100"},
      {"button", DialogInputKind::Press, DialogCommandOk, 0, "", 0, "command 1"},
      {"button not set", DialogInputKind::Set, DialogCommandOk, 1, "", 0, nullptr},
      {"static", DialogInputKind::Press, kSampleStatic, 0, "", 0, nullptr},
      {"group box", DialogInputKind::Press, kSampleGroupBox, 0, "", 0, nullptr},
      {"progress bar", DialogInputKind::Set, kSampleProgress, 90, "", 40, nullptr},
      {"no such control", DialogInputKind::Press, 4242, 0, "", 0, nullptr},
      {"command without a control", DialogInputKind::Command, 2, 0, "", 0, "command 2"},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.what);
    DialogReset();
    DialogHandle d = OpenSample();
    DialogQueueInput({d, c.kind, c.id, c.value, c.text});
    Drain();
    if (c.kind != DialogInputKind::Command) {
      EXPECT_EQ(c.wantValue, DialogGetValue(d, c.id));
    }
    EXPECT_EQ(c.wantEvent ? c.wantEvent : "", Joined(log_.events));
  }
}

TEST_F(Dialogs, RadioGroupsKeepOneSelected) {
  DialogHandle d = OpenSample();
  EXPECT_EQ(1, DialogGetValue(d, kSampleFullScreen));
  DialogQueueInput({d, DialogInputKind::Press, kSampleWindowed});
  Drain();
  EXPECT_EQ(0, DialogGetValue(d, kSampleFullScreen));
  EXPECT_EQ(1, DialogGetValue(d, kSampleWindowed));
  // The procedure's choice clears the other too; a box outside the group
  // keeps its value.
  DialogSetValue(d, kSampleCheck, 1);
  DialogSetValue(d, kSampleFullScreen, 1);
  EXPECT_EQ(1, DialogGetValue(d, kSampleFullScreen));
  EXPECT_EQ(0, DialogGetValue(d, kSampleWindowed));
  EXPECT_EQ(1, DialogGetValue(d, kSampleCheck));
}

TEST_F(Dialogs, PositionsStayInTheirRange) {
  DialogHandle d = OpenSample();
  DialogSetValue(d, kSampleSpeed, 11);
  EXPECT_EQ(10, DialogGetValue(d, kSampleSpeed));
  DialogSetValue(d, kSampleProgress, -1);
  EXPECT_EQ(0, DialogGetValue(d, kSampleProgress));
  DialogSetRange(d, kSampleSpeed, 20, 30);
  EXPECT_EQ(20, DialogGetValue(d, kSampleSpeed));
  // A range given upside down holds only its minimum.
  DialogSetRange(d, kSampleProgress, 50, 5);
  DialogSetValue(d, kSampleProgress, 70);
  EXPECT_EQ(50, DialogGetValue(d, kSampleProgress));
  DialogSetRange(d, kSampleCheck, 0, 5);  // refused: a check box has no range
  DialogSetValue(d, kSampleCheck, 1);
  EXPECT_EQ(1, DialogGetValue(d, kSampleCheck));
}

TEST_F(Dialogs, ComboTextAndItems) {
  DialogHandle d = OpenSample();
  char text[kDialogTextMax];
  // Init chose item 0: its text is the combo's.
  DialogGetText(d, kSampleCombo, text, sizeof text);
  EXPECT_STREQ("\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e", text);
  DialogSetValue(d, kSampleCombo, 1);
  DialogGetText(d, kSampleCombo, text, sizeof text);
  EXPECT_STREQ("IPAGothic", text);
  DialogSetValue(d, kSampleCombo, 5);  // no item 5: refused
  EXPECT_EQ(1, DialogGetValue(d, kSampleCombo));
  DialogSetText(d, kSampleCombo, "typed");
  EXPECT_EQ(-1, DialogGetValue(d, kSampleCombo));
  DialogClearItems(d, kSampleCombo);
  DialogSetValue(d, kSampleCombo, 0);
  EXPECT_EQ(-1, DialogGetValue(d, kSampleCombo));
  DialogAddItem(d, kSampleCheck, "x");  // a check box has no items

  // A list-only combo box takes only its items.
  const DialogControlTemplate listOnly[] = {
      {7, DialogControlKind::ComboBox, "", {0, 0, 50, 50}, 0, 0, 0, 0, 0}};
  DialogTemplate t = kSampleDialog;
  t.controls = listOnly;
  t.controlCount = 1;
  DialogHandle l = DialogOpenModeless(t, nullptr, nullptr, 0);
  DialogAddItem(l, 7, "a");
  DialogQueueInput({l, DialogInputKind::Set, 7, 0, "b"});
  DialogQueueInput({l, DialogInputKind::Set, 7, 0, "a"});
  Drain();
  EXPECT_EQ(0, DialogGetValue(l, 7));
}

TEST_F(Dialogs, TextsAreCutAtACharacterBoundary) {
  DialogHandle d = OpenSample();
  // Two single bytes, then two-byte characters past the buffer: the 255th
  // byte would be a lead byte, so the cut keeps 254.
  std::string text = "ab";
  for (int i = 0; i < 150; i++) text += "\x82\xa0";
  DialogSetText(d, kSampleStatic, text.c_str());
  char buffer[kDialogTextMax];
  EXPECT_EQ(254u, DialogGetText(d, kSampleStatic, buffer, sizeof buffer));
  EXPECT_EQ(text.substr(0, 254), buffer);
  // A caller's small buffer cuts the same way.
  EXPECT_EQ(2u, DialogGetText(d, kSampleStatic, buffer, 4));
  EXPECT_STREQ("ab", buffer);
  // A lead byte with nothing after it is no character.
  DialogSetText(d, kSampleStatic, "x\x82");
  DialogGetText(d, kSampleStatic, buffer, sizeof buffer);
  EXPECT_STREQ("x", buffer);
  DialogSetCaption(d, text.c_str());
  EXPECT_EQ(254u, DialogFind(d)->caption.size());
}

TEST_F(Dialogs, DisabledAndHiddenControlsTakeNoInput) {
  struct Case {
    DialogInputKind kind;
    int id, value;
    const char* text;
  };
  const Case cases[] = {
      {DialogInputKind::Set, kSampleCheck, 1, ""},
      {DialogInputKind::Press, kSampleWindowed, 0, ""},
      {DialogInputKind::Scroll, kSampleSpeed, 3, ""},
      {DialogInputKind::Set, kSampleCombo, 0, "x"},
      {DialogInputKind::Set, kSampleList, 0, ""},
      {DialogInputKind::Press, DialogCommandOk, 0, ""},
      {DialogInputKind::Scroll, kSampleVolume, 90, ""},
  };
  for (bool hide : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.id) + (hide ? " hidden" : " disabled"));
      DialogReset();
      DialogHandle d = OpenSample();
      int before = DialogGetValue(d, c.id);
      if (hide)
        DialogShow(d, c.id, false);
      else
        DialogEnable(d, c.id, false);
      DialogQueueInput({d, c.kind, c.id, c.value, c.text});
      Drain();
      EXPECT_EQ(before, DialogGetValue(d, c.id));
      EXPECT_TRUE(log_.events.empty()) << Joined(log_.events);
    }
  }
}

TEST_F(Dialogs, UnknownKindsAndStaleHandlesAreRefused) {
  const DialogControlTemplate controls[] = {
      {5, static_cast<DialogControlKind>(42), "bad", {0, 0, 10, 10}, 0, 0, 0, 0, 0},
      {6, DialogControlKind::CheckBox, "ok", {0, 0, 10, 10}, 0, 0, 0, 0, 0},
  };
  DialogTemplate t = kSampleDialog;
  t.controls = controls;
  t.controlCount = 2;
  DialogHandle d = DialogOpenModeless(t, nullptr, nullptr, 0);
  ASSERT_EQ(1u, DialogFind(d)->controls.size());
  EXPECT_EQ(6, DialogFind(d)->controls[0].id);
  DialogDestroy(d);
  EXPECT_EQ(nullptr, DialogFind(d));
  DialogSetValue(d, 6, 1);  // stale: refused, nothing to reach
  EXPECT_EQ(0, DialogGetValue(d, 6));
  EXPECT_NE(d, DialogOpenModeless(t, nullptr, nullptr, 0));
}

TEST_F(Dialogs, PostedCommandsArriveAfterInitAndEndCodesReturn) {
  Script("pump 3 dialog press 1\n");
  EXPECT_EQ(1, DialogRunModal(kSampleDialog, SampleDialogProc, &log_, 0));
  EXPECT_EQ("init, command 40001 posted, command 1", Joined(log_.events));
  EXPECT_EQ(nullptr, DialogFind(1));

  // A dialog its Init ends never loops.
  auto endAtInit = [](DialogHandle d, const DialogEvent& e, void*) {
    if (e.message == DialogMessage::Init) DialogEnd(d, 77);
  };
  EXPECT_EQ(77, DialogRunModal(kSampleDialog, endAtInit, nullptr, 0));
}

TEST_F(Dialogs, ARunWithoutScriptEndsByItself) {
  EXPECT_EQ(DialogCommandCancel, DialogRunModal(kSampleDialog, SampleDialogProc, &log_, 0));
  EXPECT_EQ("init, command 40001 posted, command 2", Joined(log_.events));
}

// The outer dialog opens the sample over itself on command 1; the sample's
// OK asks a question in a box and ends with the answer.
struct Nest {
  std::vector<std::string> order;
  int innerResult = 0;
  bool endOuterFromPosted = false;
};
Nest* g_nest = nullptr;

void InnerProc(DialogHandle d, const DialogEvent& e, void*) {
  if (e.message == DialogMessage::Command && e.id == DialogCommandOk) {
    int answer = PlatformMessageBox("質問", "続けますか", BoxYesNo);
    g_nest->order.push_back("box " + std::to_string(answer));
    DialogEnd(d, answer);
  } else if (e.message == DialogMessage::Command && e.id == DialogCommandCancel) {
    g_nest->order.push_back("inner cancel");
    DialogEnd(d, DialogCommandCancel);
  }
}

void OuterProc(DialogHandle d, const DialogEvent& e, void*) {
  if (e.message != DialogMessage::Command) return;
  if (e.id == DialogCommandOk) {
    if (g_nest->endOuterFromPosted) DialogPostCommand(d, 50);
    g_nest->innerResult = DialogRunModal(kSampleDialog, InnerProc, nullptr, d);
    g_nest->order.push_back("inner returned " + std::to_string(g_nest->innerResult));
  } else if (e.id == 50) {
    g_nest->order.push_back("outer ends");
    DialogEnd(d, 9);
  } else if (e.id == DialogCommandCancel) {
    DialogEnd(d, DialogCommandCancel);
  }
}

TEST_F(Dialogs, DialogDialogAndBoxNest) {
  Nest nest;
  g_nest = &nest;
  Script(
      "pump 1 dialog press 1\n"  // the outer's OK opens the sample over it
      "pump 1 answer no\n"       // for the box the sample will ask
      "pump 2 dialog press 1\n"  // the sample's OK, at its second pump
      "pump 1 dialog press 2\n");
  DialogTemplate outer = kSampleDialog;
  outer.name = "OUTER";
  EXPECT_EQ(DialogCommandCancel, DialogRunModal(outer, OuterProc, nullptr, 0));
  EXPECT_EQ(AnswerNo, nest.innerResult);
  EXPECT_EQ("box 7, inner returned 7", Joined(nest.order));
  ASSERT_EQ(1u, HeadlessBoxes().size());
  EXPECT_EQ("続けますか", HeadlessBoxes()[0].text);
}

// A dialog whose own procedure ends it while a dialog over it is still open
// ends only once that one has closed.
TEST_F(Dialogs, AnOwnerEndedUnderANestedDialogWaitsForIt) {
  Nest nest;
  nest.endOuterFromPosted = true;
  g_nest = &nest;
  Script(
      "pump 1 dialog press 1\n"
      "pump 5 dialog press 2\n");  // the sample, long after the outer ended
  DialogTemplate outer = kSampleDialog;
  outer.name = "OUTER";
  EXPECT_EQ(9, DialogRunModal(outer, OuterProc, nullptr, 0));
  EXPECT_EQ("outer ends, inner cancel, inner returned 2", Joined(nest.order));
}

// A modal dialog that shows a task's progress over the sample: it takes no
// input, and its task (a command it posts itself) pumps as it goes, as
// long tasks do, while the clock moves a little each step; then it ends.
const DialogControlTemplate kProgressControls[] = {
    {kSampleProgress, DialogControlKind::ProgressBar, "", {5, 5, 100, 10}, 0, 0, 0, 100, 0},
};
const DialogTemplate kProgressDialog = {"PROGRESS",        "", 110, 20, "ＭＳ Ｐゴシック", 9, 0,
                                        kProgressControls, 1};
const int kProgressTask = 100, kProgressSteps = 5;

void ProgressProc(DialogHandle d, const DialogEvent& e, void*) {
  if (e.message == DialogMessage::Init) DialogPostCommand(d, kProgressTask);
  if (e.message != DialogMessage::Command || e.id != kProgressTask) return;
  for (int step = 0; step < kProgressSteps; step++) {
    PlatformSleep(5);
    PumpOneMessage();
  }
  DialogEnd(d, 0);
}

// The sample, whose OK runs the progress dialog over it and whose Cancel
// ends it.
void SampleUnderProgressProc(DialogHandle d, const DialogEvent& e, void* user) {
  SampleDialogProc(d, e, user);
  if (e.message != DialogMessage::Command) return;
  if (e.id == DialogCommandOk) DialogRunModal(kProgressDialog, ProgressProc, nullptr, d);
  if (e.id == DialogCommandCancel) DialogEnd(d, DialogCommandCancel);
}

// A line for the sample that comes due while the progress dialog lies over
// it acts once that one has gone, whether it waited for a pump or a time.
TEST_F(Dialogs, ALineForADialogUnderAModalOneWaitsUntilItTakesInput) {
  for (const char* lines : {"pump 2 dialog press 1003\ndialog press 2\n",
                            "12 dialog press 1003\n13 dialog press 2\n"}) {
    SCOPED_TRACE(lines);
    DialogReset();
    HeadlessReset();
    log_ = SampleLog();
    log_.endOnButtons = false;
    Script(std::string("pump 1 dialog press 1\n") + lines);
    EXPECT_EQ(DialogCommandCancel,
              DialogRunModal(kSampleDialog, SampleUnderProgressProc, &log_, 0));
    EXPECT_EQ("init, command 40001 posted, command 1, command 1003, command 2",
              Joined(log_.events));
  }
}

std::vector<EventKind> g_ownerEvents;

int OwnerProc(const EngineEvent& e) {
  g_ownerEvents.push_back(e.kind);
  return 0;
}

TEST_F(Dialogs, TheOwnerTakesNoInputWhileAModalDialogRuns) {
  g_ownerEvents.clear();
  PlatformSetWindowProc(OwnerProc);
  EngineEvent e;
  memset(&e, 0, sizeof e);
  for (EventKind kind : {EventKind::KeyDown, EventKind::Paint, EventKind::ButtonDown,
                         EventKind::MenuCommand, EventKind::Close, EventKind::Notify}) {
    e.kind = kind;
    g_platform->postEvent(e);
  }
  Script("pump 20 dialog press 1\n");
  EXPECT_EQ(1, DialogRunModal(kSampleDialog, SampleDialogProc, &log_, 0));
  EXPECT_EQ((std::vector<EventKind>{EventKind::Paint, EventKind::Notify}), g_ownerEvents);
}

TEST_F(Dialogs, AQuitEndsTheModalLoopsAndComesBack) {
  g_ownerEvents.clear();
  PlatformSetWindowProc(OwnerProc);
  Script("5 quit\n");
  EXPECT_EQ(DialogCommandCancel, DialogRunModal(kSampleDialog, SampleDialogProc, &log_, 0));
  EXPECT_TRUE(g_ownerEvents.empty());
  PumpOneMessage();
  EXPECT_EQ((std::vector<EventKind>{EventKind::Quit}), g_ownerEvents);
}

// Dialog units are quarters of the average letter width and eighths of the
// cell height, rounded half away from zero as the system's MulDiv rounds.
TEST_F(Dialogs, DialogUnitsMapThroughTheFontsBaseUnits) {
  DialogModel m;
  m.fontFace = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ Ｐゴシック
  m.fontPoints = 9;
  DialogMetrics metrics;
  ASSERT_TRUE(DialogMeasure(m, &metrics));
  EXPECT_EQ(12, metrics.fontPixels);
  EXPECT_EQ(12, metrics.baseY);
  EXPECT_GE(metrics.baseX, 5);
  EXPECT_LE(metrics.baseX, 8);
  DialogMetrics fixed{12, 6, 12};
  const struct {
    DialogRect units, pixels;
  } cases[] = {
      {{75, 50, 50, 14}, {113, 75, 75, 21}},
      {{1, 1, 3, 5}, {2, 2, 5, 8}},
      {{-1, -3, 0, 0}, {-2, -5, 0, 0}},
  };
  for (const auto& c : cases) {
    DialogRect px = DialogToPixels(fixed, c.units);
    EXPECT_EQ(c.pixels.x, px.x);
    EXPECT_EQ(c.pixels.y, px.y);
    EXPECT_EQ(c.pixels.w, px.w);
    EXPECT_EQ(c.pixels.h, px.h);
  }
  // Points from a damaged description stay within what a screen shows.
  m.fontPoints = -4;
  DialogMeasure(m, &metrics);
  EXPECT_EQ(1, metrics.fontPixels);
}

// A dialog's window is centred as the main window is: (screen - window) / 2,
// truncated toward zero, also where the window is larger than the screen.
TEST_F(Dialogs, CentringTruncatesLikeTheMainWindows) {
  DialogHandle d = OpenSample();
  const DialogModel* m = DialogFind(d);
  DialogMetrics metrics;
  DialogMeasure(*m, &metrics);
  DialogRect px = DialogToPixels(metrics, {0, 0, m->width, m->height});
  const struct {
    int more, want;  // the desktop this much larger than the window
  } cases[] = {{1, 0}, {3, 1}, {0, 0}, {-1, 0}, {-3, -1}, {-4, -2}};
  for (const auto& c : cases) {
    HeadlessSetDesktop(px.w + c.more, px.h + c.more, 32);
    DialogCenterOnScreen(d);
    EXPECT_TRUE(m->placed);
    EXPECT_EQ(c.want, m->screenX) << c.more;
    EXPECT_EQ(c.want, m->screenY) << c.more;
  }
  // The main window, odd-sized on an even screen.
  HeadlessSetDesktop(1024, 768, 32);
  ASSERT_TRUE(g_platform->createWindow("main", 301, 201));
  CenterWindowOnScreen();
  PlatformRect r;
  g_platform->getWindowRect(&r);
  EXPECT_EQ(361, r.x);
  EXPECT_EQ(283, r.y);
  HeadlessSetDesktop(300, 200, 32);
  CenterWindowOnScreen();
  g_platform->getWindowRect(&r);
  EXPECT_EQ(0, r.x) << "-1 / 2 is 0";
  EXPECT_EQ(0, r.y);
  DialogDestroy(d);
}

TEST_F(Dialogs, BadDialogLinesAreReported) {
  const char* bad[] = {"dialog",           "dialog press",         "dialog press x",
                       "dialog set 1003",  "dialog poke 1 2",      "pump x dialog press 1",
                       "pump 3 key space", "dialog press 1 extra", "10 dialog scroll 5"};
  for (const char* line : bad) {
    std::string error;
    EXPECT_FALSE(HeadlessAddInput(line, &error)) << line;
    EXPECT_NE(error.find(line), std::string::npos) << error;
  }
}

// The sample driven by a script with a line for every kind, and one that
// each refusal shows: the whole transcript.
TEST_F(Dialogs, ScriptedSampleGivesItsTranscript) {
  TempDir dir;
  ASSERT_TRUE(TranscriptOpen(dir.file("t.txt").c_str()));
  Script(
      "pump 2 dialog set 1003 1\n"
      "pump 3 dialog press 1011\n"
      "dialog set 1104 7\n"
      "dialog scroll 1090 55\n"
      "dialog set 1100 セーブ データ\n"
      "dialog set 1200 1\n"
      "dialog press 1000\n"
      "dialog set 1104 abc\n"
      "dialog press 4242\n"
      "dialog set 1104 99\n"
      "pump 20 dialog press 1\n");
  EXPECT_EQ(1, DialogRunModal(kSampleDialog, SampleDialogProc, &log_, 0));
  TranscriptClose();
  const std::string want =
      R"(0 dialog SAMPLE open "サンプル" modal closebox 220x112 font "ＭＳ Ｐゴシック" 9
0 dialog SAMPLE control 1020 group "画面"
0 dialog SAMPLE control 1010 radio "ﾌﾙｽｸﾘｰﾝﾓｰﾄﾞ" group 1 value 0
0 dialog SAMPLE control 1011 radio "標準ｽｸﾘｰﾝﾓｰﾄﾞ" group 1 value 0
0 dialog SAMPLE control 1003 check "音声を鳴らす" value 0
0 dialog SAMPLE control 1000 static "音量調整" sunken
0 dialog SAMPLE control 1104 trackbar "" range 1 10 tick 1 value 1
0 dialog SAMPLE control 1090 trackbar "" vertical range 0 100 tick 10 value 0
0 dialog SAMPLE control 1100 combo "" editable value -1 items
0 dialog SAMPLE control 1200 list "" value -1 items
0 dialog SAMPLE control 1007 progress "" range 0 100 tick 0 value 0
0 dialog SAMPLE control 1 button "アップデート" default
0 dialog SAMPLE control 2 button "終了"
0 dialog SAMPLE init
0 dialog SAMPLE item 1100 "ＭＳ ゴシック"
0 dialog SAMPLE item 1100 "IPAGothic"
0 dialog SAMPLE value 1100 0
0 dialog SAMPLE item 1200 "save"
0 dialog SAMPLE item 1200 "old"
0 dialog SAMPLE value 1010 1
0 dialog SAMPLE value 1104 5
0 dialog SAMPLE value 1090 30
0 dialog SAMPLE value 1007 40
1 dialog SAMPLE command 40001 posted
2 dialog SAMPLE set 1003 1
3 trace scripted dialog set 1104: abc is not a number
3 dialog SAMPLE press 1011
4 dialog SAMPLE set 1104 7
4 dialog SAMPLE text 1000 "7"
5 dialog SAMPLE scroll 1090 55
6 dialog SAMPLE set 1100 "セーブ データ"
7 dialog SAMPLE set 1200 1
8 trace dialog SAMPLE: a static takes no press (control 1000)
9 trace dialog SAMPLE: no control 4242 (press)
10 dialog SAMPLE set 1104 10
10 dialog SAMPLE text 1000 "10"
101 dialog SAMPLE press 1
101 dialog SAMPLE end 1
)";
  EXPECT_EQ(want, ReadFileText(dir.file("t.txt")));
}

}  // namespace
