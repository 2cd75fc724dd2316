// Updates through the window: the button's three captions, the lists, the status area as an update
// runs, succeeds and fails, and painting while the engine waits.
#include <QEvent>
#include <fstream>
#include <set>

#include "WindowRig.h"
#include "app/Explanation.h"

namespace p25::testing {

namespace {

// Remembers every status control that was ever shown.
class ShowRecorder : public QObject {
public:
  // Installs itself on each of the nine status controls; controls shown before this runs (the
  // picture at start-up) are not recorded. The ids come back through objectName().toInt(), so a
  // control's object name must be its decimal id, or it is recorded as 0.
  explicit ShowRecorder(WindowRig& rig) {
    for (int id : {kIdOverallProgress, kIdStepProgress, kIdTimeCaption, kIdTimeValue, kIdBytesCaption,
                   kIdBytesValue, kIdPicture, kIdActivityLine, kIdErrorLine})
      rig.At(id)->installEventFilter(this);
  }
  std::set<int> shown;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A set, so a control shown many times is kept once, and one hidden again afterwards stays in
    // it.
    if (event->type() == QEvent::ShowToParent) shown.insert(watched->objectName().toInt());
    // False lets every event go on to the control; the recorder only watches.
    return false;
  }
};

// Counts the activity line's paints that happen while the engine is busy in a tick.
class PaintCounter : public QObject {
public:
  // Counts nothing until the caller installs it on a control with installEventFilter.
  explicit PaintCounter(UpdateDialog& dialog) : dialog_(dialog) {}
  int paintsWhileBusy = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A paint counted here happened before the engine's tick returned, so the window handled
    // events in the middle of that tick.
    if (event->type() == QEvent::Paint && dialog_.EngineBusy()) ++paintsWhileBusy;
    return false;
  }

private:
  UpdateDialog& dialog_;
};

}  // namespace

class WindowUpdateTest : public QObject {
  Q_OBJECT

private slots:
  void updateAndCancelToggleTheButtonAndTheLists() {
    WindowRig rig;
    rig.Start();
    rig.Click(kIdUpdateButton);
    QCOMPARE(rig.Text(kIdUpdateButton), QStringLiteral("&Cancel"));
    QVERIFY(!rig.At(kIdPortList)->isEnabled());
    QVERIFY(!rig.At(kIdBaudList)->isEnabled());
    QVERIFY(!rig.Shown(kIdPicture));
    QTimer* tick = rig.dialog->Timer(kUpdateTimer);
    QVERIFY(tick != nullptr && tick->isActive());
    // Each expiry also moves the virtual clock on by kUpdateTimerPeriodMs, through the connection
    // FollowUpdateTimer made on the first click.
    QCOMPARE(tick->interval(), 50);
    // Let it get under way: the activity line is up.
    QVERIFY(QTest::qWaitFor([&] { return rig.Text(kIdActivityLine) == "Initializing transfer"; }));
    QVERIFY(rig.Shown(kIdActivityLine));

    // The same button, now captioned Cancel, stops the update and puts the idle layout back.
    rig.Click(kIdUpdateButton);
    QCOMPARE(rig.Text(kIdUpdateButton), QStringLiteral("&Update"));
    QVERIFY(!tick->isActive());
    QVERIFY(rig.At(kIdPortList)->isEnabled() && rig.At(kIdBaudList)->isEnabled());
    QVERIFY(rig.Shown(kIdPicture));
    for (int id : {kIdActivityLine, kIdErrorLine, kIdOverallProgress, kIdStepProgress, kIdTimeCaption,
                   kIdTimeValue, kIdBytesCaption, kIdBytesValue})
      QVERIFY2(!rig.Shown(id), qPrintable(QString::number(id)));
    QVERIFY(rig.Shown(kIdVersion503Control) && rig.Shown(kIdVersion501Control));
  }

