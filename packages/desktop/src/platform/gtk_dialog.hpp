#pragma once

#include <gtk/gtk.h>

#include "platform/system.hpp"

namespace korvane::desktop::platform {

// The dialog running now, if any, so that another event (a termination signal) can answer
// it the way closing it would.
class OpenDialog {
 public:
  void dismiss() const {
    if (dialog_ != nullptr) gtk_dialog_response(dialog_, GTK_RESPONSE_DELETE_EVENT);
  }

 private:
  friend MessageAnswer run_gtk_message_dialog(GtkWindow*, const DialogRequest&, OpenDialog*);
  GtkDialog* dialog_ = nullptr;
};

// Runs a modal GTK message dialog and blocks until it is answered; `open` (if given) holds
// it meanwhile. With the test-only setting KOR_TEST_DIALOG_AUTO_DISMISS_MS the dialog still
// appears and then answers itself (OK, or No for a question) after that many milliseconds.
MessageAnswer run_gtk_message_dialog(GtkWindow* parent, const DialogRequest& box,
                                     OpenDialog* open = nullptr);

// The dialog shown before any window exists. Without a display nothing can be shown;
// the answer is then the dismissing one (OK, or No for a question).
MessageAnswer show_gtk_system_message_box(const DialogRequest& box);

}  // namespace korvane::desktop::platform
