// trovik view: one file of an image on standard output in the views of the
// viewer's F3 (views/choose.h), as UTF-8 text: a BASIC listing, the text, a
// hex dump, code as Z80 assembly (or as JSON lines), or a SCREEN$ as a
// picture; or a SCREEN$ written as a PNG file.
//
// The picture: when standard output is a terminal, the terminal is asked
// whether it shows pictures (views/screenquery.h; its answer awaited for
// waitMs with the terminal in raw mode, which is then put back as it was)
// and, when it answers that it has the kitty graphics protocol or sixels,
// the picture is sent so, at a whole multiple of its size that fits the
// window; elsewhere, and into a pipe, it is character art in the 16 colours,
// scaled to the window (80 x 24 for a pipe). FLASH is shown in its first
// phase. What the view has to say about the bytes (a line cut off, bytes the
// image lacks) goes to standard error after the view, with status 0.
#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/hex.h"
#include "cli/commands.h"
#include "cli/entrytext.h"
#include "cli/graphicsquery.h"
#include "cli/json.h"
#include "cli/listing.h"
#include "cli/output.h"
#include "cli/sources.h"
#include "cli/selection.h"
#include "image/catalogfile.h"
#include "image/open.h"
#include "platform/filewriter.h"
#include "platform/printable.h"
#include "views/basicusr.h"
#include "views/fileview.h"
#include "views/pictures.h"
#include "views/screenart.h"
#include "views/screenpixels.h"
#include "views/screenpng.h"
#include "views/screenquery.h"
#include "views/z80disassembly.h"

