// What the first argument of trovik asks for, before any parsing: the
// viewer (trovik IMAGE, and its usage line), a command, help, the version,
// or a slip to be told plainly rather than met with "Wrong file!".
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace cli {

enum class FirstWord {
  Viewer,         // no argument, "/?", "?", an image, one name that is no image
  Command,        // a command's name
  Help,           // --help, -h, help
  Version,        // --version
  UnknownOption,  // begins with '-' and is no option ("-" and "--" are not options)
  NotACommand,    // a bare word, neither a command nor an existing file, with more after it
};

// The first argument's kind, among the commands named.
FirstWord ClassifyFirstWord(int argumentCount, char** arguments, std::span<const std::string_view> commands);

// The word among words that this one is likely a slip for (a letter or two
// wrong, left out, added or swapped), or empty when none is that close.
std::string_view NearestWord(std::string_view word, std::span<const std::string_view> words);

// "trovik list: unknown option '--jsn'; see 'trovik list --help'" and a line
// feed, then "Did you mean '--json'?" on a line of its own when one of the
// long options (named with their "--") is near. command is "trovik" or
// "trovik NAME"; a value given with "=" is left out of the word.
std::string UnknownOptionText(std::string_view command, std::string_view word,
                              std::span<const std::string_view> longOptions);

// "trovik: 'lst' is not a command; see 'trovik --help'", a line feed, and
// "Did you mean 'trovik list'?" on a line of its own when one is near.
std::string NotACommandText(std::string_view word, std::span<const std::string_view> commands);

}  // namespace cli
