// The licence: LICENSE is the MIT License with the project's copyright line,
// and the Debian copyright file and the README say the same.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr const char* copyrightLine = "Copyright (c) 2026 the Trovik developers";

// The MIT License's terms as the Open Source Initiative gives them.
constexpr const char* mitTerms =
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of this software and associated documentation files (the \"Software\"), to deal\n"
    "in the Software without restriction, including without limitation the rights\n"
    "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n"
    "copies of the Software, and to permit persons to whom the Software is\n"
    "furnished to do so, subject to the following conditions:\n"
    "\n"
    "The above copyright notice and this permission notice shall be included in all\n"
    "copies or substantial portions of the Software.\n"
    "\n"
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR\n"
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE\n"
    "AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER\n"
    "LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,\n"
    "OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE\n"
    "SOFTWARE.\n";

TEST(License, TheLicenseFileIsTheMitLicense) {
  EXPECT_EQ(FileText(TROVIK_SOURCE_DIR "/LICENSE"), std::string("MIT License\n\n") + copyrightLine + "\n\n" + mitTerms);
}

// A machine-readable Debian copyright file: the terms as a License paragraph's
// text, each line after a blank and an empty line as " .".
TEST(License, TheDebianCopyrightFileGivesTheSameTerms) {
  std::string copyright = FileText(TROVIK_SOURCE_DIR "/tools/package/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  EXPECT_NE(copyright.find("Files: *\nCopyright: 2026 the Trovik developers\nLicense: Expat\n"), std::string::npos);
  std::string paragraph = "\nLicense: Expat\n";
  std::istringstream terms(mitTerms);
  for (std::string line; std::getline(terms, line);) paragraph += line.empty() ? " .\n" : " " + line + "\n";
  EXPECT_NE(copyright.find(paragraph), std::string::npos) << copyright;
}

TEST(License, TheReadmeSaysSo) {
  std::string readme = FileText(TROVIK_SOURCE_DIR "/README.md");
  EXPECT_NE(readme.find("MIT License"), std::string::npos);
  EXPECT_NE(readme.find(copyrightLine), std::string::npos);
  EXPECT_NE(readme.find("`trovik --version` says so"), std::string::npos);
}

}  // namespace
