// cmake --install as a user runs it: a stripped program, the man page
// gzipped, the licence and changelog beside it, and the mc backend where mc
// looks or a word on where that is.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "headless.h"

namespace {

// The command's standard output and error together, and its exit status.
struct ShellResult {
  int status;
  std::string output;
};

ShellResult Shell(const std::string& command) {
  ShellResult result{-1, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat facts {};
  return stat(path.c_str(), &facts) == 0;
}

// Installs the test build under the prefix as the README says to, for a user
// whose home is home (mc reads its places from HOME).
ShellResult Install(const std::string& home, const std::string& prefix) {
  return Shell("env -u XDG_DATA_HOME HOME=" + home +
               " " TROVIK_CMAKE " --install " TROVIK_BUILD_DIR " --strip --prefix " + prefix);
}

TEST(Install, TheReadmesInstallStrips) {
  EXPECT_NE(FileText(TROVIK_SOURCE_DIR "/README.md").find("cmake --install build --strip"), std::string::npos);
}

TEST(Install, TheProgramIsStrippedAndTheDocumentsAreInPlace) {
  std::string root = testsupport::MakeTempDir();
  std::string prefix = root + "/usr/local";
  ShellResult installed = Install(root + "/home", prefix);
  ASSERT_EQ(installed.status, 0) << installed.output;
  // readelf, an independent reader of the binary, names its sections.
  ShellResult sections = Shell("readelf -S -W " + prefix + "/bin/trovik");
  ASSERT_EQ(sections.status, 0) << sections.output;
  for (const char* section : {".symtab", ".debug_info", ".debug_line", ".comment", ".note "}) {
    EXPECT_EQ(sections.output.find(section), std::string::npos) << section << "\n" << sections.output;
  }
  ShellResult manual = Shell("gzip -dc " + prefix + "/share/man/man1/trovik.1.gz");
  EXPECT_EQ(manual.status, 0);
  EXPECT_EQ(manual.output, FileText(TROVIK_SOURCE_DIR "/man/trovik.1"));
  EXPECT_EQ(FileText(prefix + "/share/doc/trovik/copyright"), FileText(TROVIK_SOURCE_DIR "/tools/package/copyright"));
  ShellResult changelog = Shell("gzip -dc " + prefix + "/share/doc/trovik/changelog.gz");
  EXPECT_EQ(changelog.output, FileText(TROVIK_SOURCE_DIR "/tools/package/changelog"));
}

// groff, the formatter man runs, finds nothing to warn of in the manual
// (a stray control byte, an unknown request or escape).
TEST(Install, TheManualFormatsWithoutAWarning) {
  if (Shell("command -v groff").output.empty()) GTEST_SKIP() << "groff is not installed";
  ShellResult formatted = Shell("groff -man -ww -z " TROVIK_SOURCE_DIR "/man/trovik.1");
  EXPECT_EQ(formatted.status, 0);
  EXPECT_EQ(formatted.output, "");
}

// Debian's mc looks in /usr/lib/mc/extfs.d and in ~/.local/share/mc/extfs.d
// (mc -F lists them); an install elsewhere says so and how to link it in.
TEST(Install, TheMcBackendIsWhereMcLooksOrTheInstallSaysWhereThatIs) {
  struct Case {
    const char* prefixBelowRoot;
    bool told;
  };
  for (const Case& item : {Case{"/usr/local", true}, Case{"/opt/trovik", true}, Case{"/home/.local", false}}) {
    std::string root = testsupport::MakeTempDir();
    std::string prefix = root + item.prefixBelowRoot;
    ShellResult installed = Install(root + "/home", prefix);
    ASSERT_EQ(installed.status, 0) << installed.output;
    std::string backend = prefix + "/share/mc/extfs.d/trovik";
    EXPECT_TRUE(Exists(backend)) << installed.output;
    std::string told =
        "Midnight Commander looks for extfs backends in /usr/lib/mc/extfs.d and ~/.local/share/mc/extfs.d, "
        "not in " +
        prefix +
        "/share/mc/extfs.d; to browse images in mc, link the backend into one of them:\n"
        "     mkdir -p ~/.local/share/mc/extfs.d && ln -s " +
        backend + " ~/.local/share/mc/extfs.d/\n";
    if (item.told) {
      EXPECT_NE(installed.output.find(told), std::string::npos) << installed.output;
    } else {
      EXPECT_EQ(installed.output.find("Midnight Commander"), std::string::npos) << installed.output;
    }
  }
}

}  // namespace
