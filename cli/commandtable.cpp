// The table of commands. Adding one: write cli/NAMEcommand.cpp with its
// options, its run and `Run SetUpNAME(CLI::App& command)` (see
// cli/listcommand.cpp), then declare that set-up here and give it a row, in
// the place trovik --help is to list it. The viewer keeps the bare form,
// trovik IMAGE.
#include "cli/commands.h"

namespace cli {

Run SetUpList(CLI::App& command);
Run SetUpExtract(CLI::App& command);
Run SetUpCheck(CLI::App& command);
Run SetUpConvert(CLI::App& command);
Run SetUpView(CLI::App& command);
Run SetUpNew(CLI::App& command);
Run SetUpAdd(CLI::App& command);
Run SetUpRemove(CLI::App& command);
Run SetUpRename(CLI::App& command);
Run SetUpLabel(CLI::App& command);
Run SetUpMove(CLI::App& command);
Run SetUpCopy(CLI::App& command);
Run SetUpBasic(CLI::App& command);

namespace {

constexpr Command commands[] = {
    {"list", "list the files of images, as lines or as JSON", SetUpList},
    {"extract", "write files of an image into a directory", SetUpExtract},
    {"check", "report what is wrong with images, with a map of the disk", SetUpCheck},
    {"convert", "write an image in another format", SetUpConvert},
    {"view", "show a file: a BASIC listing, a SCREEN$, a text, a hex dump", SetUpView},
    {"new", "make a freshly formatted disk image", SetUpNew},
    {"add", "put files onto an image, as TR-DOS's SAVE does", SetUpAdd},
    {"rm", "delete files of an image, as TR-DOS's ERASE does", SetUpRemove},
    {"rename", "rename a file of an image, or bring a deleted one back", SetUpRename},
    {"label", "set an image's disk label", SetUpLabel},
    {"move", "close up the gaps deleted files leave, as TR-DOS's MOVE does", SetUpMove},
    {"copy", "copy files of any image onto another", SetUpCopy},
    {"basic", "make a BASIC program's bytes from its text", SetUpBasic},
};

}  // namespace

std::span<const Command> Commands() { return commands; }

}  // namespace cli
