// The command line of trovik: list, extract, check, convert and view for scripts
// and file managers, --help and --version. One argument that is none of
// these is an image for the full-screen viewer, which main() starts instead.
#pragma once
#include <string>

namespace cli {

// Whether the arguments are for the command line: the first one names a
// subcommand, or is --help, -h, help or --version, or is a slip the command
// line tells of (an unknown option, a word that is no command with more
// after it). Everything else is the viewer's.
bool IsCommandLine(int argumentCount, char** arguments);

// Parses the arguments, runs the subcommand and returns the exit status:
// 0 done, 1 failed (for check: findings), 2 a usage error (for check: an
// image that cannot be read). Help and the version go to standard output.
int RunCommandLine(int argumentCount, char** arguments);

// "trovik 0.3".
const char* VersionLine();

// What --version prints: that line, the copyright and the licence.
std::string VersionText();

}  // namespace cli
