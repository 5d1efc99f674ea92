// Messages in the console's language and charset, and the port's own options.
#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::run_taviren;

// Standard output of the viewer run on a pseudo-terminal, byte for byte as
// the viewer wrote it: the terminal's output processing is off, so no CR is
// added before a line feed, and so is its echo, so the key that answers the
// bell is not shown when it comes before the viewer's raw mode.
std::string run_on_terminal(const std::vector<std::string>& args) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  if (pid == 0) {
    termios mode{};
    tcgetattr(STDOUT_FILENO, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
    test::exec_taviren(args);
  }
  std::string out;
  bool answered = false, closed = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    // EIO once the viewer has let go of the terminal.
    if (n <= 0) closed = true;
    else out.append(buffer, static_cast<size_t>(n));
    if (!answered && out.find('\a') != std::string::npos) answered = write(master, "x", 1) == 1;
  }
  if (!closed) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(closed && WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  return out;
}

// The locale decides the charset, through a pipe as on a terminal;
// --charset overrides it. A UTF-8 name goes into Shift-JIS messages in
// Shift-JIS where it can, and as it is where it cannot.
TEST(Console, TheCharsetFollowsTheLocale) {
  test::TempDir dir;
  const std::string name = dir.write("写真.jpg", test::soi() + test::eoi());
  const std::string latin = dir.write("café.jpg", test::soi() + test::eoi());  // é is not in Shift-JIS
  const auto run_in = [](const char* locale, const std::vector<std::string>& args) {
    setenv("TAVIREN_TEST_LOCALE", locale, 1);
    const std::string out = run_taviren(args).out;
    unsetenv("TAVIREN_TEST_LOCALE");
    return out;
  };
  const std::string sjis_out = run_in("C", {"-i0", "-m1", name});
  EXPECT_NE(sjis_out.find(test::sjis("ファイル名 = " + name + "\n")), std::string::npos);
  EXPECT_NE(sjis_out.find(test::sjis("画像のないデータです。\n")), std::string::npos);
  EXPECT_NE(run_in("C", {"-i0", "-m1", latin}).find(test::sjis("ファイル名 = ") + latin + "\n"), std::string::npos);

  const std::string utf8_out = run_in("C.UTF-8", {"-i0", "-m1", name});
  EXPECT_NE(utf8_out.find("ファイル名 = " + name + "\n"), std::string::npos);
  EXPECT_NE(utf8_out.find("画像のないデータです。\n"), std::string::npos);
  EXPECT_EQ(run_in("C", {"--charset=utf-8", "-i0", "-m1", name}), utf8_out);
  EXPECT_EQ(run_in("C.UTF-8", {"--charset=sjis", "-i0", "-m1", name}), sjis_out);
}

