// The bash completion, tools/completion/trovik, driven as bash drives it:
// COMP_WORDS and COMP_CWORD set, the function called with the word readline
// hands it (an opening quote already taken off), and COMPREPLY read back.
// compopt is stood in for, to see that the names go back as file names,
// which readline then quotes as the line needs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "headless.h"
#include "imagebuilder.h"
#include "run.h"

namespace {

// The script as it is installed: its tables written from the command table.
const std::string completion = std::string(TROVIK_BUILD_DIR) + "/completion/trovik";

// The script run with the completion loaded: it prints COMPREPLY a line each,
// then "options:" and what compopt was given.
constexpr const char* driver = R"(
compopt() { options+=" $*"; }
. "$0"
COMP_CWORD=$1
shift
word=$1
shift
COMP_WORDS=("$@")
COMP_LINE="${COMP_WORDS[*]}"
_trovik trovik "$word" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
echo "options:$options"
)";

struct Completed {
  std::vector<std::string> offered;  // sorted
  std::string options;
};

// Completes the last of the words, with the word readline gives.
Completed Complete(const std::string& directory, const std::string& bin, const std::vector<std::string>& words,
                   const std::string& readlineWord) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    if (chdir(directory.c_str()) != 0) _exit(127);
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    setenv("HOME", directory.c_str(), 1);
    std::vector<std::string> copies = {
        "bash", "--norc", "--noprofile", "-c", driver, completion, std::to_string(words.size() - 1), readlineWord};
    copies.insert(copies.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv("/bin/bash", argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  waitpid(child, nullptr, 0);
  Completed completed;
  for (const std::string& line : testsupport::Lines(text)) {
    if (line.rfind("options:", 0) == 0) {
      completed.options = line.substr(8);
    } else if (!line.empty()) {
      completed.offered.push_back(line);
    }
  }
  std::sort(completed.offered.begin(), completed.offered.end());
  return completed;
}

// A directory with images in mixed case, other files, a folder with a blank
// in its name, and trovik on a PATH of its own.
struct Place {
  std::string directory;
  std::string bin;
};

Place MakePlace() {
  Place place;
  place.directory = testsupport::MakeTempDir();
  place.bin = place.directory + "/.bin";
  mkdir(place.bin.c_str(), 0755);
  symlink(TROVIK_BINARY, (place.bin + "/trovik").c_str());
  // Names a real disk holds: blanks, a quote, wildcard characters.
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("QUOTES");
  diskbuilder::AddFile(disk, "JC v4.0T", 'B', 10, 300);
  diskbuilder::AddFile(disk, "TEST'93", 'B', 10, 200);
  diskbuilder::AddFile(disk, "* FUT! *", 'B', 10, 100);
  diskbuilder::AddFile(disk, "say\"hi\"", 'C', 32768, 100);
  diskbuilder::AddFile(disk, "boot", 'B', 10, 100);
  std::vector<uint8_t> image = diskbuilder::TrdBytes(disk);
  diskbuilder::WriteFileBytes(place.directory + "/Mixed.Trd", image);
  diskbuilder::WriteFileBytes(place.directory + "/MIXED.SCL", {});
  diskbuilder::WriteFileBytes(place.directory + "/mixed.$B", {});
  diskbuilder::WriteFileBytes(place.directory + "/mixed.txt", {});
  mkdir((place.directory + "/My Games").c_str(), 0755);
  diskbuilder::WriteFileBytes(place.directory + "/My Games/game.trd", image);
  return place;
}

struct Case {
  std::vector<std::string> words;
  std::string readlineWord;
  std::vector<std::string> offered;
  bool asFileNames;
};

// Each case completed in the place: what is offered, and whether as file names.
template <std::size_t count>
void ExpectOffered(const Place& place, const Case (&cases)[count]) {
  for (const Case& item : cases) {
    std::string line;
    for (const std::string& word : item.words) line += word + " ";
    Completed completed = Complete(place.directory, place.bin, item.words, item.readlineWord);
    std::vector<std::string> expected = item.offered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(completed.offered, expected) << line;
    EXPECT_EQ(completed.options.find("-o filenames") != std::string::npos, item.asFileNames) << line;
  }
}

TEST(Completion, NamesInsideImagesAndImagesInAnyCase) {
  Place place = MakePlace();
  const std::vector<std::string> all = {"* FUT! *.B", "JC v4.0T.B", "TEST'93.B", "boot.B", "say\"hi\".C"};
  const Case cases[] = {
      // The names inside an image, whole, blanks and quotes and all.
      {{"trovik", "view", "Mixed.Trd", "J"}, "J", {"JC v4.0T.B"}, true},
      {{"trovik", "view", "Mixed.Trd", "'J"}, "J", {"JC v4.0T.B"}, true},
      {{"trovik", "view", "Mixed.Trd", "JC\\ v"}, "JC\\ v", {"JC v4.0T.B"}, true},
      {{"trovik", "view", "Mixed.Trd", "\"JC v"}, "JC v", {"JC v4.0T.B"}, true},
      {{"trovik", "view", "Mixed.Trd", "'TEST'\\''"}, "TEST'\\''", {"TEST'93.B"}, true},
      {{"trovik", "view", "Mixed.Trd", "TEST\\'"}, "TEST\\'", {"TEST'93.B"}, true},
      {{"trovik", "view", "Mixed.Trd", "\"say\\\""}, "say\\\"", {"say\"hi\".C"}, true},
      {{"trovik", "extract", "Mixed.Trd", "\\*"}, "\\*", {"* FUT! *.B"}, true},
      {{"trovik", "extract", "Mixed.Trd", ""}, "", all, true},
      {{"trovik", "extract", "--hobeta", "-C", "My\\ Games", "Mixed.Trd", "b"}, "b", {"boot.B"}, true},
      {{"trovik", "view", "--as", "hex", "'Mixed.Trd'", "b"}, "b", {"boot.B"}, true},
      {{"trovik", "view", "My\\ Games/game.trd", "T"}, "T", {"TEST'93.B"}, true},
      {{"trovik", "view", "~/My\\ Games/game.trd", "T"}, "T", {"TEST'93.B"}, true},
      // Images by their extension in any case, and directories.
      {{"trovik", "M"}, "M", {"MIXED.SCL", "Mixed.Trd", "My Games"}, true},
      {{"trovik", "list", "mi"}, "mi", {"mixed.$B"}, true},
      {{"trovik", "check", "My"}, "My", {"My Games"}, true},
      {{"trovik", "view", "'My G"}, "My G", {"My Games"}, true},
      // Commands, options and the views stay as they were.
      {{"trovik", "ch"}, "ch", {"check"}, true},
      {{"trovik", "list", "--j"}, "--j", {"--json"}, false},
      {{"trovik", "view", "--as", "s"}, "s", {"screen"}, false},
      // --color takes a word, which is not the image.
      {{"trovik", "view", "--color", "never", "Mixed.Trd", "b"}, "b", {"boot.B"}, true},
      {{"trovik", "view", "--color", ""}, "", {"always", "auto", "never"}, false},
      {{"trovik", "check", "--color", "a"}, "a", {"always", "auto"}, false},
      {{"trovik", "check", "--c"}, "--c", {"--color"}, false},
  };
  ExpectOffered(place, cases);
}

// The commands trovik --help lists, and each one's options as its --help
// shows them: what a user is told the program takes.
std::vector<std::string> HelpCommands() {
  std::vector<std::string> commands;
  bool inList = false;
  for (const std::string& line : testsupport::Lines(testsupport::RunProgram({"--help"}).out)) {
    if (line.rfind("Commands", 0) == 0) {
      inList = true;
    } else if (inList && line.empty()) {
      break;
    } else if (inList) {
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return commands;
}

std::vector<std::string> HelpOptions(const std::string& command) {
  std::vector<std::string> options;
  bool inOptions = false;
  for (const std::string& line : testsupport::Lines(testsupport::RunProgram({command, "--help"}).out)) {
    if (line == "Options:") {
      inOptions = true;
    } else if (inOptions && line.empty()) {
      break;
    } else if (inOptions && line.rfind("  -", 0) == 0) {
      std::string spellings = line.substr(2, line.find(' ', 2) - 2);
      for (std::size_t at = 0; at != std::string::npos;) {
        std::size_t comma = spellings.find(',', at);
        options.push_back(spellings.substr(at, comma == std::string::npos ? comma : comma - at));
        at = comma == std::string::npos ? comma : comma + 1;
      }
    }
  }
  std::sort(options.begin(), options.end());
  return options;
}

// Every option a command's --help shows is offered after "-", and none it
// hides (list --extfs and rm --extfs are Midnight Commander's).
TEST(Completion, OffersEveryOptionOfEveryCommandAndNoHiddenOne) {
  Place place = MakePlace();
  std::vector<std::string> commands = HelpCommands();
  ASSERT_EQ(commands.size(), 13u);
  for (const std::string& command : commands) {
    std::vector<std::string> options = HelpOptions(command);
    ASSERT_FALSE(options.empty()) << command;
    Completed completed = Complete(place.directory, place.bin, {"trovik", command, "-"}, "-");
    EXPECT_EQ(completed.offered, options) << command;
    EXPECT_EQ(std::count(completed.offered.begin(), completed.offered.end(), "--extfs"), 0) << command;
  }
  Completed commandsOffered = Complete(place.directory, place.bin, {"trovik", "zz"}, "zz");
  EXPECT_TRUE(commandsOffered.offered.empty());
}

TEST(Completion, WhatAnOptionTakes) {
  Place place = MakePlace();
  const Case cases[] = {
      {{"trovik", "new", "--tracks", ""}, "", {"40", "80"}, false},
      {{"trovik", "new", "--sides", ""}, "", {"1", "2"}, false},
      {{"trovik", "view", "--as", ""}, "", {"asm", "basic", "hex", "screen", "text"}, false},
      // A name of one's own: nothing is offered, and the word after it is the image.
      {{"trovik", "add", "--name", ""}, "", {}, false},
      {{"trovik", "add", "--name", "x.C", "Mixed.Trd", "mixed.t"}, "mixed.t", {"mixed.txt"}, true},
      {{"trovik", "extract", "-C", "My"}, "My", {"My Games"}, true},
      {{"trovik", "extract", "--tap", "mixed.t"}, "mixed.t", {"mixed.txt"}, true},
  };
  ExpectOffered(place, cases);
}

// Tapes and archives are images to trovik: they are offered where an image
// goes, and other files are not.
TEST(Completion, OffersTapesAndArchivesAsImages) {
  Place place = MakePlace();
  const std::vector<std::string> images = {"t.tap", "t.TAP",    "t.tzx", "t.pzx", "t.zip", "t.7z", "t.rar",
                                           "t.tar", "t.tar.gz", "t.tgz", "t.gz",  "t.xz",  "t.bz2"};
  for (const std::string& name : images) diskbuilder::WriteFileBytes(place.directory + "/" + name, {});
  diskbuilder::WriteFileBytes(place.directory + "/t.doc", {});
  std::vector<std::string> expected = images;
  std::sort(expected.begin(), expected.end());
  for (const char* command : {"list", "check", "extract", "view", "copy"}) {
    EXPECT_EQ(Complete(place.directory, place.bin, {"trovik", command, "t"}, "t").offered, expected) << command;
  }
  EXPECT_EQ(Complete(place.directory, place.bin, {"trovik", "t"}, "t").offered, expected);
}

// After --deleted the names of deleted files are offered too, as list
// --deleted shows them; without it, only the live files'.
TEST(Completion, OffersDeletedNamesAfterDeleted) {
  Place place = MakePlace();
  diskbuilder::Disk disk = diskbuilder::EmptyDisk("DELETED");
  diskbuilder::AddFile(disk, "gone", 'B', 10, 100);
  diskbuilder::AddFile(disk, "kept", 'C', 32768, 100);
  diskbuilder::DeleteFile(disk, 1);
  diskbuilder::WriteFileBytes(place.directory + "/deleted.trd", diskbuilder::TrdBytes(disk));
  // TR-DOS puts 0x01 over a deleted file's first letter; list shows it as
  // code page 437 does, a smiling face (U+263A).
  const std::string shown = "\u263Aone.B";
  EXPECT_EQ(Complete(place.directory, place.bin, {"trovik", "rename", "--deleted", "deleted.trd", ""}, "").offered,
            (std::vector<std::string>{"kept.C", shown}));
  EXPECT_EQ(Complete(place.directory, place.bin, {"trovik", "rename", "deleted.trd", ""}, "").offered,
            (std::vector<std::string>{"kept.C"}));
  EXPECT_EQ(Complete(place.directory, place.bin, {"trovik", "extract", "--deleted", "deleted.trd", ""}, "").offered,
            (std::vector<std::string>{"kept.C", shown}));
}

}  // namespace
