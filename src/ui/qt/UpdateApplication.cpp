/*
 * Starts the updater. It builds the main window on the system's serial device, clock and port
 * table, and gives the window a support log. It attaches a service history to the window's session
 * before InitDialog starts that session, then shows the window.
 */
#include "UpdateApplication.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/ServiceHistory.h"

#include "app/SupportLog.h"
#include "platform/Clock.h"
#include "platform/LogFolder.h"
#include "platform/PortTable.h"
#include "platform/SerialDevice.h"
#include "ui/common/WindowDescription.h"

namespace p25 {

UpdateApplication::UpdateApplication() = default;
UpdateApplication::~UpdateApplication() = default;

bool UpdateApplication::StartApplication() {
  QCoreApplication::setApplicationName(QString::fromLatin1(ui::kApplicationName));
  dialog_ = std::make_unique<UpdateDialog>(CreateSystemSerialDevice(), SystemClock(), SystemPortTable());
  dialog_->SetExitAction([] { QCoreApplication::exit(0); });
  dialog_->KeepSupportLog(DefaultLogFolder(), TraceRequestedByEnvironment());
  HistoryOptions history;
  history.file = HistoryFileFor({});
  history.keyFile = HistoryKeyFileFor({});
  // Shown once the tick is over, as the support log's notice is.
  history.notice = [dialog = dialog_.get()](const std::string& text) {
    // The zero-delay timer shows the message from the event loop once the current engine call
    // returns; with the dialog as context, the call is dropped if the dialog is gone.
    QTimer::singleShot(0, dialog, [dialog, text] { dialog->ShowMessage(text); });
  };
  history_ = std::make_unique<ServiceHistory>(std::move(history));
  history_->Attach(dialog_->Session());
  dialog_->InitDialog();
  dialog_->show();
  return true;
}

}  // namespace p25