// The language and charset of the messages from the locale's variables, in
// gettext's order for the language, whether the locale is generated here or
// not; --lang and --charset override them. A Shift-JIS comment shows the
// charset in English too.
TEST(Console, TheLanguageAndCharsetFollowTheLocaleVariables) {
  // Never generated anywhere (glibc has no English of Antarctica): the
  // language and charset come from the name alone.
  const char* kNotGenerated = "en_AQ.UTF-8";
  const locale_t generated = newlocale(LC_ALL_MASK, kNotGenerated, static_cast<locale_t>(0));
  ASSERT_EQ(generated, static_cast<locale_t>(0)) << kNotGenerated << " is generated on this machine";
  test::TempDir dir;
  const std::string name =
      dir.write("c.jpg", test::soi() + test::segment(0xFE, test::text_bytes(test::sjis("日本語"))) + test::eoi());
  enum Language { ja, en };
  enum Charset { sjis, utf8 };
  const auto output = [&name](Language language, Charset charset) {
    const std::string text = language == ja ? "ファイル名 = " + name + "\nコメント域 = 日本語\n画像のないデータです。\n"
                                            : "File name = " + name + "\nComment = 日本語\nThe data holds no picture.\n";
    // The name is ASCII: only the Japanese is converted.
    return test::kBanner + (charset == utf8 ? text : test::sjis(text));
  };
  const struct {
    test::LocaleVariables locale;
    std::vector<std::string> options;
    Language language;
    Charset charset;
  } cases[] = {
      {{}, {}, ja, sjis},
      {{{"LANG", ""}, {"LC_ALL", ""}}, {}, ja, sjis},
      {{{"LANG", "C"}}, {}, ja, sjis},
      {{{"LANG", "POSIX"}}, {}, ja, sjis},
      {{{"LANG", "C.UTF-8"}}, {}, ja, utf8},
      {{{"LANG", "ja_JP.UTF-8"}}, {}, ja, utf8},
      {{{"LANG", "ja_JP.eucJP"}}, {}, ja, sjis},
      {{{"LANG", "en_US.UTF-8"}}, {}, en, utf8},
      {{{"LANG", kNotGenerated}}, {}, en, utf8},
      {{{"LC_ALL", "en_AQ.utf8"}}, {}, en, utf8},
      {{{"LANG", "fr_FR"}}, {}, en, sjis},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, {}, ja, sjis},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, {}, ja, utf8},
      {{{"LANG", "ja_JP.UTF-8"}, {"LC_CTYPE", "C"}}, {}, ja, sjis},
      // LANGUAGE, a list by preference, except where the locale is C.
      {{{"LANGUAGE", "en"}}, {}, ja, sjis},
      {{{"LANGUAGE", "en"}, {"LC_ALL", "POSIX"}}, {}, ja, sjis},
      {{{"LANGUAGE", "en_GB:en"}, {"LANG", "C.UTF-8"}}, {}, en, utf8},
      {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}}, {}, en, utf8},
      {{{"LANGUAGE", "fr:ja:en"}, {"LANG", "fr_FR.UTF-8"}}, {}, ja, utf8},
      {{{"LANGUAGE", "fr"}, {"LANG", "ja_JP.UTF-8"}}, {}, en, utf8},
      // The options win.
      {{{"LANG", "en_US.UTF-8"}}, {"--lang=ja"}, ja, utf8},
      {{{"LC_ALL", "C"}}, {"--lang=en"}, en, sjis},
      {{{"LANG", kNotGenerated}}, {"--charset=sjis"}, en, sjis},
      {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}}, {"--lang=ja", "--charset=sjis"}, ja, sjis},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& [variable, value] : c.locale) what += variable + "=" + value + " ";
    for (const std::string& option : c.options) what += option + " ";
    SCOPED_TRACE(what);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--display=none", "-i0", "-m1", name});
    const test::RunResult r = test::run_program_in_locale(TAVIREN_BINARY, c.locale, args);
    EXPECT_EQ(r.out, output(c.language, c.charset));
    EXPECT_EQ(r.exit_code, 0);
  }
  // --help and --version speak the same language.
  const test::RunResult help = test::run_program_in_locale(TAVIREN_BINARY, {{"LANG", kNotGenerated}}, {"--help"});
  EXPECT_EQ(help.out.rfind(test::kBanner + "Usage: TAVIREN [options] filename\n", 0), 0u) << help.out;
  EXPECT_EQ(test::run_program_in_locale(TAVIREN_BINARY, {{"LANG", "C.UTF-8"}}, {"--help"}).out.rfind(
                test::kBanner + "使用法 : TAVIREN [options] filename\n", 0),
            0u);
}

// A comment and a palette-hint text that would write the clipboard (OSC 52),
// clear the screen, retitle the window and overwrite their own line: shown
// harmless on a terminal, passed on unchanged to a pipe. The viewer's own
// line ends and bell are never touched.
TEST(Console, FileTextMadeHarmlessOnATerminalOnly) {
  test::TempDir dir;
  const std::string attack = "A\x1b]52;c;aGk=\a\x1b[2Jx\ry a\r\nb\tc\x7f";
  const std::string title = "\x1b]0;owned\a";
  const std::string attack_shown = "A^[]52;c;aGk=^G^[[2Jx^My a\r\nb\tc^?";
  const std::string title_shown = "^[]0;owned^G";
  const std::string japanese = test::sjis("日本語");
  const std::string name =
      dir.write("c.jpg", test::soi() + test::segment(0xFE, test::text_bytes(attack + japanese + title)) +
                             test::segment(0xE9, test::text_bytes(std::string("KORVA\0\0", 7) + title)) +
                             test::eoi());
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "Shift-JIS");
    const auto in_charset = [&](const std::string& text) { return utf8 ? text : test::sjis(text); };
    const auto output = [&](const std::string& comment, const std::string& hint) {
      return test::kBanner + in_charset("ファイル名 = ") + name + "\n" + in_charset("コメント域 = ") + comment + "\n" +
             in_charset("ＫＯＲＶＡ = ") + hint + "\n" + in_charset("画像のないデータです。\n") + "\a";
    };
    const std::vector<std::string> args = {utf8 ? "--charset=utf-8" : "--charset=sjis", "--display=none", "-m1", name};
    const std::string shown_japanese = utf8 ? "日本語" : japanese;
    EXPECT_EQ(run_on_terminal(args), output(attack_shown + shown_japanese + title_shown, title_shown));
    EXPECT_EQ(run_taviren(args).out, output(attack + shown_japanese + title, title));
  }
}

