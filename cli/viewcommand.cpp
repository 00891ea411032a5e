#include "cli/viewcommand.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <span>

#include "extract/filedata.h"
#include "extract/writefile.h"
#include "image/open.h"
#include "platform/render.h"
#include "views/fileview.h"
#include "views/screenart.h"
#include "views/screenpixels.h"
#include "views/screenpng.h"
#include "views/screenquery.h"

namespace cli {

namespace {

// ---------------------------------------------------------------- output

int WriteAll(int file, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(file, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void Complain(const std::string& path, const std::string& reason) {
  WriteAll(STDERR_FILENO, "trovik: " + path + ": " + reason + "\n");
}

std::string Glyphs(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t byte : bytes) {
    char glyph[3];
    text.append(glyph, static_cast<std::size_t>(platform::Cp437Utf8(byte, glyph)));
  }
  return text;
}

// ---------------------------------------------------------------- names

// The type, or the three-letter extension.
std::string TypePart(const image::CatalogEntry& entry) {
  if (!image::ThreeLetterExtension(entry)) return Glyphs(std::span<const uint8_t>(&entry.type, 1));
  uint8_t extension[3] = {entry.type, static_cast<uint8_t>(entry.start & 0xFF), static_cast<uint8_t>(entry.start >> 8)};
  return Glyphs(extension);
}

// As the viewer's list has it: all 8 name bytes, the full stop, three more.
std::string ListName(const image::CatalogEntry& entry) {
  std::string type = TypePart(entry);
  if (!image::ThreeLetterExtension(entry)) type += "  ";
  return Glyphs(entry.name) + "." + type;
}

// The pattern as ViewName writes names: no blanks before its last full stop
// nor at its end.
std::string CompactPattern(std::string pattern) {
  while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
  std::size_t dot = pattern.rfind('.');
  if (dot == std::string::npos) return pattern;
  std::size_t start = dot;
  while (start > 0 && pattern[start - 1] == ' ') --start;
  return pattern.erase(start, dot - start);
}

// Names are UTF-8 glyphs: a ? or [...] of a pattern stands for one of them,
// whatever the locale of the process.
class Utf8Matching {
 public:
  Utf8Matching() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {
    if (utf8_ != static_cast<locale_t>(0)) before_ = uselocale(utf8_);
  }
  ~Utf8Matching() {
    if (utf8_ == static_cast<locale_t>(0)) return;
    uselocale(before_);
    freelocale(utf8_);
  }
  Utf8Matching(const Utf8Matching&) = delete;
  Utf8Matching& operator=(const Utf8Matching&) = delete;

 private:
  locale_t utf8_;
  locale_t before_ = static_cast<locale_t>(0);
};

bool Matches(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

// ---------------------------------------------------------------- the file

struct ViewedFile {
  views::FileFacts facts;
  std::span<const uint8_t> bytes;  // what the image holds of it
  std::size_t expected = 0;        // what it should hold
};

ViewedFile FileOf(const image::Disk& disk, const image::CatalogEntry& entry) {
  ViewedFile file;
  file.facts = views::FileFacts{entry.type, entry.start, entry.length, entry.sectorCount};
  extract::FileExtent extent = extract::ExtentOf(entry, extract::Mode::Raw);
  extent.byteCount = static_cast<uint32_t>(views::ViewedBytes(file.facts, extent.byteCount));
  uint32_t held = extract::HeldBytes(disk, extent);
  if (held > 0) file.bytes = std::span<const uint8_t>(disk.data.data() + extent.position, held);
  file.expected = extent.byteCount;
  return file;
}

// Why the file has no such view.
std::string NoViewReason(views::ViewKind kind, const image::CatalogEntry& entry, const ViewedFile& file) {
  if (kind == views::ViewKind::Basic) {
    return "no basic view: it is of type " + Glyphs(std::span<const uint8_t>(&entry.type, 1)) +
           ", a BASIC program is of type B";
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

// Asks the terminal behind standard output what it shows: the graphics
// query written, the answer read in raw mode for at most timeoutMs, the
// terminal's settings put back. The signals that would end the program wait
// meanwhile, so that no way out leaves the terminal raw.
views::GraphicsReply AskTerminal(int timeoutMs) {
  views::GraphicsReply reply;
  // The terminal behind standard output, opened anew for reading as well.
  const char* name = ttyname(STDOUT_FILENO);
  int tty = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return reply;
  termios before;
  if (tcgetattr(tty, &before) != 0) {
    close(tty);
    return reply;
  }
  sigset_t held, mask;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &mask);
  termios raw = before;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(tty, TCSANOW, &raw) == 0) {
    if (WriteAll(tty, views::graphicsQuery) == 0) {
      uint8_t answer[512];
      std::size_t got = 0;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
      while (got < sizeof answer) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd input{tty, POLLIN, 0};
        if (poll(&input, 1, static_cast<int>(left.count())) <= 0) break;
        ssize_t count = read(tty, answer + got, sizeof answer - got);
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
        reply = views::ParseGraphicsReply(std::span<const uint8_t>(answer, got));
        if (reply.complete) break;
      }
    }
    tcsetattr(tty, TCSANOW, &before);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  close(tty);
  return reply;
}

Terminal OutputTerminal(int timeoutMs) {
  Terminal terminal;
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
  views::GraphicsReply reply = AskTerminal(timeoutMs);
  if (reply.kitty) {
    terminal.mode = views::ArtMode::kitty;
  } else if (reply.sixel) {
    terminal.mode = views::ArtMode::sixel;
  }
  return terminal;
}

// ---------------------------------------------------------------- the views

std::string ViewTextOf(views::ViewKind kind, const ViewedFile& file, std::vector<std::string>& notes,
                       int timeoutMs) {
  if (kind == views::ViewKind::Screen) {
    Terminal terminal = OutputTerminal(timeoutMs);
    views::Picture picture = views::ScreenPixels(file.bytes, false).picture;
    views::Art art = views::ScreenArt(picture, terminal.columns, terminal.rows, terminal.mode, terminal.cell);
    if (file.bytes.size() < views::screenBytes) {
      notes.push_back("the image holds " + std::to_string(file.bytes.size()) + " of the screen's " +
                      std::to_string(views::screenBytes) + " bytes");
    }
    return art.bytes.empty() ? art.bytes : art.bytes + "\n";
  }
  views::ViewText text = views::FileViewText(kind, file.facts, file.bytes, file.expected, 0);
  notes = std::move(text.notes);
  std::string out;
  for (const views::Line& line : text.lines) out += views::Utf8(line) + "\n";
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
    Complain(options.png, png.error);
    return viewFailed;
  }
  auto [directoryPath, name] = SplitPath(options.png);
  if (name.empty()) {
    Complain(options.png, "names a directory, not a file");
    return viewFailed;
  }
  int directory = open(directoryPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    Complain(directoryPath, std::strerror(errno));
    return viewFailed;
  }
  extract::WriteError error = extract::WriteFileAtomically(directory, name.c_str(), {}, png.bytes, options.force);
  close(directory);
  if (error.errnoValue == EEXIST && !options.force) {
    Complain(options.png, "kept: a file of that name exists (--force replaces it)");
    return viewFailed;
  }
  if (!error.Ok()) {
    Complain(options.png, std::string(error.operation) + ": " + std::strerror(error.errnoValue));
    return viewFailed;
  }
  return viewDone;
}

}  // namespace

std::string ViewName(const image::CatalogEntry& entry) {
  std::size_t length = sizeof entry.name;
  while (length > 0 && entry.name[length - 1] == ' ') --length;
  return Glyphs(std::span<const uint8_t>(entry.name, length)) + "." + TypePart(entry);
}

std::vector<int> MatchingFiles(const image::Disk& disk, const std::string& pattern) {
  Utf8Matching utf8;
  std::string compact = CompactPattern(pattern);
  std::vector<int> numbers;
  for (int k = 0; k < image::catalogEntries; ++k) {
    const image::CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(k)];
    if (image::IsCatalogEnd(entry)) break;
    if (image::IsDeleted(entry)) continue;
    std::string name = ViewName(entry);
    if (Matches(pattern, name) || Matches(pattern, ListName(entry)) || Matches(compact, name)) numbers.push_back(k + 1);
  }
  return numbers;
}

int ViewCommand(const ViewOptions& options) {
  if (!options.png.empty() && options.as && *options.as != views::ViewKind::Screen) {
    Complain("view", "--png writes a SCREEN$; it takes no --as " + std::string(views::ViewKindName(*options.as)));
    return viewUsage;
  }
  image::Opened opened = image::OpenImage(options.image.c_str());
  if (!opened.Ok()) {
    Complain(options.image, opened.error.detail.empty() ? "cannot be read" : opened.error.detail);
    return viewFailed;
  }
  const image::Disk& disk = opened.disk;
  std::vector<int> numbers = MatchingFiles(disk, options.name);
  if (numbers.empty()) {
    Complain(options.image, "no file matches '" + options.name + "'");
    return viewFailed;
  }
  if (numbers.size() > 1) {
    std::string names;
    for (int number : numbers) {
      names += (names.empty() ? "" : ", ") + ViewName(disk.catalog[static_cast<std::size_t>(number - 1)]);
    }
    Complain(options.image, "'" + options.name + "' matches " + std::to_string(numbers.size()) + " files (" + names +
                                "): it must name one");
    return viewFailed;
  }
  const image::CatalogEntry& entry = disk.catalog[static_cast<std::size_t>(numbers.front() - 1)];
  std::string where = options.image + ": " + ViewName(entry);
  ViewedFile file = FileOf(disk, entry);
  std::vector<views::ViewKind> kinds = views::ViewsFor(entry.type, entry.length, file.bytes);
  views::ViewKind kind = !options.png.empty() ? views::ViewKind::Screen : options.as ? *options.as : kinds.front();
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
    Complain(where, NoViewReason(kind, entry, file));
    return viewFailed;
  }
  if (!options.png.empty()) return WritePng(options, file);

  std::vector<std::string> notes;
  std::string text = ViewTextOf(kind, file, notes, options.queryTimeoutMs);
  int error = WriteAll(STDOUT_FILENO, text);
  if (error != 0) {
    Complain("standard output", std::strerror(error));
    return viewFailed;
  }
  for (const std::string& note : notes) Complain(where, note);
  return viewDone;
}

}  // namespace cli