namespace cli {

namespace {

std::string Reason(int errnoValue) { return std::strerror(errnoValue); }

// path, and the name in reason, as a terminal may be shown them.
void ComplainAbout(const std::string& path, const std::string& reason) {
  Complain("trovik: " + platform::TerminalSafe(path) + ": " + reason + "\n");
}

// ---------------------------------------------------------------- the file

struct ViewedFile {
  views::FileFacts facts;
  std::span<const uint8_t> bytes;  // what the image holds of it
  std::size_t expected = 0;        // what it should hold
};

ViewedFile FileOf(const image::Disk& disk, const image::CatalogEntry& entry) {
  ViewedFile file;
  file.facts = views::FileFacts{entry.type, entry.start, entry.length, entry.sectorCount, {}};
  image::HeldFile held = image::FileBytes(disk, entry, image::FileMode::Viewed);
  file.bytes = held.bytes;
  file.expected = held.extent.byteCount;
  return file;
}

// Why the file has no such view.
std::string NoViewReason(views::ViewKind kind, const image::CatalogEntry& entry, const ViewedFile& file) {
  if (kind == views::ViewKind::Basic) {
    return "no basic view: it is of type " + TypeText(entry) + ", a BASIC program is of type B";
  }
  return "no screen view: it holds " + std::to_string(std::max<std::size_t>(entry.length, file.bytes.size())) +
         " bytes, a SCREEN$ " + std::to_string(views::screenBytes);
}

// ---------------------------------------------------------------- the terminal

struct Terminal {
  bool isTerminal = false;
  int columns = 80;
  int rows = 24;
  views::CellPixels cell;
  views::ArtMode mode = views::ArtMode::symbols16;
};

// Where the picture goes and in what form: a terminal that colours is asked
// whether it shows pictures; with no colour (--color, NO_COLOR, TERM=dumb,
// a pipe) the symbols come alone.
Terminal OutputTerminal(const ViewOptions& options) {
  Terminal terminal;
  const bool colour = UseColour(options.colour, STDOUT_FILENO);
  if (!colour) terminal.mode = views::ArtMode::symbolsPlain;
  if (!isatty(STDOUT_FILENO)) return terminal;
  terminal.isTerminal = true;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 1) {
    terminal.columns = size.ws_col;
    // One row stays for the shell's prompt after the picture.
    terminal.rows = size.ws_row - 1;
    if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
      terminal.cell = {size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
    }
  }
  if (!colour || PlainTerminal()) return terminal;
  views::GraphicsReply reply = AskTerminal(options.waitMs);
  if (reply.kitty) {
    terminal.mode = views::ArtMode::kitty;
  } else if (reply.sixel) {
    terminal.mode = views::ArtMode::sixel;
  }
  return terminal;
}

// ---------------------------------------------------------------- the views

std::string ViewTextOf(views::ViewKind kind, const ViewedFile& file, std::vector<std::string>& notes,
                       const ViewOptions& options) {
  if (kind == views::ViewKind::Screen) {
    Terminal terminal = OutputTerminal(options);
    views::Picture picture = views::ScreenPixels(file.bytes, false).picture;
    views::Art art = views::ScreenArt(picture, terminal.columns, terminal.rows, terminal.mode, terminal.cell);
    if (art.bytes.empty() && !views::PicturesUnavailable().empty()) notes.push_back(views::PicturesUnavailable());
    if (file.bytes.size() < views::screenBytes) {
      notes.push_back("the image holds " + std::to_string(file.bytes.size()) + " of the screen's " +
                      std::to_string(views::screenBytes) + " bytes");
    }
    return art.bytes.empty() ? art.bytes : art.bytes + "\n";
  }
  if (kind == views::ViewKind::Asm) {
    if (file.bytes.size() < file.expected) {
      notes.push_back("the image holds " + std::to_string(file.bytes.size()) + " of the file's " +
                      std::to_string(file.expected) + " bytes");
    }
    return views::AsmSource(views::Disassemble(file.bytes, file.facts.start, file.facts.entryPoints));
  }
  // The hex dump byte for byte as hexdump -C -v prints it, for scripts that compare.
  views::ViewText text = views::FileViewText(kind, file.facts, file.bytes, file.expected, 0, views::HexGlyphs::hexdump);
  notes = std::move(text.notes);
  std::string out;
  for (const views::Line& line : text.lines) out += views::Utf8(line) + "\n";
  return out;
}

// The asm view as JSON lines: address, bytes in hex, label, text, comment
// and kind of each line of the file's bytes.
std::string AsmJson(const ViewedFile& file) {
  views::Disassembly disassembly = views::Disassemble(file.bytes, file.facts.start, file.facts.entryPoints);
  std::string out;
  for (const views::AsmLine& line : disassembly.lines) {
    std::string bytes;
    for (uint8_t byte : file.bytes.subspan(line.offset, line.size)) bytes += base::Hex(byte, 2).substr(2);
    out += "{\"address\":" + std::to_string(line.address) + ",\"bytes\":\"" + bytes + "\",\"label\":";
    AppendJsonText(out, line.label);
    out += ",\"text\":";
    AppendJsonText(out, line.text);
    out += ",\"comment\":";
    AppendJsonText(out, line.comment);
    out += std::string(",\"kind\":\"") + (line.code ? "code" : "data") + "\"}\n";
  }
  return out;
}

// The directory part of a path ("." for none) and the name in it.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

int WritePng(const ViewOptions& options, const ViewedFile& file) {
  views::PngBytes png = views::EncodePng(views::ScreenPixels(file.bytes, false).picture);
  if (!png.error.empty()) {
    ComplainAbout(options.png, png.error);
    return statusFailed;
  }
  // "-" is standard output, as for other tools; a file of that name is "./-".
  if (options.png == "-") {
    if (isatty(STDOUT_FILENO)) {
      ComplainAbout("standard output", "is a terminal: a PNG goes into a file or a pipe");
      return statusFailed;
    }
    Output out(STDOUT_FILENO);
    out.Add(std::string_view(reinterpret_cast<const char*>(png.bytes.data()), png.bytes.size()));
    return ReportOutputError(out) ? statusFailed : statusDone;
  }
  auto [directoryPath, name] = SplitPath(options.png);
  if (name.empty()) {
    ComplainAbout(options.png, "names a directory, not a file");
    return statusFailed;
  }
  int directory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    ComplainAbout(directoryPath, Reason(errno));
    return statusFailed;
  }
  platform::WriteOutcome error =
      platform::WriteHostFile(directory, name.c_str(), {}, png.bytes, platform::OnExisting(options.force));
  close(directory);
  if (!error.Ok()) {
    Complain(OutputFailureLine(platform::TerminalSafe(options.png), error));
    return statusFailed;
  }
  return statusDone;
}

}  // namespace