  void theChosenListRowsAreWhatTheEngineUsesAndLowers() {
    SimulatedRadio::Options options = WindowRadio();
    // The default 38400 is refused, so the link has to settle on a lower rate during the update.
    options.faults.refusedRates = {38400};
    WindowRig rig(options);
    rig.Start();
    // Row 9 is the last of the ten ports, COM10.
    rig.At<QComboBox>(kIdPortList)->setCurrentIndex(9);
    rig.Click(kIdUpdateButton);
    QCOMPARE(QString::fromStdString(rig.Engine().Port().name), QStringLiteral("COM10"));
    // Index 2 is the third baud row, 38400, the list's default, taken before the radio is asked
    // anything.
    QCOMPARE(rig.Engine().View().selectedBaudIndex, 2);
    QVERIFY(QTest::qWaitFor([&] { return rig.line->IsOpen(); }));
    QCOMPARE(QString::fromStdString(rig.line->DeviceName()), QStringLiteral("\\\\.\\COM10"));
    QCOMPARE(rig.At<QComboBox>(kIdPortList)->currentText(), QStringLiteral("COM10"));
    // The radio refuses 38400; the list shows the rate the link settled on.
    QVERIFY(QTest::qWaitFor([&] { return rig.Engine().PreviousState() >= UpdateState::CheckCompatibility; }));
    QCOMPARE(rig.At<QComboBox>(kIdBaudList)->currentText(), QStringLiteral("19200"));
    // Cancelling keeps the lowered rate selected rather than restoring 38400.
    rig.Click(kIdUpdateButton);
    QCOMPARE(rig.At<QComboBox>(kIdBaudList)->currentText(), QStringLiteral("19200"));
  }

  void aWholeUpdateEndsWithOkAndOkReturnsToIdle() {
    WindowRig rig;
    rig.Start();
    ShowRecorder recorder(rig);
    PaintCounter painter(*rig.dialog);
    rig.At(kIdActivityLine)->installEventFilter(&painter);
    // Each virtual sleep now also takes a fiftieth of its length in real time, so the probe timer
    // and paints get a chance to run during the engine's pauses.
    rig.paced.paced = true;
    bool pleaseWaitSeen = false;
    int pausesProbed = 0;
    // A probe that runs whenever the window handles events: inside the engine's state-change pause
    // (busy, with the new state not yet run) a timer expiry must not start a second tick.
    QTimer probe;
    // It acts only in the state-change pause, where the engine is busy and PreviousState still
    // differs from CurrentState. A timer delivered there must leave PreviousState as it was, so a
    // tick cannot start inside another.
    QObject::connect(&probe, &QTimer::timeout, [&] {
      UpdateEngine& engine = rig.Engine();
      if (!rig.dialog->EngineBusy() || engine.PreviousState() == engine.CurrentState()) return;
      const UpdateState before = engine.PreviousState();
      rig.dialog->OnTimer(kUpdateTimer);
      QCOMPARE(engine.PreviousState(), before);
      ++pausesProbed;
    });
    // 1 ms, so the probe fires at nearly every chance the window gets to handle events.
    probe.start(1);

    rig.Click(kIdUpdateButton);
    // The between-ticks hook samples the please-wait flag on each poll, because it opens and
    // closes again before Finished.
    QVERIFY(rig.RunUntilFinished(60000,
                                 [&] { pleaseWaitSeen = pleaseWaitSeen || rig.dialog->IsPleaseWaitOpen(); }));
    probe.stop();

    QCOMPARE(rig.Text(kIdActivityLine), QStringLiteral("Update Completed Succesfully"));
    QCOMPARE(rig.Text(kIdUpdateButton), QStringLiteral("&OK"));
    QVERIFY(rig.Shown(kIdActivityLine));
    QVERIFY(!rig.Shown(kIdErrorLine));
    QVERIFY(!rig.Shown(kIdPicture));
    QCOMPARE(rig.At<QProgressBar>(kIdOverallProgress)->value(), 100);
    // The bytes readout ends at 0.
    QCOMPARE(rig.Text(kIdBytesValue), QStringLiteral("0"));
    QVERIFY(pleaseWaitSeen);
    QVERIFY(!rig.dialog->IsPleaseWaitOpen());
    QVERIFY(!rig.dialog->Timer(kRebootWatchdogTimer)->isActive());
    const std::set<int> everShown = {kIdOverallProgress, kIdStepProgress, kIdTimeCaption, kIdTimeValue,
                                     kIdBytesCaption,    kIdBytesValue,   kIdActivityLine};
    // std::includes needs both ranges sorted, which std::set gives. The picture and the error line
    // are left out because neither is expected to show during a successful run.
    QVERIFY(std::includes(recorder.shown.begin(), recorder.shown.end(), everShown.begin(), everShown.end()));
    // The same serial number is what later tests expect in their cancel and exit notices.
    QCOMPARE(rig.radio.SerialNumber(), 12345u);
    // The window kept painting during the engine's waits, and no tick ran inside another.
    QVERIFY(pausesProbed > 0);
    QVERIFY(painter.paintsWhileBusy > 0);

    // The OK click leaves Finished and returns the window to idle.
    rig.Click(kIdUpdateButton);
    QCOMPARE(rig.Text(kIdUpdateButton), QStringLiteral("&Update"));
    QVERIFY(rig.Shown(kIdPicture));
    QVERIFY(!rig.Shown(kIdActivityLine));
    QVERIFY(!rig.Shown(kIdOverallProgress));
    QVERIFY(rig.At(kIdPortList)->isEnabled());
    QVERIFY(!rig.dialog->Timer(kUpdateTimer)->isActive());
  }

