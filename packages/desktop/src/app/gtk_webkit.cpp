// GTK 3 + WebKitGTK 4.1 backend of the application framework.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/application.hpp"
#include "app/renderer_choice.hpp"
#include "app/window_dialogs.hpp"
#include "shell/download_names.hpp"
#include "shell/page_policy.hpp"

namespace korvane::desktop::app {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// How long the window waits for the page before it appears anyway.
constexpr guint kShowWindowAfterMs = 1500;

struct GUriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

bool test_setting_on(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string_view(value) == "1";
}

// Test-only: lets a WebDriver session (WebKitWebDriver) drive the window. Off unless set.
bool automation_requested() {
  return test_setting_on("KOR_TEST_WEBDRIVER");
}

// Test-only: WebKit's mock microphone and camera stand in for real devices. Off unless set.
bool mock_capture_requested() {
  return test_setting_on("KOR_TEST_MOCK_CAPTURE_DEVICES");
}

// Hands a web address to the user's browser: xdg-open (the desktop's own choice), or GTK's
// default handler where xdg-open is missing. The address is one argument, never a command.
void open_in_browser(GtkWidget* window, const char* uri) {
  const gchar* argv[] = {"xdg-open", uri, nullptr};
  GError* error = nullptr;
  if (g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL),
                    nullptr, nullptr, nullptr, &error)) {
    return;
  }
  g_clear_error(&error);
  if (!gtk_show_uri_on_window(window != nullptr ? GTK_WINDOW(window) : nullptr, uri,
                              GDK_CURRENT_TIME, &error)) {
    std::cerr << "Unable to open " << uri << " in the browser: " << error->message << std::endl;
    g_error_free(error);
  }
}

std::string profile_folder(const gchar* base) {
  GCharPtr path(g_build_filename(base, std::string(shell::kIdentifier).c_str(), nullptr));
  return path.get();
}

