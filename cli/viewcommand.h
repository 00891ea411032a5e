// trovik view: one file of an image shown on standard output in the views
// of the viewer's F3 (views/choose.h), as UTF-8 text: a BASIC listing, the
// text, a hex dump, or a SCREEN$ as a picture; or a SCREEN$ written as a PNG
// file.
//
// The picture: when standard output is the terminal, the terminal is asked
// whether it shows pictures (views/screenquery.h; its answer awaited for
// queryTimeoutMs with the terminal in raw mode, which is then put back as it
// was) and, when it answers that it has the kitty graphics protocol or sixels,
// the picture is sent so, at a whole multiple of its size that fits the
// window; elsewhere, and into a pipe, it is character art in the 16 colours,
// scaled to the window (80 x 24 for a pipe). FLASH is shown in its first
// phase.
//
// Messages go to standard error as "trovik: PATH: reason"; what the view has
// to say about the bytes (a line cut off, bytes the image lacks) as
// "trovik: IMAGE: NAME: note" after the view, with status 0.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "image/disk.h"
#include "views/choose.h"

namespace cli {

struct ViewOptions {
  std::string image;
  // The file: its name as the list shows it ("boot.B", or with the catalog's
  // blanks, "boot    .B"), shell wildcards allowed; it must name exactly one
  // file that is not deleted.
  std::string name;
  std::optional<views::ViewKind> as;  // --as; none: the view the file's type and bytes call for
  std::string png;                    // --png OUT.png: the SCREEN$ as a 256 x 192 PNG file
  bool force = false;                 // --force: OUT.png may replace a file
  int queryTimeoutMs = 200;           // how long the terminal may take to answer
};

constexpr int viewDone = 0;
constexpr int viewFailed = 1;
constexpr int viewUsage = 2;

// Runs the command; returns the exit status.
int ViewCommand(const ViewOptions& options);

// The name of a file as the command line writes it: the 8 name bytes without
// their closing blanks, a full stop, and the type or the three-letter
// extension; every byte as its code page 437 glyph, in UTF-8.
std::string ViewName(const image::CatalogEntry& entry);

// The catalog numbers (1..128) of the files that are not deleted whose name
// matches: the pattern against ViewName and against the name as the viewer's
// list has it (8 bytes, the full stop, 3 more), and the pattern with the
// blanks before its last full stop and at its end dropped against ViewName.
std::vector<int> MatchingFiles(const image::Disk& disk, const std::string& pattern);

}  // namespace cli