  void aRunningUpdateOfAFullSizeSet() {
    // True selects the tests' full-size firmware set, so the CONTROL download lasts long enough to
    // be caught partway.
    WindowRig rig(WindowRadio(), {}, true);
    rig.Start();
    rig.Click(kIdUpdateButton);
    // Well into the second CONTROL block, where every readout has something to say.
    QVERIFY(QTest::qWaitFor(
        [&] {
          // All three conditions together mean the second CONTROL block is running, a time
          // estimate exists and the image bar is at least 40 percent.
          return rig.Engine().PreviousState() == UpdateState::WriteControlB &&
                 !rig.Engine().View().TimeRemainingText.empty() &&
                 rig.At<QProgressBar>(kIdStepProgress)->value() >= 40;
        },
        60000));
    for (int id : {kIdActivityLine, kIdOverallProgress, kIdStepProgress, kIdTimeCaption, kIdTimeValue,
                   kIdBytesCaption, kIdBytesValue})
      QVERIFY2(rig.Shown(id), qPrintable(QString::number(id)));
    QVERIFY(!rig.Shown(kIdPicture) && !rig.Shown(kIdErrorLine));
    QCOMPARE(rig.Text(kIdActivityLine), QStringLiteral("Downloading CONTROL code block 2 to radio"));
    // The time readout shows the engine view's text unchanged.
    QCOMPARE(rig.Text(kIdTimeValue), QString::fromStdString(rig.Engine().View().TimeRemainingText));
    SaveScreenshot(rig.dialog.get(), QStringLiteral("window-updating.png"));
    rig.Click(kIdUpdateButton);
    QCOMPARE(rig.Text(kIdUpdateButton), QStringLiteral("&Update"));
  }

