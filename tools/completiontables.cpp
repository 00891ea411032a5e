// Writes the bash completion: the script tools/completion/trovik with its
// tables filled in from the command table (cli/commandtable.cpp), so that
// every command and every option the program knows is offered, as CLI11
// knows it, and nothing else, and the images by the extensions of the
// format table (image/formattable.h). Run at build time:
//   completiontables TEMPLATE OUT
// The line "# @TABLES@" of TEMPLATE becomes the tables. An option hidden
// from --help (CLI11's empty group: list --extfs, rm --extfs, for Midnight
// Commander) is left out.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "image/formattable.h"

namespace {

constexpr std::string_view marker = "# @TABLES@";

// What an option's argument is, as the script's _trovik_option_argument
// tells it: "dir", "file", "words W1 W2 ..." (a validator's set), "value"
// (anything: nothing is offered).
std::string ArgumentKind(const CLI::Option& option) {
  std::string type = option.get_type_name();
  std::size_t set = type.find(":{");
  if (set != std::string::npos && type.back() == '}') {
    std::string words = type.substr(set + 2, type.size() - set - 3);
    for (char& c : words) {
      if (c == ',') c = ' ';
    }
    return "words " + words;
  }
  std::string name = type.substr(0, type.find(':'));
  if (name == "DIR") return "dir";
  if (name == "OUT" || name == "FILE") return "file";
  return "value";
}

// The shell patterns of every extension the format table reads, "*.trd |
// *.\$?": a name of any of them, in any case, is offered as an image.
std::string ImagePatterns() {
  std::string patterns;
  for (const image::FormatRow& row : image::FormatTable()) {
    for (std::string_view extension : row.extensions) {
      if (extension.empty()) continue;
      std::string pattern = "*";
      for (char c : extension) pattern += c == '$' ? std::string("\\$") : std::string(1, c);
      patterns += (patterns.empty() ? "" : " | ") + pattern;
    }
  }
  return patterns;
}

std::string Tables() {
  std::ostringstream commands, options, arguments;
  for (const cli::Command& command : cli::Commands()) {
    CLI::App app(std::string(command.summary), std::string(command.name));
    command.setUp(app);
    std::string name(command.name);
    commands << (commands.tellp() > 0 ? " " : "") << name;
    std::string names;
    for (const CLI::Option* option : app.get_options()) {
      if (option->get_group().empty() || option->get_positional()) continue;
      std::string spellings;
      for (const std::string& s : option->get_snames()) spellings += " -" + s;
      for (const std::string& l : option->get_lnames()) spellings += " --" + l;
      names += spellings;
      if (option->get_expected_max() == 0) continue;  // a flag
      std::string patterns;
      std::istringstream each(spellings);
      for (std::string spelling; each >> spelling;) {
        patterns += (patterns.empty() ? "'" : " | '") + name + " " + spelling + "'";
      }
      arguments << "    " << patterns << ") echo '" << ArgumentKind(*option) << "' ;;\n";
    }
    options << "    " << name << ") echo '" << names.substr(1) << "' ;;\n";
  }
  return "# The tables, written from the command table (cli/commandtable.cpp) by\n"
         "# tools/completiontables.cpp when Trovik is built.\n"
         "_trovik_commands='" +
         commands.str() +
         "'\n\n"
         "# The options of a command, as its --help shows them.\n"
         "_trovik_options() {\n  case \"$1\" in\n" +
         options.str() +
         "  esac\n}\n\n"
         "# What the argument of a command's option is: dir, file, words and the\n"
         "# words it takes, or value; nothing for an option that takes none.\n"
         "_trovik_option_argument() {\n  case \"$1 $2\" in\n" +
         arguments.str() +
         "  esac\n}\n\n"
         "# Whether the name is of a disk image, a Hobeta file or a tape, by its\n"
         "# extension (as the format table has them) in any case.\n"
         "_trovik_is_format() {\n  case \"${1,,}\" in\n    " +
         ImagePatterns() + ") return 0 ;;\n  esac\n  return 1\n}";
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if (argumentCount != 3) {
    std::cerr << "usage: completiontables TEMPLATE OUT\n";
    return 2;
  }
  std::ifstream in(arguments[1]);
  std::ostringstream script;
  bool filled = false;
  for (std::string line; std::getline(in, line);) {
    if (line == marker) {
      script << Tables() << "\n";
      filled = true;
    } else {
      script << line << "\n";
    }
  }
  if (!in.eof() || !filled) {
    std::cerr << "completiontables: " << arguments[1] << ": no line \"" << marker << "\" to fill\n";
    return 1;
  }
  std::string temporary = std::string(arguments[2]) + ".new";
  std::ofstream out(temporary);
  out << script.str();
  out.close();
  if (!out || std::rename(temporary.c_str(), arguments[2]) != 0) {
    std::cerr << "completiontables: " << arguments[2] << ": not written\n";
    return 1;
  }
  return 0;
}
