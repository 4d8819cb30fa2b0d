#include "startup/startup_report.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_system.hpp"
#include "fakes/temp_folder.hpp"
#include "startup/startup_log.hpp"

namespace korvane::desktop {
namespace {

using testing::FakeSystem;

constexpr std::string_view kNote =
    "\n\nWindows desktop releases are 64-bit only. If this machine is running 32-bit Windows, "
    "the app will not launch.";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(FailureMessage, ComposedPerKind) {
  EXPECT_EQ(kNote.size(), 111u);
  EXPECT_EQ(compose_failure_message(FailureKind::preflight, "cause"),
            "Korvane could not start.\n\ncause" + std::string(kNote));
  EXPECT_EQ(compose_failure_message(FailureKind::setup, "line one\nline two"),
            "Korvane could not start.\n\nline one\nline two" + std::string(kNote));
  EXPECT_EQ(compose_failure_message(FailureKind::builder, "cannot open display: :9"),
            "Korvane desktop host failed to initialize: cannot open display: :9");
}

TEST(FailureMessage, DialogTextNamesTheLogOnlyWhenOneWasWritten) {
  EXPECT_EQ(failure_dialog_text("msg", std::nullopt), "msg");
  EXPECT_EQ(
      failure_dialog_text("msg", std::filesystem::path("/t/Korvane/logs/desktop-startup.log")),
      "msg\n\nStartup log: /t/Korvane/logs/desktop-startup.log");
}

TEST(StartupLog, PathFollowsLocalAppDataOrTheTemporaryFolder) {
  FakeSystem system;
  system.temporary = "/var/tmp";
  EXPECT_EQ(startup_log_path(system), "/var/tmp/Korvane/logs/desktop-startup.log");
  system.variables["LOCALAPPDATA"] = "/home/u/AppData";
  EXPECT_EQ(startup_log_path(system), "/home/u/AppData/Korvane/logs/desktop-startup.log");
  system.variables["LOCALAPPDATA"] = "";
  EXPECT_EQ(startup_log_path(system), "Korvane/logs/desktop-startup.log");
}

TEST(StartupLog, RecordFormat) {
  const StartupLogRecord record{
      .unix_time_seconds = 1700000000,
      .kind = "startup failure",
      .os = "linux",
      .arch = "x86_64",
      .executable = "/opt/korvane/korvane",
      .processor_architecture = std::nullopt,
      .processor_architecture_wow64 = "AMD64",
      .message = "Korvane could not start.\n\nboom",
  };
  EXPECT_EQ(format_startup_log_record(record),
            "[1700000000] startup failure\nos=linux\narch=x86_64\nexe=/opt/korvane/korvane\n"
            "processor_architecture=<unavailable>\nprocessor_architecture_wow64=AMD64\n"
            "message=Korvane could not start.\n\nboom\n\n");
  StartupLogRecord early = record;
  early.unix_time_seconds = -5;
  early.executable = std::nullopt;
  const auto text = format_startup_log_record(early);
  EXPECT_TRUE(text.starts_with("[0] startup failure\n")) << text;
  EXPECT_NE(text.find("\nexe=<unavailable>\n"), std::string::npos) << text;
}

TEST(StartupLog, AppendsRecordsSeparatedByABlankLine) {
  TempFolder folder;
  FakeSystem system;
  system.variables["LOCALAPPDATA"] = folder.path().string();
  system.variables["PROCESSOR_ARCHITECTURE"] = "AMD64";
  const auto first = write_startup_log(system, "builder failure", "one");
  system.wall_clock += 7;
  const auto second = write_startup_log(system, "startup failure", "two");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, folder.path() / "Korvane/logs/desktop-startup.log");
  EXPECT_EQ(read_text(*first),
            "[1700000000] builder failure\nos=linux\narch=x86_64\nexe=/opt/korvane/korvane\n"
            "processor_architecture=AMD64\nprocessor_architecture_wow64=<unavailable>\n"
            "message=one\n\n"
            "[1700000007] startup failure\nos=linux\narch=x86_64\nexe=/opt/korvane/korvane\n"
            "processor_architecture=AMD64\nprocessor_architecture_wow64=<unavailable>\n"
            "message=two\n\n");
}

TEST(StartupLog, NothingIsWrittenWhenTheFolderCannotBeCreated) {
  TempFolder folder;
  std::filesystem::create_directories(folder.path() / "Korvane");
  std::ofstream(folder.path() / "Korvane" / "logs") << "a file in the way";
  FakeSystem system;
  system.variables["LOCALAPPDATA"] = folder.path().string();
  EXPECT_FALSE(write_startup_log(system, "startup failure", "x"));
}

TEST(StartupReport, LogsPrintsAndShowsTheSameText) {
  TempFolder folder;
  FakeSystem system;
  system.variables["LOCALAPPDATA"] = folder.path().string();
  std::ostringstream out, err;
  const auto message = compose_failure_message(
      FailureKind::preflight, "Microsoft Edge WebView2 Runtime installation was declined.");
  report_startup_failure(system, system, Console{out, err}, FailureKind::preflight, message);

  const auto log = folder.path() / "Korvane/logs/desktop-startup.log";
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), message + "\n");
  ASSERT_EQ(system.dialogs.size(), 1u);
  EXPECT_EQ(system.dialogs[0].title, "Korvane failed to start");
  EXPECT_EQ(system.dialogs[0].icon, platform::MessageIcon::error);
  EXPECT_EQ(system.dialogs[0].buttons, platform::MessageButtons::ok);
  EXPECT_EQ(system.dialogs[0].text,
            "Korvane could not start.\n\nMicrosoft Edge WebView2 Runtime installation was "
            "declined.\n\nWindows desktop releases are 64-bit only. If this machine is running "
            "32-bit Windows, the app will not launch.\n\nStartup log: " +
                log.string());
  const auto text = read_text(log);
  EXPECT_TRUE(text.starts_with("[1700000000] startup preflight failure\n")) << text;
  EXPECT_TRUE(text.ends_with("\nmessage=" + message + "\n\n")) << text;
}

TEST(StartupReport, WithoutALogTheDialogShowsTheMessageAlone) {
  TempFolder folder;
  std::ofstream(folder.path() / "Korvane") << "a file in the way";
  FakeSystem system;
  system.variables["LOCALAPPDATA"] = folder.path().string();
  std::ostringstream out, err;
  report_startup_failure(system, system, Console{out, err}, FailureKind::builder, "broken");
  ASSERT_EQ(system.dialogs.size(), 1u);
  EXPECT_EQ(system.dialogs[0].text, "broken");
  EXPECT_EQ(err.str(), "broken\n");
}

}  // namespace
}  // namespace korvane::desktop