  void aFailedWriteShowsTheErrorLineInPlaceOfTheImageBar() {
    SimulatedRadio::Options options = WindowRadio();
    options.faults.powerLossAfterWrites = 4;
    WindowRig rig(options);
    // Created before Start, so any box raised during start-up is answered too.
    BoxAnswerer answerer(rig.dialog.get());
    rig.Start();
    rig.Click(kIdUpdateButton);
    QVERIFY(rig.RunUntilFinished());
    const QString error = rig.Text(kIdErrorLine);
    QVERIFY2(error.startsWith(QStringLiteral("Error: ")), qPrintable(error));
    QCOMPARE(error, QString::fromStdString(rig.Engine().View().ErrorText));
    QVERIFY(rig.Shown(kIdErrorLine));
    // After a failure the button keeps the Cancel caption rather than switching to OK.
    QCOMPARE(rig.Text(kIdUpdateButton), QStringLiteral("&Cancel"));
    // The engine keeps ticking in Finished; what the error line covers stays hidden.
    QTest::qWait(300);
    QVERIFY(rig.dialog->Timer(kUpdateTimer)->isActive());
    for (int id : {kIdStepProgress, kIdTimeCaption, kIdTimeValue, kIdPicture})
      QVERIFY2(!rig.Shown(id), qPrintable(QString::number(id)));
    for (int id : {kIdOverallProgress, kIdBytesCaption, kIdBytesValue, kIdActivityLine})
      QVERIFY2(rig.Shown(id), qPrintable(QString::number(id)));
    SaveScreenshot(rig.dialog.get(), QStringLiteral("window-failed.png"));
    // The notice after it says what the radio was left in and what to do.
    QVERIFY(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }));
    // The notice is exactly the session's failure advice.
    QCOMPARE(answerer.boxes[0].text, QString::fromStdString(rig.dialog->Session().FailureAdvice()));

    rig.Click(kIdUpdateButton);
    QVERIFY(!rig.Shown(kIdErrorLine));
    QVERIFY(!rig.Shown(kIdActivityLine));
    QVERIFY(rig.Shown(kIdPicture));
  }

  void aSupportLogThatCannotBeWrittenIsOneBoxAndTheUpdateGoesOn() {
    WindowRig rig;
    // A regular file named "file", so nothing can be created beneath it and every log write fails.
    std::ofstream(rig.folder / "file") << "not a folder";
    rig.dialog->KeepSupportLog((rig.folder / "file" / "logs").string(), true);
    rig.Start();
    BoxAnswerer answerer(rig.dialog.get());
    rig.Click(kIdUpdateButton);
    QVERIFY(rig.RunUntilFinished());
    QCOMPARE(rig.Text(kIdActivityLine), QStringLiteral("Update Completed Succesfully"));
    // Only one box is raised for the failed log, however many writes fail, and the update still
    // succeeds.
    QCOMPARE(answerer.boxes.size(), size_t{1});
    QVERIFY(answerer.boxes[0].text.startsWith(QStringLiteral("The support log could not be written (")));
  }

  // Each refusal of the port: the error line as ever, then a notice with the system's reason, what to
  // do about it and where the support log is.
  void aPortThatWouldNotOpenIsExplainedAfterTheErrorLine() {
    // Each errno value is what the simulated line reports when it refuses to open.
    const struct {
      uint32_t error;
      const char* reason;
      const char* advice;
    } cases[] = {
        {EACCES, "Permission denied", "usermod -aG"},
        {EBUSY, "Device or resource busy", "close the program and try again"},
        {ENOENT, "No such file or directory", "there is no such device"},
    };
    for (const auto& c : cases) {
      WindowRig rig;
      rig.dialog->KeepSupportLog((rig.folder / "logs").string(), false);
      // Only the EBUSY run saves a picture of its notice.
      BoxAnswerer answerer(rig.dialog.get(), QMessageBox::Ok,
                           c.error == EBUSY ? QStringLiteral("window-open-failed.png") : QString());
      rig.Start();
      // Set after Start so the window's start-up opens normally; only the update's open fails.
      rig.line->SetOpenFails(true, c.error);
      ShowRecorder recorder(rig);
      rig.Click(kIdUpdateButton);
      QVERIFY(rig.RunUntilFinished());
      QVERIFY(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }));
      QCOMPARE(rig.Text(kIdErrorLine), QStringLiteral("Error: Failed to open communications port"));
      // The recorder is made after Start, so this set holds only what the failed update showed:
      // the activity and error lines, and no bars or readouts.
      QCOMPARE(recorder.shown, (std::set<int>{kIdActivityLine, kIdErrorLine}));
      QVERIFY(!rig.Shown(kIdPicture));
      const QString text = answerer.boxes[0].text;
      for (const char* part : {c.reason, c.advice, "Nothing was sent to the radio.", "The support log of this update is "})
        QVERIFY2(text.contains(QString::fromLatin1(part)), qPrintable(text));
      // The notice names the support log file kept at the folder given above.
      QVERIFY2(text.contains(QString::fromStdString(rig.dialog->Session().Log()->Path())), qPrintable(text));
    }
  }

  // A radio that answers nothing (switched off), and the question answered No.
  void aRadioThatNeverAnsweredIsNamedAfterTheQuestion() {
    WindowRig rig;
    // No answers the first box, the question; the second box is the notice checked below.
    BoxAnswerer answerer(rig.dialog.get(), QMessageBox::No);
    rig.Start();
    rig.radio.SwitchOff();
    rig.Click(kIdUpdateButton);
    QVERIFY(rig.RunUntilFinished());
    QVERIFY(QTest::qWaitFor([&] { return answerer.boxes.size() >= 2; }));
    const QString text = answerer.boxes[1].text;
    // Either wording is accepted, since the switched-off radio may still leave something on the
    // line.
    QVERIFY2(text.startsWith(QStringLiteral("Nothing answered on ")) ||
                 text.startsWith(QStringLiteral("Something answered on ")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString(rig.dialog->Session().FailureAdvice())), qPrintable(text));
  }

  // Cancel after the first erase: the radio will not work until an update completes, and its serial
  // number is in the recovery file the notice names.
  void aCancelAfterAnEraseSaysWhatTheRadioWasLeftIn() {
    WindowRig rig;
    rig.dialog->KeepSupportLog((rig.folder / "logs").string(), false);
    BoxAnswerer answerer(rig.dialog.get(), QMessageBox::Ok, QStringLiteral("window-cancelled.png"));
    rig.Start();
    rig.Click(kIdUpdateButton);
    // Waits, up to 60 s, until the link reports that something on the radio has been erased.
    QVERIFY(QTest::qWaitFor([&] { return rig.Link().Condition().erased; }, 60000));
    rig.Click(kIdUpdateButton);
    QVERIFY(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }));
    const QString text = answerer.boxes[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("The update was cancelled. Some images were erased")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromStdString(rig.Engine().RecoveryPath())), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("12345")), qPrintable(text));
    // The notice ends with the support log's path followed by a full stop.
    QVERIFY2(text.endsWith(QString::fromStdString(rig.dialog->Session().Log()->Path() + ".")), qPrintable(text));
    QCOMPARE(rig.Text(kIdUpdateButton), QStringLiteral("&Update"));
  }

  // Exit mid-update asks nothing, but the log ends with it and the next start tells of the radio.
  void anExitDuringAnUpdateIsToldAtTheNextStart() {
    WindowRig rig;
    rig.dialog->KeepSupportLog((rig.folder / "logs").string(), false);
    rig.Start();
    rig.Click(kIdUpdateButton);
    // Exit only after an erase, so the radio is known to be left unusable.
    QVERIFY(QTest::qWaitFor([&] { return rig.Link().Condition().erased; }, 60000));
    rig.Click(kIdExitButton);
    QVERIFY(rig.dialog->HasExited());
    std::ifstream log(rig.dialog->Session().Log()->Path());
    const std::string logText((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    QVERIFY2(logText.find("Outcome    ended by Exit in ") != std::string::npos, logText.c_str());
    QVERIFY(logText.find("Radio now  Some images were erased") != std::string::npos);
    // The log records the Exit itself as the outcome and does not fall back to an unknown outcome.
    QVERIFY(logText.find("Outcome    unknown") == std::string::npos);

    // Same process, so the second rig uses the same folder name while the first rig, still alive,
    // keeps the records it wrote there.
    WindowRig next;
    BoxAnswerer answerer(next.dialog.get(), QMessageBox::Ok, QStringLiteral("window-after-exit.png"));
    next.Start();
    QVERIFY(QTest::qWaitFor([&] { return !answerer.boxes.empty(); }));
    const QString text = answerer.boxes[0].text;
    for (const std::string& part : {std::string("serial number 12345"), std::string("was left unfinished"),
                                    rig.Engine().RecoveryPath(), std::string("update it again")})
      QVERIFY2(text.contains(QString::fromStdString(part)), qPrintable(text));
    // Once the notice has been shown at start-up, the record of the unfinished update is removed.
    QVERIFY(!std::filesystem::exists(UnfinishedUpdateFile()));
  }
};

}  // namespace p25::testing

// Builds the application and runs each private slot as one test.
QTEST_MAIN(p25::testing::WindowUpdateTest)
#include "WindowUpdateTest.moc"
