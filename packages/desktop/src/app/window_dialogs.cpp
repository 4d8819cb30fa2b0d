#include "app/window_dialogs.hpp"

#include <condition_variable>
#include <mutex>

namespace korvane::desktop::app {
namespace {

platform::MessageAnswer dismissing_answer(const platform::DialogRequest& box) {
  return box.buttons == platform::MessageButtons::yes_no ? platform::MessageAnswer::no
                                                         : platform::MessageAnswer::ok;
}

// One dialog asked for by another thread, answered on the event loop's thread.
struct RemoteCall {
  explicit RemoteCall(std::function<platform::MessageAnswer()> dialog) : run(std::move(dialog)) {}
  std::function<platform::MessageAnswer()> run;
  platform::MessageAnswer answer = platform::MessageAnswer::ok;
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
};

}  // namespace

platform::MessageAnswer WindowDialogs::show(const platform::DialogRequest& box) {
  if (dismissed_) return dismissing_answer(box);
  if (g_main_context_is_owner(g_main_context_default())) return show_here(box);
  RemoteCall call([this, &box] { return show_here(box); });
  // Always queued, never run in place: g_main_context_invoke would run the dialog on this
  // thread when the event loop has not started yet, and GTK and WebKit abort off their thread.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* call = static_cast<RemoteCall*>(data);
        const auto answer = call->run();
        std::scoped_lock lock(call->mutex);
        call->answer = answer;
        call->done = true;
        call->answered.notify_one();
        return G_SOURCE_REMOVE;
      },
      &call, nullptr);
  std::unique_lock lock(call.mutex);
  call.answered.wait(lock, [&] { return call.done; });
  return call.answer;
}

platform::MessageAnswer WindowDialogs::show_here(const platform::DialogRequest& box) {
  if (dismissed_) return dismissing_answer(box);
  before_show_();
  return platform::run_gtk_message_dialog(window_, box, &open_);
}

void WindowDialogs::dismiss_all() {
  dismissed_ = true;
  open_.dismiss();
}

}  // namespace korvane::desktop::app