int RunView(const ViewOptions& options) {
  if (!options.png.empty() && options.as && *options.as != views::ViewKind::Screen) {
    Complain("trovik: --png writes a SCREEN$; --as " + std::string(views::ViewKindName(*options.as)) +
             " does not go with it\nTry 'trovik view --help'.\n");
    return statusUsage;
  }
  std::string shownImage;
  std::optional<image::Disk> opened = OpenImageToRead(options.image, &shownImage);
  if (!opened) return statusFailed;
  const image::Disk& disk = *opened;
  Selection selection = SelectFiles(disk, {options.name}, options.deleted);
  std::vector<int> numbers = selection.numbers;
  if (numbers.empty()) {
    bool deletedMatch = !selection.deletedMatches.empty() && selection.deletedMatches.front() > 0;
    ComplainAbout(shownImage, "no file matches '" + platform::TerminalSafe(options.name) + "'" +
                                  (deletedMatch ? " (a deleted one does: --deleted takes it)" : ""));
    return statusFailed;
  }
  if (numbers.size() > 1) {
    // Each with its catalog number, which names it alone.
    std::string names;
    for (int number : numbers) {
      names += (names.empty() ? "#" : ", #") + std::to_string(number) + " " +
               DisplayName(disk.catalog[static_cast<std::size_t>(number - 1)]);
    }
    ComplainAbout(shownImage, "'" + platform::TerminalSafe(options.name) + "' matches " +
                                  std::to_string(numbers.size()) + " files (" + names +
                                  "): it must name one ('#N' names file N)");
    return statusFailed;
  }
  const image::CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(numbers.front() - 1)];
  std::string where = shownImage + ": " + DisplayName(entry);
  ViewedFile file = FileOf(disk, entry);
  std::vector<views::ViewKind> kinds = views::ViewsFor(entry.type, entry.length, file.bytes);
  views::ViewKind kind = !options.png.empty() ? views::ViewKind::Screen : options.as ? *options.as : kinds.front();
  if ((options.org || !options.entries.empty() || options.json) && kind != views::ViewKind::Asm) {
    Complain("trovik: --org, --entry and --json go with --as asm\nTry 'trovik view --help'.\n");
    return statusUsage;
  }
  // Any file may be read as code when asked for by name.
  if (kind == views::ViewKind::Asm) {
    if (options.org) file.facts.start = *options.org;
    file.facts.entryPoints = options.entries;
    std::vector<uint16_t> usr = views::UsrAddresses(image::BasicPrograms(disk));
    file.facts.entryPoints.insert(file.facts.entryPoints.end(), usr.begin(), usr.end());
    if (options.json) {
      Output out(STDOUT_FILENO);
      out.Add(AsmJson(file));
      if (ReportOutputError(out)) return statusFailed;
      if (file.bytes.size() < file.expected) {
        ComplainAbout(where, "the image holds " + std::to_string(file.bytes.size()) + " of the file's " +
                                 std::to_string(file.expected) + " bytes");
      }
      return statusDone;
    }
  } else if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
    ComplainAbout(where, NoViewReason(kind, entry, file));
    return statusFailed;
  }
  if (!options.png.empty()) return WritePng(options, file);

  std::vector<std::string> notes;
  Output out(STDOUT_FILENO);
  out.Add(ViewTextOf(kind, file, notes, options));
  if (ReportOutputError(out)) return statusFailed;
  for (const std::string& note : notes) ComplainAbout(where, note);
  return statusDone;
}

Run SetUpView(CLI::App& command) {
  auto options = std::make_shared<ViewOptions>();
  command
      .add_option_function<std::string>(
          "--as", [options](const std::string& word) { options->as = views::ParseViewKind(word); },
          "the view to show (default: the one the file calls for)")
      ->type_name("VIEW")
      ->check(CLI::IsMember({"basic", "screen", "text", "hex", "asm"}, CLI::ignore_case));
  command.add_option("--png", options->png, "write the SCREEN$ as a 256x192 PNG file instead ('-': standard output)")
      ->type_name("OUT")
      ->check(NamesSomething("a file"));
  command.add_flag("-f,--force", options->force, "replace OUT when it exists");
  command.add_flag("--deleted", options->deleted, "NAME may name a deleted file, by its number or the name it had");
  AddColourOption(command, options->colour, "a SCREEN$");
  command.add_option("--wait", options->waitMs, "ms a terminal may take to answer the picture query (200)")
      ->type_name("MS")
      ->check(CLI::Range(0, 60000));
  command.add_option("--org", options->org, "asm: the address of the file's first byte (default: its start field)")
      ->type_name("ADDRESS");
  command.add_option("--entry", options->entries, "asm: an address where the code is entered too (repeatable)")
      ->type_name("ADDRESS")
      ->allow_extra_args(false);
  command.add_flag("--json", options->json, "asm: one JSON object per line of the file's bytes");
  command.add_option("IMAGE", options->image, "the disk image")->required()->type_name("");
  command.add_option("NAME", options->name, "the file as list shows it, 'boot.B', or '#3': file 3; wildcards too")
      ->required()
      ->type_name("");
  command.footer(Wrapped(
      "The view as UTF-8 text on standard output: a BASIC program as the Spectrum lists it, with its autostart line and variables; a text with its lines as they are; a hex dump as hexdump -C; a SCREEN$ as character art in 16 colours, or as sixels or a kitty image on a terminal that answers that it has them; code (--as asm) as Z80 assembly that sjasmplus assembles back to the file's bytes. "
      "Code is told from data by following it from the file's first byte, each --entry and every address a BASIC program of the image gives to USR; an ADDRESS is decimal, or hex as 0x8000. "
      "Notes on the bytes go to standard error. "
      "Exit status: 0 shown or written, 1 failed, 2 a usage error."));
  return [options] { return RunView(*options); };
}

}  // namespace cli
