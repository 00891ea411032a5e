// When the commands colour what they write, as GNU tools have it: --color=
// auto (the default), always or never. auto colours only a terminal, and
// not when NO_COLOR is set to anything but the empty string (no-color.org)
// or TERM is unset or "dumb".
#pragma once
#include <string_view>

namespace cli {

enum class ColourWhen : unsigned char { automatic, always, never };

// "auto", "always", "never".
ColourWhen ParseColourWhen(std::string_view word);

// Whether to colour what goes to the file descriptor.
bool UseColour(ColourWhen when, int file);

// Whether the terminal's TERM says it shows nothing but plain text: unset or
// "dumb". Such a terminal is asked nothing either.
bool PlainTerminal();

}  // namespace cli