TEST(HostOptions, RefusedAndInformational) {
  // A refusal is the port's: on standard error, with nothing on standard
  // output; --version and --help speak on standard output.
  struct Case {
    std::vector<std::string> args;
    const char* expected_start;
    int exit_code;
  } cases[] = {
      {{"--frobnicate", "x.jpg"}, "taviren: unknown option --frobnicate", 2},
      {{"--pages", "x.jpg"}, "taviren: option --pages needs a value", 2},
      {{"--screen=", "x.jpg"}, "taviren: option --screen needs a value", 2},
      {{"--charset=latin1", "x.jpg"}, "taviren: --charset must be sjis or utf-8", 2},
      {{"--lang=fr", "x.jpg"}, "taviren: --lang must be ja or en", 2},
      {{"--lang", "x.jpg"}, "taviren: option --lang needs a value", 2},
      {{"--display=tv", "x.jpg"}, "taviren: --display must be window, terminal or none", 2},
      {{"--fit=big", "x.jpg"}, "taviren: --fit takes no value but grow", 2},
      {{"--orientation=keep", "x.jpg"}, "taviren: --orientation must be ignore", 2},
      {{"--orientation", "x.jpg"}, "taviren: --orientation must be ignore", 2},
      {{"--threads=0", "x.jpg"}, "taviren: --threads=N takes a number from 1 to 64", 2},
      {{"--threads=two", "x.jpg"}, "taviren: --threads=N takes a number from 1 to 64", 2},
      {{"--max-memory=0", "x.jpg"}, "taviren: --max-memory=MB takes a number of megabytes from 1 to 1048576", 2},
      {{"--max-memory=1048577", "x.jpg"}, "taviren: --max-memory=MB takes a number of megabytes", 2},
      {{"--max-memory=-5", "x.jpg"}, "taviren: --max-memory=MB takes a number of megabytes", 2},
      {{"--max-memory", "x.jpg"}, "taviren: --max-memory=MB takes a number of megabytes", 2},
      {{"--version"}, "JPEG Viewer TAVIREN for PC-9801  Ver 1.04", 0},
      {{"--help"}, "JPEG Viewer TAVIREN for PC-9801  Ver 1.04", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const test::RunResult r = run_taviren(c.args);
    const std::string& said = c.exit_code == 0 ? r.out : r.err;
    EXPECT_EQ(said.rfind(c.expected_start, 0), 0u) << said;
    if (c.exit_code != 0) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
  // --help shows the viewer's usage and then the port's options.
  const std::string help = run_taviren({"--help"}).out;
  EXPECT_NE(help.find(test::sjis("使用法 : TAVIREN [options] filename\n")), std::string::npos);
  EXPECT_NE(help.find("--pages=PREFIX"), std::string::npos);
}

// The port's numbers are decimal digits (seconds with a point): a sign, a
// blank, a base prefix or an exponent, which strtol and strtod would read,
// is refused, and so is an empty value.
TEST(HostOptions, NumbersAreDecimalDigitsAlone) {
  const std::string threads = "taviren: --threads=N takes a number from 1 to 64\n";
  const std::string seconds = "taviren: --slideshow=SECONDS takes a number of seconds above 0 (up to 86400)\n";
  struct Case {
    const char* option;
    const std::string& refusal;  // "" when the option is taken
  };
  const std::string taken;
  const Case cases[] = {
      {"--threads=4", taken},          {"--threads=004", taken},         {"--threads=64", taken},
      {"--threads=", threads},         {"--threads=+4", threads},        {"--threads= 4", threads},
      {"--threads=4 ", threads},       {"--threads=0x4", threads},       {"--threads=-1", threads},
      {"--threads=65", threads},       {"--threads=18446744073709551620", threads},
      {"--slideshow=5", taken},        {"--slideshow=2.5", taken},       {"--slideshow=.5", taken},
      {"--slideshow=86400", taken},    {"--slideshow=", seconds},        {"--slideshow=0x10", seconds},
      {"--slideshow=+5", seconds},     {"--slideshow= 5", seconds},      {"--slideshow=1e1", seconds},
      {"--slideshow=inf", seconds},    {"--slideshow=1.2.5", seconds},   {"--slideshow=.", seconds},
      {"--slideshow=0.0", seconds},    {"--slideshow=86400.5", seconds},
  };
  test::TempDir dir;
  const std::string missing = dir.file("missing.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const test::RunResult r = run_taviren({"--display=none", "-i0", c.option, missing});
    EXPECT_EQ(r.exit_code, 2);
    if (c.refusal.empty()) {
      // Taken: the viewer runs, and fails on the missing file.
      EXPECT_EQ(r.out.rfind(test::kBanner, 0), 0u) << r.out;
      EXPECT_EQ(r.err, "taviren: cannot open " + missing + ": No such file or directory\n");
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.refusal);
    }
  }
}

TEST(HostOptions, NeverReachTheViewersParser) {
  test::TempDir dir;
  const std::string name = dir.write("p.jpg", test::soi() + test::eoi());
  const test::RunResult r = run_taviren({"-i0", "-m1", "--charset=sjis", name});
  EXPECT_EQ(r.exit_code, 0);
  // No picture was set up, so --pages writes nothing.
  const test::RunResult none = run_taviren({"-i0", "-m1", "--pages=" + dir.file("p"), name});
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_FALSE(test::file_exists(dir.file("p-0.png")));
}

}  // namespace
}  // namespace taviren
