/*
 * Provides three helper dialogs for the main window: a modal About box, a modeless controls help
 * window, and a modeless please-wait notice. The modeless dialogs pass their own object as the
 * creation parameter. On WM_INITDIALOG the procedure stores that pointer in DWLP_USER and records
 * the window in window_, so Open can tell whether creation worked by checking window_ once
 * CreateDialogParamA returns. WM_DESTROY clears window_, however the window ends, so the next Open
 * creates a new one.
 */
#include "AuxDialogs.h"

#include "ui/common/ControlIds.h"
#include "ui/common/WindowDescription.h"

namespace p25 {

namespace {

template <typename T>
T* From(HWND window) {
  // Returns null for messages that arrive before WM_INITDIALOG has stored the pointer, because a
  // dialog's DWLP_USER starts at zero; both procedures check for this.
  return reinterpret_cast<T*>(GetWindowLongPtrA(window, DWLP_USER));
}

}  // namespace

void AboutDialog::Run(HWND owner) {
  // Runs a modal dialog: DialogBoxParamA runs its own message loop until EndDialog is called. The
  // lambda captures nothing, so it converts to a plain dialog procedure.
  DialogBoxParamA(instance_, MAKEINTRESOURCEA(P25_IDD_ABOUT), owner,
                  [](HWND window, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
                    if (message == WM_INITDIALOG) return TRUE;
                    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
                      EndDialog(window, LOWORD(wParam));
                      return TRUE;
                    }
                    return FALSE;
                  },
                  0);
}

ControlsHelpDialog::~ControlsHelpDialog() {
  // DestroyWindow sends WM_DESTROY to this object while it still exists, and that handler clears
  // window_.
  if (window_ != nullptr) DestroyWindow(window_);
}

void ControlsHelpDialog::Open(HWND owner) {
  // A second Open only brings the existing window to the front, so there is never more than one
  // help window.
  if (window_ != nullptr) {
    SetActiveWindow(window_);
    return;
  }
  CreateDialogParamA(instance_, MAKEINTRESOURCEA(P25_IDD_CONTROLS_HELP), owner, Procedure,
                     reinterpret_cast<LPARAM>(this));
  // window_ stays null when creation failed, because WM_INITDIALOG never ran.
  if (window_ != nullptr) ShowWindow(window_, SW_SHOW);
}

INT_PTR CALLBACK ControlsHelpDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<ControlsHelpDialog*>(lParam);
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    self->window_ = window;
    SetDlgItemTextA(window, P25_IDC_HELP_TEXT, ui::HelpText().c_str());
    return TRUE;
  }
  auto* self = From<ControlsHelpDialog>(window);
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // OK, and Escape too, so no hidden help window is ever left behind.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) DestroyWindow(window);
      // Other commands are reported as handled too, so the dialog manager takes no default action
      // for them.
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return TRUE;
    case WM_DESTROY:
      self->window_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

PleaseWaitDialog::~PleaseWaitDialog() { Close(); }

bool PleaseWaitDialog::Open(HWND owner) {
  // Opening twice counts as success. False means the window could not be created.
  if (window_ != nullptr) return true;
  CreateDialogParamA(instance_, MAKEINTRESOURCEA(P25_IDD_PLEASE_WAIT), owner, Procedure,
                     reinterpret_cast<LPARAM>(this));
  if (window_ == nullptr) return false;
  ShowWindow(window_, SW_SHOW);
  return true;
}

void PleaseWaitDialog::Close() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
}

INT_PTR CALLBACK PleaseWaitDialog::Procedure(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    reinterpret_cast<PleaseWaitDialog*>(lParam)->window_ = window;
    return TRUE;
  }
  auto* self = From<PleaseWaitDialog>(window);
  if (self == nullptr) return FALSE;
  switch (message) {
    // With Escape ignored, only Close or closing the window itself removes the notice.
    case WM_CLOSE:
      DestroyWindow(window);
      return TRUE;
    case WM_COMMAND:
      // Escape leaves the notice up: it is there so that the radio is not unplugged.
      return TRUE;
    case WM_DESTROY:
      self->window_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace p25
