// The Windows window from its real templates, driven by its own messages, with the engine on a
// simulated radio in virtual time. Needs a display (scripts/test-windows runs Wine under Xvfb).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SimulatedLine.h"
#include "SimulatedRadio.h"
#include "UpdateDialog.h"
#include "Version.h"
#include "ui/common/ControlIds.h"
#include "platform/Clock.h"
#include "support/FolderFirmware.h"
#include "ui/common/WindowDescription.h"

namespace p25 {
namespace {

// Fixture that builds the real window over a SimulatedLine bound to a SimulatedRadio and a
// VirtualClock, so the engine's waits pass in virtual time; each test gets a fresh window from
// SetUp and a fresh recovery folder.
class MainWindowTest : public ::testing::Test {
protected:
  // clock_ and radio_ are declared before dialog_, so both exist before the body hands them to the
  // line, and the destructor resets dialog_ before either goes away.
  explicit MainWindowTest(SimulatedRadio::Options options = {}) : radio_(options) {
    auto line = std::make_unique<SimulatedLine>(radio_, clock_);
    // Non-owning pointer kept before the line moves into the dialog, so tests can still inject
    // failures and read the device name; it stays valid only while dialog_ lives.
    line_ = line.get();
    dialog_ = std::make_unique<UpdateDialog>(GetModuleHandleA(nullptr), std::move(line), clock_,
                                             testing::GeneratedFirmware());
    // The process id in the folder name keeps test processes running side by side out of each
    // other's recovery files.
    folder_ = std::filesystem::temp_directory_path() / ("p25window-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder_);
    dialog_->Engine().SetRecoveryDirectory(folder_.string());
  }
  ~MainWindowTest() override {
    // Resetting first destroys the window before the quit queue is drained and before its recovery
    // folder is removed.
    dialog_.reset();
    // The window's end posted the quit message; the next test's modal windows must not see it.
    MSG quit;
    // Loops rather than peeking once, so every queued WM_QUIT is removed, not just the first.
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // ASSERT stops the test at once if creation fails, before any helper asks for items of a null
  // window.
  void SetUp() override { ASSERT_TRUE(dialog_->Create()); }

  HWND Window() const { return dialog_->Window(); }
  HWND Item(int id) const { return GetDlgItem(Window(), id); }
  bool Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
  static std::string TextOf(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  std::string Text(int id) const { return TextOf(Item(id)); }
  // CB_GETCURSEL answers CB_ERR (-1) when nothing is selected.
  int Selection(int id) const { return static_cast<int>(SendMessageA(Item(id), CB_GETCURSEL, 0, 0)); }
  std::vector<std::string> Rows(int id) const {
    std::vector<std::string> rows;
    // Rows are read with CB_GETLBTEXT in index order, so the vector matches the order the list
    // shows.
    const auto count = static_cast<int>(SendMessageA(Item(id), CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[64] = {};
      SendMessageA(Item(id), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.push_back(text);
    }
    return rows;
  }
  // Sends the same WM_COMMAND a real click notification carries, with BN_CLICKED and the control's
  // handle, so the window's handler runs synchronously inside this call.
  void Press(int id) { SendMessageA(Window(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id))); }
  // Delivers UpdateTimer expiries, one period of virtual time apart, until the engine rests; the
  // window's own timer never fires here, since nothing pumps messages.
  bool RunUntilFinished(int maxTicks = 20000) {
    // The state is checked before each tick, so an engine already Finished costs no tick; after
    // maxTicks ticks (20000 periods of virtual time by default) it gives up and returns false.
    for (int i = 0; i < maxTicks; ++i) {
      if (dialog_->Engine().CurrentState() == UpdateState::Finished) return true;
      // The virtual clock moves forward before the tick, so each handler run sees exactly one
      // period elapsed.
      clock_.SleepMs(kUpdateTimerPeriodMs);
      SendMessageA(Window(), WM_TIMER, kUpdateTimer, 0);
      // Please Wait can open and close within one run, so it is sampled after every tick and the
      // flag stays set once seen.
      sawPleaseWait_ = sawPleaseWait_ || dialog_->IsPleaseWaitOpen();
    }
    return false;
  }

  VirtualClock clock_;
  SimulatedRadio radio_;
  SimulatedLine* line_ = nullptr;
  std::unique_ptr<UpdateDialog> dialog_;
  std::filesystem::path folder_;
  bool sawPleaseWait_ = false;
};

// Every control sits where the description puts it, with its text unless start-up writes another.
TEST_F(MainWindowTest, ControlsSitWhereTheDescriptionPutsThem) {
  // Controls whose text start-up replaces, such as the status lines, readouts and version values
  // and captions, are left out of the text comparison only.
  const std::set<int> rewritten = {kIdActivityLine,      kIdErrorLine,         kIdTimeValue,     kIdBytesValue,
                                   kIdVersion503Control, kIdVersion503Dsp,     kIdVersion501Control,
                                   kIdVersion501Dsp,     kIdVersionFlash,      kIdCaption503Control,
                                   kIdCaption501Control};
  for (const ui::ControlTemplate& c : ui::kMainWindow.controls) {
    // A control with kNoId cannot be found by GetDlgItem, so it is not checked.
    if (c.id == ui::kNoId) continue;
    SCOPED_TRACE(c.id);
    HWND control = Item(c.id);
    ASSERT_NE(control, nullptr);
    // Each of x, y, width and height is converted on its own, as the dialog manager does.
    RECT expected{c.place.x, c.place.y, c.place.width, c.place.height};
    // The rectangle holds width and height in right and bottom, so after conversion from dialog
    // units to pixels those two fields are the expected pixel size, not a corner.
    MapDialogRect(Window(), &expected);
    RECT actual;
    GetWindowRect(control, &actual);
    // GetWindowRect gives screen coordinates; mapping both corners into the window's client space
    // makes them comparable with template positions.
    MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    // The lists and the picture size themselves; their corners are still the template's.
    if (c.kind != ui::ControlKind::Picture) {
      EXPECT_EQ(actual.right - actual.left, expected.right);
    }
    if (c.kind != ui::ControlKind::Picture && c.kind != ui::ControlKind::DropList) {
      EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
    }
    // Drop lists, the picture and progress bars carry no template caption to compare.
    const bool textual = c.kind != ui::ControlKind::DropList && c.kind != ui::ControlKind::Picture &&
                         c.kind != ui::ControlKind::ProgressBar;
    if (textual && rewritten.count(c.id) == 0) {
      EXPECT_EQ(TextOf(control), c.text);
    }
  }

  RECT client;
  GetClientRect(Window(), &client);
  // The client area must equal the template's overall size converted the same way as each control.
  RECT size{0, 0, ui::kMainWindow.width, ui::kMainWindow.height};
  MapDialogRect(Window(), &size);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  // 1001 is the first tab stop, the Update button; as the default push button it is the one Enter
  // presses.
  EXPECT_EQ(GetWindowLongA(Item(1001), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_TRUE(GetWindowLongA(Item(1005), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_TRUE(GetWindowLongA(Item(1005), GWL_STYLE) & SS_SUNKEN);
  EXPECT_TRUE(GetWindowLongA(Item(1002), GWL_EXSTYLE) & WS_EX_STATICEDGE);
  // The dialog manager may draw a control's border as a client edge.
  EXPECT_TRUE((GetWindowLongA(Item(1021), GWL_STYLE) & WS_BORDER) ||
              (GetWindowLongA(Item(1021), GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
  // A fixed-size window: it can be minimised but has neither a maximise box nor a resizing frame,
  // and WS_EX_APPWINDOW gives it a taskbar button.
  const LONG style = GetWindowLongA(Window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(GetWindowLongA(Window(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

  // Tab stops: Update, Exit, the port list, the baud list, and round again.
  std::vector<int> order;
  // A null start returns the first tab stop; five steps over four stops show that the fifth wraps
  // back to the first.
  HWND at = GetNextDlgTabItem(Window(), nullptr, FALSE);
  for (int i = 0; i < 5; ++i, at = GetNextDlgTabItem(Window(), at, FALSE)) order.push_back(GetDlgCtrlID(at));
  EXPECT_EQ(order, (std::vector<int>{1001, 1000, 1003, 1014, 1001}));
}

TEST_F(MainWindowTest, StartsIdleWithTheCarriedVersionsAndDefaultSelections) {
  EXPECT_EQ(TextOf(Window()), "Ovrane 25 Firmware Update");
  EXPECT_EQ(Rows(kIdPortList), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                                          "COM8", "COM9", "COM10"}));
  EXPECT_EQ(Rows(kIdBaudList), (std::vector<std::string>{"9600", "19200", "38400"}));
  // The first port (COM1) and the third rate (38400) start selected.
  EXPECT_EQ(Selection(kIdPortList), 0);
  EXPECT_EQ(Selection(kIdBaudList), 2);
  EXPECT_EQ(Text(kIdUpdateButton), "&Update");
  // Status lines, bars and readouts stay hidden until an update starts.
  for (int id : {kIdActivityLine, kIdErrorLine, kIdOverallProgress, kIdStepProgress, kIdTimeCaption, kIdTimeValue,
                 kIdBytesCaption, kIdBytesValue})
    EXPECT_FALSE(Visible(id)) << id;
  EXPECT_TRUE(Visible(kIdPicture));
  EXPECT_TRUE(Enabled(kIdPortList));

  // One line per family, no DSP rows, no path fields, none of the older captions.
  EXPECT_EQ(Text(1071), "S/W Version");
  EXPECT_EQ(Text(1007), "8.3");
  EXPECT_EQ(Text(1031), "S/W Version");
  EXPECT_EQ(Text(1022), "5.13");
  for (int id : {1071, 1007, 1031, 1022, 1067, 1068}) EXPECT_TRUE(Visible(id)) << id;
  for (int id : {1072, 1008, 1073, 1024, 1069, 1028, 1029, 1026, 1023, 1027, 1060, 1063, 1061, 1025, 1074, 1059, 1062})
    EXPECT_FALSE(Visible(id)) << id;

  // With FALSE, GetSystemMenu returns the window's own copy, the one start-up appended to.
  HMENU system = GetSystemMenu(Window(), FALSE);
  const int count = GetMenuItemCount(system);
  // At least two entries are needed so that count - 2, the separator above About, is a valid
  // position.
  ASSERT_GE(count, 2);
  EXPECT_EQ(GetMenuItemID(system, count - 1), static_cast<UINT>(P25_IDM_ABOUT_BOX));
  char entry[64] = {};
  GetMenuStringA(system, static_cast<UINT>(count - 1), entry, sizeof entry, MF_BYPOSITION);
  EXPECT_STREQ(entry, "&About Update...");
  MENUITEMINFOA separator{};
  separator.cbSize = sizeof separator;
  separator.fMask = MIIM_FTYPE;
  // TRUE makes the position an index rather than a command id.
  GetMenuItemInfoA(system, static_cast<UINT>(count - 2), TRUE, &separator);
  EXPECT_TRUE(separator.fType & MFT_SEPARATOR);

  // One icon handle must serve the big and small icons and the drag image alike.
  const auto bigIcon = SendMessageA(Window(), WM_GETICON, ICON_BIG, 0);
  EXPECT_NE(bigIcon, 0);
  EXPECT_EQ(SendMessageA(Window(), WM_GETICON, ICON_SMALL, 0), bigIcon);
  EXPECT_EQ(SendMessageA(Window(), WM_QUERYDRAGICON, 0, 0), bigIcon);
}

TEST_F(MainWindowTest, TheButtonStartsAndCancelsAnUpdate) {
  // While an update runs, the button becomes Cancel and both lists are disabled, so the port and
  // rate cannot change mid-update.
  Press(kIdUpdateButton);
  EXPECT_EQ(Text(kIdUpdateButton), "&Cancel");
  EXPECT_FALSE(Enabled(kIdPortList));
  EXPECT_FALSE(Enabled(kIdBaudList));
  EXPECT_FALSE(Visible(kIdPicture));
  // One tick is delivered by hand, since no timer fires here, so the first state shows its
  // activity line.
  SendMessageA(Window(), WM_TIMER, kUpdateTimer, 0);
  EXPECT_TRUE(Visible(kIdActivityLine));  // the first state's text is a single blank

  // A second press cancels and brings back the idle layout.
  Press(kIdUpdateButton);
  EXPECT_EQ(Text(kIdUpdateButton), "&Update");
  EXPECT_TRUE(Enabled(kIdPortList));
  EXPECT_TRUE(Enabled(kIdBaudList));
  EXPECT_TRUE(Visible(kIdPicture));
  EXPECT_FALSE(Visible(kIdActivityLine));
  EXPECT_FALSE(Visible(kIdErrorLine));
}

TEST_F(MainWindowTest, UpdatesTheRadioOnTheTenthPort) {
  SendMessageA(Item(kIdPortList), CB_SETCURSEL, 9, 0);
  Press(kIdUpdateButton);
  // On failure, the message reports where the engine stopped and what both status lines said.
  ASSERT_TRUE(RunUntilFinished()) << UpdateStateName(dialog_->Engine().CurrentState()) << ": " << Text(kIdActivityLine)
                                  << " / " << Text(kIdErrorLine);

  EXPECT_EQ(line_->DeviceName(), "\\\\.\\COM10");
  EXPECT_EQ(Text(kIdActivityLine), "Update Completed Succesfully");
  EXPECT_FALSE(Visible(kIdErrorLine));
  EXPECT_EQ(Text(kIdUpdateButton), "&OK");
  EXPECT_FALSE(Enabled(kIdPortList));
  EXPECT_EQ(SendMessageA(Item(kIdOverallProgress), PBM_GETPOS, 0, 0), 100);
  EXPECT_TRUE(Visible(kIdOverallProgress));
  EXPECT_FALSE(Visible(kIdStepProgress));
  EXPECT_TRUE(Visible(kIdBytesValue));
  EXPECT_EQ(Text(kIdBytesValue), "0");
  // Please Wait was seen open at some tick during the run and is closed by the end.
  EXPECT_TRUE(sawPleaseWait_);
  EXPECT_FALSE(dialog_->IsPleaseWaitOpen());
  EXPECT_TRUE(radio_.FirmwareValid());
  EXPECT_FALSE(radio_.Regions().empty());
  EXPECT_EQ(radio_.SerialNumber(), 12345u);

  // After a success the button reads OK, and pressing it returns to the idle layout.
  Press(kIdUpdateButton);
  EXPECT_EQ(Text(kIdUpdateButton), "&Update");
  EXPECT_TRUE(Visible(kIdPicture));
  EXPECT_FALSE(Visible(kIdOverallProgress));
  EXPECT_FALSE(Visible(kIdActivityLine));
}

TEST_F(MainWindowTest, APortThatWillNotOpenEndsOnTheErrorLine) {
  // Opening the port is made to fail before the update starts.
  line_->SetOpenFails(true);
  Press(kIdUpdateButton);
  ASSERT_TRUE(RunUntilFinished());

  EXPECT_TRUE(Visible(kIdErrorLine));
  EXPECT_EQ(Text(kIdErrorLine), "Error: Failed to open communications port");
  // After an error the button still reads Cancel, and pressing it returns to idle.
  EXPECT_EQ(Text(kIdUpdateButton), "&Cancel");
  // It failed before the radio was put into boot mode: no bars, no readouts, no picture.
  for (int id : {kIdOverallProgress, kIdStepProgress, kIdTimeValue, kIdBytesValue, kIdPicture})
    EXPECT_FALSE(Visible(id)) << id;

  Press(kIdUpdateButton);
  EXPECT_FALSE(Visible(kIdErrorLine));
  EXPECT_FALSE(Visible(kIdActivityLine));
  EXPECT_TRUE(Visible(kIdPicture));
}

TEST_F(MainWindowTest, HelpControlsOpensOneHelpWindowThatOkCloses) {
  // A zero lParam makes this look like a menu selection rather than a control notification.
  SendMessageA(Window(), WM_COMMAND, P25_ID_HELP_CONTROLS, 0);
  HWND help = dialog_->Help().Window();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(IsWindowVisible(help));
  EXPECT_EQ(TextOf(help), "Update Control Help");
  EXPECT_EQ(GetWindow(help, GW_OWNER), Window());
  const std::string text = TextOf(GetDlgItem(help, P25_IDC_HELP_TEXT));
  EXPECT_EQ(text, ui::HelpText());
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(help, P25_IDC_HELP_TEXT), GWL_STYLE) & SS_CENTER);

  // A second request while help is open reuses the same window instead of opening another.
  SendMessageA(Window(), WM_COMMAND, P25_ID_HELP_CONTROLS, 0);
  EXPECT_EQ(dialog_->Help().Window(), help);

  // OK destroys the help window and Help().Window() goes back to null, so the next request builds
  // a new window with the same text.
  SendMessageA(help, WM_COMMAND, IDOK, 0);
  EXPECT_FALSE(IsWindow(help));
  EXPECT_EQ(dialog_->Help().Window(), nullptr);
  SendMessageA(Window(), WM_COMMAND, P25_ID_HELP_CONTROLS, 0);
  ASSERT_NE(dialog_->Help().Window(), nullptr);
  EXPECT_EQ(TextOf(GetDlgItem(dialog_->Help().Window(), P25_IDC_HELP_TEXT)), text);
}

// What the About window showed, collected while it runs modally and then closed with OK.
struct AboutSeen {
  // Static, because the timer callback can carry no state of its own and the test reads these
  // after the modal window ends.
  static inline std::string title;
  static inline std::vector<std::string> texts;
  // The About window runs modally inside the caller's SendMessage, and its modal loop dispatches
  // this thread timer; until the window exists the callback returns and waits for the next 50 ms
  // tick, then it kills the timer, records the title and every child's text, and presses OK so the
  // modal call returns.
  static void CALLBACK Inspect(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND about = FindWindowA(nullptr, "About Update");
    if (about == nullptr) return;
    KillTimer(nullptr, timer);
    title = TextOf(about);
    texts.clear();
    EnumChildWindows(
        about, [](HWND child, LPARAM) -> BOOL { texts.push_back(TextOf(child)); return TRUE; }, 0);
    SendMessageA(about, WM_COMMAND, IDOK, 0);
  }
  static std::string TextOf(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
};

TEST_F(MainWindowTest, HelpAboutAndTheSystemMenuEntryOpenTheSameAboutWindow) {
  // Unary plus turns each capture-less lambda into a plain function pointer, so both share one
  // type in the initializer list.
  for (auto open : {+[](HWND w) { SendMessageA(w, WM_COMMAND, P25_ID_HELP_ABOUT, 0); },
                    +[](HWND w) { SendMessageA(w, WM_SYSCOMMAND, P25_IDM_ABOUT_BOX, 0); }}) {
    AboutSeen::title.clear();
    // The timer must be set before opening, because open does not return until the About window
    // has closed.
    SetTimer(nullptr, 0, 50, AboutSeen::Inspect);
    open(Window());
    EXPECT_EQ(AboutSeen::title, "About Update");
    EXPECT_NE(std::find(AboutSeen::texts.begin(), AboutSeen::texts.end(), P25_ABOUT_VERSION_TEXT), AboutSeen::texts.end());
    // The main window must be enabled again once the modal About window ends.
    EXPECT_TRUE(IsWindowEnabled(Window()));
  }
}

TEST_F(MainWindowTest, PleaseWaitOpensOverTheWindowAndItsCloseBoxClosesIt) {
  // Opened directly, with no update running.
  ASSERT_TRUE(dialog_->OpenPleaseWait());
  HWND wait = dialog_->PleaseWait().Window();
  EXPECT_EQ(TextOf(wait), "Please Wait");
  EXPECT_EQ(GetWindow(wait, GW_OWNER), Window());
  EXPECT_EQ(TextOf(GetDlgItem(wait, P25_IDC_WAIT_TITLE)), "Please Wait.");
  EXPECT_EQ(TextOf(GetDlgItem(wait, P25_IDC_WAIT_NOTICE)), "Do not disconnect the radio while the orange LED is lit.");
  SendMessageA(wait, WM_COMMAND, IDCANCEL, 0);  // Escape leaves it up
  EXPECT_TRUE(dialog_->IsPleaseWaitOpen());
  SendMessageA(wait, WM_CLOSE, 0, 0);
  EXPECT_FALSE(dialog_->IsPleaseWaitOpen());
  EXPECT_FALSE(IsWindow(wait));
  dialog_->ClosePleaseWait();  // the engine closing it later finds nothing to do
  EXPECT_FALSE(dialog_->IsPleaseWaitOpen());
}

TEST_F(MainWindowTest, TheCloseBoxEndsTheProgramEvenDuringAnUpdate) {
  Press(kIdUpdateButton);
  // Closing mid-update destroys the window, clears Window() and posts WM_QUIT with exit code 0.
  SendMessageA(Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(dialog_->Window(), nullptr);
  MSG quit;
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0u);
}

// On real time: the first tick enters Start and pauses 3 s. Meanwhile another thread finds the window
// answering its messages and repainting what was invalidated, as the desktop's hung-window check
// expects; a press posted meanwhile waits for the tick to end.
TEST(MainWindowWaits, TheWindowAnswersAndRepaintsDuringThePauseAndTakesAPressAfterIt) {
  // Not the fixture: the dialog gets SystemClock, so Start's pause takes real time, while the line
  // keeps its own virtual clock.
  SimulatedRadio radio({});
  VirtualClock lineTime;
  auto dialog = std::make_unique<UpdateDialog>(GetModuleHandleA(nullptr),
                                               std::make_unique<SimulatedLine>(radio, lineTime), SystemClock());
  ASSERT_TRUE(dialog->Create());
  HWND window = dialog->Window();
  HWND button = GetDlgItem(window, kIdUpdateButton);
  const LPARAM click = reinterpret_cast<LPARAM>(button);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(kIdUpdateButton, BN_CLICKED), click);
  std::atomic<bool> busy = false, answered = false, repainted = false;
  std::atomic<DWORD> replyMs = 0;
  // The probe wakes 1 s into the 3 s pause. SMTO_ABORTIFHUNG fails at once if the window counts as
  // hung, so a prompt reply shows the pausing thread is still handling sent messages.
  std::thread probe([&] {
    Sleep(1000);
    busy = dialog->EngineBusy();
    InvalidateRect(window, nullptr, TRUE);
    const DWORD start = GetTickCount();
    DWORD_PTR result = 0;
    answered = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
    replyMs = GetTickCount() - start;
    // Polls up to 50 times, 10 ms apart; GetUpdateRect returns FALSE once the update region is
    // empty, meaning the invalidated area was painted.
    for (int i = 0; i < 50 && !repainted; ++i, Sleep(10)) repainted = !GetUpdateRect(window, nullptr, FALSE);
    // A posted click goes into the queue rather than running inside the pause.
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(kIdUpdateButton, BN_CLICKED), click);
    // busy holds only if the engine was busy both before and after the press was posted.
    busy = busy && dialog->EngineBusy();
  });
  // The tick runs on this thread; the probe's sent messages are handled inside it while it pauses.
  SendMessageA(window, WM_TIMER, kUpdateTimer, 0);
  probe.join();
  const auto text = [](HWND control) {
    char buffer[64] = {};
    GetWindowTextA(control, buffer, sizeof buffer);
    return std::string(buffer);
  };
  EXPECT_TRUE(busy);
  EXPECT_TRUE(answered);
  EXPECT_LT(replyMs, 500u);
  EXPECT_TRUE(repainted);
  // When the tick returns, the posted press is still queued, so the button still reads Cancel.
  EXPECT_EQ(text(button), "&Cancel");
  MSG message;
  while (PeekMessageA(&message, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessageA(&message);
  EXPECT_EQ(text(button), "&Update");
  dialog.reset();
  // Drains the quit message the window's end posts, as the fixture's destructor does.
  while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

}  // namespace
}  // namespace p25
