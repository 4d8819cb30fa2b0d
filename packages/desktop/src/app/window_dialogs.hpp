#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <functional>

#include "platform/gtk_dialog.hpp"
#include "platform/system.hpp"

namespace korvane::desktop::app {

// Message dialogs modal to the main window. They may be asked for from the setup thread:
// the dialog then runs on the event loop's thread and the asking thread waits for the answer.
class WindowDialogs final : public platform::Dialogs {
 public:
  // `before_show` runs on the event loop's thread before any dialog appears.
  explicit WindowDialogs(std::function<void()> before_show)
      : before_show_(std::move(before_show)) {}

  void attach(GtkWindow* window) { window_ = window; }
  platform::MessageAnswer show(const platform::DialogRequest& box) override;

  // Answers the open dialog as closing it would, and every later one at once. Event loop only.
  void dismiss_all();

 private:
  platform::MessageAnswer show_here(const platform::DialogRequest& box);

  std::function<void()> before_show_;
  GtkWindow* window_ = nullptr;
  platform::OpenDialog open_;
  std::atomic<bool> dismissed_ = false;
};

}  // namespace korvane::desktop::app
