/*
 * Checks that web addresses are filtered before they are opened, that an accepted one reaches the
 * external opener unchanged, and that settings and the current-instance pointer behave. The first
 * test records addresses and reads the refusals back from the captured log. The second lets a real
 * child process run and learns what it received from a file that process writes. For that it
 * changes PATH for the whole process, so it must put the old value back before any assertion can
 * end the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/audio/WavFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"

using namespace engine;

TEST(Application, OpenUrlRefusesEverythingButPlainWebAddresses) {
  struct Case {
    std::string url;
    std::string warning;
  };
  const std::vector<Case> refused = {
      {"file:///etc/passwd",
       "application: OpenURL refused `file:///etc/passwd`: only http and https addresses are opened."},
      {"javascript:alert(1)",
       "application: OpenURL refused `javascript:alert(1)`: only http and https addresses are opened."},
      {"http://x\n;rm -rf", "application: OpenURL refused `http://x\\n;rm -rf`: control character in address."},
      {"https://example.org/a b", "application: OpenURL refused `https://example.org/a b`: space in address."},
      {" https://example.org", "application: OpenURL refused ` https://example.org`: space in address."},
      {"https://", "application: OpenURL refused `https://`: no host."},
      {"http:/example.org",
       "application: OpenURL refused `http:/example.org`: only http and https addresses are opened."},
      {"https://-rf/", "application: OpenURL refused `https://-rf/`: malformed host."},
      {"https://exa$mple.org", "application: OpenURL refused `https://exa$mple.org`: malformed host."},
      {"https://example.org:80a/", "application: OpenURL refused `https://example.org:80a/`: malformed port."},
      {"https://example.org/%zz", "application: OpenURL refused `https://example.org/%zz`: broken percent escape."},
      {"https://example.org/\"quoted\"",
       "application: OpenURL refused `https://example.org/\"quoted\"`: character not allowed in address."},
      {"https://example.org/\xC3\xA9",
       "application: OpenURL refused `https://example.org/\\xC3\\xA9`: non-ASCII character in address (percent-encode it)."},
      {std::string("https://a\0b", 11),
       "application: OpenURL refused `https://a\\x00b`: control character in address."},
      {"https://" + std::string(2100, 'a'), ""},
  };
  Application app;
  app.SetUrlRecording(true);
  for (const Case& c : refused) {
    // A fresh capture for each address, so the count of one warning belongs to this address alone.
    LogCapture capture;
    EXPECT_FALSE(app.OpenURL(c.url)) << c.url;
    // Fatal on purpose: the comparison below reads element 0, which must exist.
    ASSERT_EQ(capture.Texts(LogLevel::Warning).size(), 1u) << c.url;
    if (!c.warning.empty()) {
      EXPECT_EQ(capture.Texts(LogLevel::Warning)[0], c.warning);
    }
  }
  EXPECT_TRUE(app.RecordedUrls().empty());

  // The scheme matches in any letter case, and the list comparison below shows that addresses are
  // recorded as written, without normalising.
  const std::vector<std::string> accepted = {
      "https://example.org/a?b=c",
      "HTTP://Example.ORG",
      "hTtPs://shop.example.org:8443/merch/#top",
      "https://user@example.org/path;p=1?q=a%20b&r=(x)",
      "http://[2001:db8::1]:8080/",
  };
  LogCapture capture;
  for (const std::string& url : accepted) EXPECT_TRUE(app.OpenURL(url)) << url;
  EXPECT_EQ(app.RecordedUrls(), accepted);
  EXPECT_TRUE(capture.Lines().empty());
}

// The opener is looked up on PATH; a stand-in that writes down its arguments
// shows that the address arrives as one untouched argument and that no shell
// interprets it.
TEST(Application, OpenUrlPassesTheAddressAsOneArgumentWithoutAShell) {
  testing_audio::TempDir dir;
  const auto out = dir.path() / "args.txt";
  const auto marker = dir.path() / "shell-ran";
  const auto opener = dir.path() / "xdg-open";
  {
    // The inner scope closes the script before it is run; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream script(opener);
    // Writes the argument count and the first argument to a temporary name and then renames it, so
    // args.txt never exists half written and its existence can serve as the ready signal.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".tmp'\nmv '" << out.string()
           << ".tmp' '" << out.string() << "'\n";
  }
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

  const char* oldPath = std::getenv("PATH");
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("PATH", (dir.path().string() + ":" + savedPath).c_str(), 1);
  const std::string url = "https://example.org/?q=$(touch%20" + marker.string() + ")&x=';touch'";
  Application app;
  const bool opened = app.OpenURL(url);
  // Restored before the assertion, because a failed ASSERT returns from the test at once.
  setenv("PATH", savedPath.c_str(), 1);
  ASSERT_TRUE(opened);

  // The opener may finish after OpenURL has returned, so wait up to 400 x 5 ms = 2 s. If no file
  // appears, both strings stay empty and the comparisons fail.
  for (int i = 0; i < 400 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::ifstream in(out);
  std::string count, argument;
  std::getline(in, count);
  std::getline(in, argument);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, url);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Application, SettingsAndFacts) {
  Application app;
  EXPECT_EQ(Application::Version(), QUINDLE_VERSION);
  EXPECT_FALSE(Application::Version().empty());
#if defined(__linux__) && !defined(__ANDROID__)
  EXPECT_EQ(Application::Platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(Application::PlatformName(), "LinuxPlayer");
#endif
  EXPECT_EQ(Application::PlatformName(RuntimePlatform::Android), "Android");

  // The setter adjusts what it is given: 30 is kept, 0 reads back as -1 and 100000 is cut to 1000.
  EXPECT_EQ(app.GetTargetFrameRate(), 60);
  app.SetTargetFrameRate(30);
  EXPECT_EQ(app.GetTargetFrameRate(), 30);
  app.SetTargetFrameRate(0);
  EXPECT_EQ(app.GetTargetFrameRate(), -1);
  app.SetTargetFrameRate(100000);
  EXPECT_EQ(app.GetTargetFrameRate(), 1000);

  // No video here: the setting is stored for when the window comes up.
  EXPECT_TRUE(app.GetScreenSleepAllowed());
  app.SetScreenSleepAllowed(false);
  EXPECT_FALSE(app.GetScreenSleepAllowed());

  EXPECT_FALSE(app.WasBackButtonPressed());
  app.SetBackButtonPressed(true);
  EXPECT_TRUE(app.WasBackButtonPressed());
  EXPECT_TRUE(app.GetBackButtonQuits());
  app.SetBackButtonQuits(false);
  EXPECT_FALSE(app.GetBackButtonQuits());

  Runtime rt;
  Application::SetCurrent(&app);
  EXPECT_EQ(Application::Current(), &app);
  {
    Application other;
    Application::SetCurrent(&other);
  }
  // Destroying the current instance clears the pointer; it neither dangles nor falls back to the
  // earlier app, which is still alive.
  EXPECT_EQ(Application::Current(), nullptr);
}
