#pragma once

#include <gtk/gtk.h>

#include "platform/system.hpp"

namespace korvane::desktop::platform {

// Runs a modal GTK message dialog and blocks until it is answered. With the test-only
// setting KOR_TEST_DIALOG_AUTO_DISMISS_MS the dialog still appears and then answers
// itself (OK, or No for a question) after that many milliseconds.
MessageAnswer run_gtk_message_dialog(GtkWindow* parent, const DialogRequest& box);

// The dialog shown before any window exists. Without a display nothing can be shown;
// the answer is then the dismissing one (OK, or No for a question).
MessageAnswer show_gtk_system_message_box(const DialogRequest& box);

}  // namespace korvane::desktop::platform