std::filesystem::path downloads_folder() {
  const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (configured != nullptr) return configured;
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

class GtkWebKitApp final : public App, public AppHandle {
 public:
  explicit GtkWebKitApp(AppSpec spec)
      : spec_(std::move(spec)), dialogs_([this] { show_window(); }) {}
  ~GtkWebKitApp() override {
    for (guint source : signal_sources_) g_source_remove(source);
    if (show_timer_ != 0) g_source_remove(show_timer_);
    if (setup_thread_.joinable()) setup_thread_.join();
  }
  GtkWebKitApp(const GtkWebKitApp&) = delete;
  GtkWebKitApp& operator=(const GtkWebKitApp&) = delete;

  Status create() {
    const auto data_dir = profile_folder(g_get_user_data_dir());
    const auto cache_dir = profile_folder(g_get_user_cache_dir());
    if (g_mkdir_with_parents(data_dir.c_str(), 0700) != 0) {
      return fail("Unable to create the web view profile folder " + data_dir + ": " +
                  g_strerror(errno));
    }
    data_manager_.reset(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                        "base-cache-directory", cache_dir.c_str(),
                                                        nullptr));
    // Cookies of the pages the window talks to survive restarts like the rest of the profile.
    const auto cookies = data_dir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data_manager_.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    context_.reset(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
    register_scheme();
    g_signal_connect(context_.get(), "download-started", G_CALLBACK(on_download_started), this);

    const bool automation = automation_requested();
    if (automation) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                       this);
    }
    create_window(automation);
    return {};
  }

  // The setup hook (the wait for the local stack) runs on its own thread while the web view
  // starts and loads the page; the page is answered once the stack is up, and the window
  // appears with the page.
  int run() override {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      signal_sources_.push_back(g_unix_signal_add(signal, on_termination_signal, this));
    }
    // A slow start still shows the window after a while, so it never seems not to start.
    show_timer_ = g_timeout_add(kShowWindowAfterMs, on_show_timeout, this);
    webkit_web_view_load_uri(web_view_, std::string(shell::kEntryUrl).c_str());
    setup_running_ = true;
    setup_thread_ = std::thread([this] {
      setup_succeeded_ = spec_.setup(*this).has_value();
      g_idle_add(on_setup_finished, this);
    });
    gtk_main();
    // Closed while the stack was still starting: let the start end (its dialogs now answer
    // at once), so that the exit event below stops what it started.
    while (setup_running_) g_main_context_iteration(nullptr, TRUE);
    if (setup_failed_) return 1;
    spec_.on_run_event(*this, RunEvent::exit);
    return 0;
  }

  platform::Dialogs& dialogs() override { return dialogs_; }

 private:
  AppSpec spec_;
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  GObjectPtr<WebKitWebContext> context_;
  GtkWidget* window_ = nullptr;  // owned by GTK once shown; destroyed on close
  WebKitWebView* web_view_ = nullptr;
  WindowDialogs dialogs_;
  std::vector<guint> signal_sources_;
  guint show_timer_ = 0;
  bool shown_ = false;
  std::thread setup_thread_;
  bool setup_succeeded_ = false;  // written by the setup thread before it posts its end
  bool setup_running_ = false;
  bool setup_done_ = false;
  // Requests of the page that wait for the stack (the page's runtime values, its server).
  std::vector<GObjectPtr<WebKitURISchemeRequest>> held_requests_;
  bool setup_failed_ = false;
  bool exit_after_setup_ = false;
  bool closing_ = false;

  void register_scheme() {
    const std::string scheme(shell::kScheme);
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), on_scheme_request, this,
                                           nullptr);
    auto* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }

  void create_window(bool automation) {
    const auto& config = spec_.window;
    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                             "is-controlled-by-automation", automation, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(web_view_);
    // Voice input records the microphone; permission-request decides who may.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    if (mock_capture_requested()) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), std::string(config.title).c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    dialogs_.attach(GTK_WINDOW(window_));

    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    // window.close() from the page, or a WebDriver session closing its window.
    g_signal_connect(web_view_, "close", G_CALLBACK(on_web_view_close), this);
    g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(web_view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(web_view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(web_view_, "load-failed", G_CALLBACK(on_load_failed), this);
  }

  void show_window() {
    if (shown_ || window_ == nullptr) return;
    shown_ = true;
    if (show_timer_ != 0) g_source_remove(std::exchange(show_timer_, 0));
    gtk_widget_show_all(window_);
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<GtkWebKitApp*>(self)->show_window();
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
    static_cast<GtkWebKitApp*>(self)->show_window();
    return FALSE;
  }

  static gboolean on_show_timeout(gpointer self) {
    auto* app = static_cast<GtkWebKitApp*>(self);
    app->show_timer_ = 0;
    app->show_window();
    return G_SOURCE_REMOVE;
  }

  // Drops the window with every handler of ours, so nothing reaches this object while
  // GTK takes it apart.
  void destroy_window() {
    g_signal_handlers_disconnect_by_data(web_view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    dialogs_.attach(nullptr);
    GtkWidget* window = std::exchange(window_, nullptr);
    web_view_ = nullptr;
    gtk_widget_destroy(window);
  }

  // Closing the window, a page's close request and a termination signal all end the
  // application the same way: exit-requested, then the window goes and the loop ends.
  void request_exit() {
    if (closing_) return;
    closing_ = true;
    dialogs_.dismiss_all();
    spec_.on_run_event(*this, RunEvent::exit_requested);
    gtk_widget_destroy(window_);
  }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkWebKitApp*>(self)->request_exit();
    return TRUE;  // the window is destroyed by request_exit
  }

  static void on_web_view_close(WebKitWebView*, gpointer self) {
    static_cast<GtkWebKitApp*>(self)->request_exit();
  }

  static gboolean on_termination_signal(gpointer self) {
    auto* app = static_cast<GtkWebKitApp*>(self);
    if (app->setup_running_) {
      // The setup hook is still running (perhaps showing its failure dialog): the window
      // must outlive it. Answer the dialog and end once the hook has returned.
      app->exit_after_setup_ = true;
      app->dialogs_.dismiss_all();
      return G_SOURCE_CONTINUE;
    }
    if (!app->closing_ && app->window_ != nullptr) app->request_exit();
    return G_SOURCE_CONTINUE;
  }

  static void on_destroy(GtkWidget*, gpointer self) {
    auto* app = static_cast<GtkWebKitApp*>(self);
    g_signal_handlers_disconnect_by_data(app->web_view_, app);
    app->window_ = nullptr;
    app->web_view_ = nullptr;
    app->dialogs_.attach(nullptr);
    gtk_main_quit();
  }

  static gboolean on_setup_finished(gpointer self) {
    auto* app = static_cast<GtkWebKitApp*>(self);
    app->setup_thread_.join();
    app->setup_running_ = false;
    if (!app->setup_succeeded_) {
      // A failed setup ends the application at once, without run events: a development
      // stack it started keeps running.
      app->setup_failed_ = !app->closing_;
      app->closing_ = true;
      for (auto& request : std::exchange(app->held_requests_, {})) {
        GError* error =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "The local stack did not start");
        webkit_uri_scheme_request_finish_error(request.get(), error);
        g_error_free(error);
      }
      if (app->window_ != nullptr) app->destroy_window();
      if (gtk_main_level() > 0) gtk_main_quit();
      return G_SOURCE_REMOVE;
    }
    app->setup_done_ = true;
    for (auto& request : std::exchange(app->held_requests_, {})) app->answer(request.get());
    if (app->exit_after_setup_) app->request_exit();
    return G_SOURCE_REMOVE;
  }

  // Where a link or script of the page sends the window, or a new one (see page_policy).
  void follow(const gchar* uri, bool new_window, WebKitPolicyDecision* decision) {
    const std::string_view target_uri = uri != nullptr ? uri : "";
    const auto target =
        new_window ? shell::new_window_target(target_uri) : shell::navigation_target(target_uri);
    if (target == shell::LinkTarget::browser) open_in_browser(window_, uri);
    if (decision == nullptr) return;
    if (target == shell::LinkTarget::window) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
  }

  static const gchar* request_uri(WebKitNavigationAction* action) {
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;  // responses: WebKit's own handling (shown, or downloaded)
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    static_cast<GtkWebKitApp*>(self)->follow(
        request_uri(action), type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION, decision);
    return TRUE;
  }

  // window.open asks for a new web view directly; the window never makes a second one.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    static_cast<GtkWebKitApp*>(self)->follow(request_uri(action), true, nullptr);
    return nullptr;
  }

  // Microphone for the client's voice input; every other permission is refused.
  static gboolean on_permission_request(WebKitWebView* web_view, WebKitPermissionRequest* request,
                                        gpointer) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      const gchar* page = webkit_web_view_get_uri(web_view);
      const shell::MediaRequest asked{
          .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
          .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
          .display = webkit_user_media_permission_is_for_display_device(media) != FALSE,
      };
      if (shell::allow_user_media(page != nullptr ? page : "", asked)) {
        webkit_permission_request_allow(request);
        return TRUE;
      }
    }
    webkit_permission_request_deny(request);
    return TRUE;
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* app = static_cast<GtkWebKitApp*>(self);
    if (!app->setup_done_) {
      app->held_requests_.emplace_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
      return;
    }
    app->answer(request);
  }

  void answer(WebKitURISchemeRequest* request) {
    std::unique_ptr<GUri, GUriUnref> uri(
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto answer = spec_.serve(host != nullptr ? host : "", path != nullptr ? path : "");

    GBytes* body = g_bytes_new(answer.body.data(), answer.body.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
    g_bytes_unref(body);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                          nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), answer.media_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.media_type.c_str());
    for (const auto& [name, value] : answer.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
  }

  // Saves into the user's Downloads folder under a name no earlier file has.
  static gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested,
                                        gpointer) {
    const auto folder = downloads_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto path = shell::unique_download_path(
        folder, shell::safe_download_name(suggested != nullptr ? suggested : ""),
        [](const std::filesystem::path& candidate) {
          std::error_code ignored;
          return std::filesystem::exists(candidate, ignored);
        });
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
  }

  static void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
    const gchar* destination = webkit_download_get_destination(download);
    std::cerr << "Download to " << (destination != nullptr ? destination : "<none>")
              << " failed: " << error->message << std::endl;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(shell::kProductName).c_str());
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
  }

  // The session drives the one main window instead of opening another.
  static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<GtkWebKitApp*>(self)->web_view_;
  }
};

}  // namespace

Result<std::unique_ptr<App>> build_app(AppSpec spec, platform::System& system) {
  choose_renderer(system);
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display != nullptr ? display : ""));
  }
  auto app = std::make_unique<GtkWebKitApp>(std::move(spec));
  if (auto created = app->create(); !created) return std::unexpected(created.error());
  return std::unique_ptr<App>(std::move(app));
}

}  // namespace korvane::desktop::app
