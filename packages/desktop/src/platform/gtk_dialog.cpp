#include "platform/gtk_dialog.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace korvane::desktop::platform {
namespace {

std::optional<guint> auto_dismiss_delay_ms() {
  const char* value = std::getenv("KOR_TEST_DIALOG_AUTO_DISMISS_MS");
  if (value == nullptr) return std::nullopt;
  guint delay = 0;
  const char* end = value + std::strlen(value);
  auto [stop, error] = std::from_chars(value, end, delay);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return delay;
}

struct AutoDismiss {
  GtkWidget* dialog;
  guint timer = 0;
};

gboolean dismiss(gpointer data) {
  auto* auto_dismiss = static_cast<AutoDismiss*>(data);
  auto_dismiss->timer = 0;
  gtk_dialog_response(GTK_DIALOG(auto_dismiss->dialog), GTK_RESPONSE_DELETE_EVENT);
  return G_SOURCE_REMOVE;
}

MessageAnswer dismissing_answer(MessageButtons buttons) {
  return buttons == MessageButtons::yes_no ? MessageAnswer::no : MessageAnswer::ok;
}

}  // namespace

MessageAnswer run_gtk_message_dialog(GtkWindow* parent, const DialogRequest& box,
                                     OpenDialog* open) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      box.icon == MessageIcon::error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING,
      box.buttons == MessageButtons::yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s",
      box.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  if (parent == nullptr) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  AutoDismiss auto_dismiss{dialog};
  if (auto delay = auto_dismiss_delay_ms()) {
    auto_dismiss.timer = g_timeout_add(*delay, dismiss, &auto_dismiss);
  }
  if (open != nullptr) open->dialog_ = GTK_DIALOG(dialog);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  if (open != nullptr) open->dialog_ = nullptr;
  if (auto_dismiss.timer != 0) g_source_remove(auto_dismiss.timer);
  gtk_widget_destroy(dialog);
  // Let the window manager see the dialog go before the caller carries on.
  while (gtk_events_pending()) gtk_main_iteration();

  if (response == GTK_RESPONSE_YES) return MessageAnswer::yes;
  if (response == GTK_RESPONSE_OK) return MessageAnswer::ok;
  return dismissing_answer(box.buttons);
}

MessageAnswer show_gtk_system_message_box(const DialogRequest& box) {
  if (!gtk_init_check(nullptr, nullptr)) return dismissing_answer(box.buttons);
  return run_gtk_message_dialog(nullptr, box);
}

}  // namespace korvane::desktop::platform
