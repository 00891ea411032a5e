// What list prints for one image: as lines for people, or as one JSON
// object on one line. Text in, text out; the command prints it.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "image/disk.h"
#include "image/sha256.h"

namespace cli {

// What list shows beside the catalog: where the image lies when it is a
// member of an archive, and the SHA-256 digests of list --hash: the image's
// over its whole file, each file's over exactly what extract --raw writes.
struct ListingExtras {
  std::string_view archive;  // the archive's path; empty for an image of its own
  std::string_view member;   // the member's path inside it
  std::optional<image::Sha256Digest> imageSha256;
  bool fileHashes = false;
};

// A header line, "PATH: FORMAT, label "LABEL", N files, M free sectors",
// and one line per file: display name, type, start, length, sectors, first
// track, first sector, and "deleted" for a deleted one (listed only when
// withDeleted is set). For a terminal (forPeople) the columns get headings
// and the files listed a totals line; scripts read the lines without them.
// A tape's files are listed as the tape has them: the name to give extract
// and view, the tape's type (Program, Bytes, Number array, Character array),
// the autostart line, start address or array name, the length and the blocks.
// With hashes, each file line ends in its digest, the header line in the image's.
std::string ListingText(std::string_view path, const image::Disk& disk, bool withDeleted, bool forPeople = false,
                        const ListingExtras& extras = {});

// A tape's blocks, one line each after a header line "PATH: FORMAT, N
// blocks": its number (a run of like blocks as "N-M"), its kind, and what
// it says: for a block that carries bytes its flag, length, checksum (PASS
// or FAIL) and the timings that are not the ROM's; its pause; a text with
// control bytes escaped. Then the archive information's fields. A disk
// image has no blocks: one line says so.
std::string BlocksText(std::string_view path, const image::Disk& disk);

// The warnings of a tape that list says on standard error too: a block cut
// short, a tape with no block. Each "trovik: PATH: text".
std::string TapeComplaints(std::string_view path, const image::Disk& disk);

// Whether the tape ends inside a block (list then exits with status 1).
inline bool TapeIsCut(const image::Disk& disk) { return disk.tapeCut; }

// One line: {"path" (and "pathBytes", its bytes, when it is not UTF-8),
// "format", "size", "tracks", the geometry, the disk information fields,
// "warnings", "files": [...]}; each file with its catalog
// number, its name as the 8 stored bytes and as display text, type, start,
// length, sectors, first track and sector, and whether it is deleted.
// Inside an archive, "archive" and "member" too; a tape's files each with
// a "tape" object of its header, and a tape's "blocks" and "tapeInfo";
// with hashes "sha256" of the image and of
// each file (null for a file of no bytes).
std::string ListingJson(std::string_view path, const image::Disk& disk, bool withDeleted,
                        const ListingExtras& extras = {});

// What the files inside an image take on from the image file in the extfs
// list, so that mc's copies get them: its permission bits (without the
// execute bits; the directory hobeta/ has them where it may be read) and its
// time of last change. Unknown, the files are read-only and of 1980.
struct ExtfsStamp {
  unsigned permissions = 0444;
  long long modified = -1;  // seconds since 1970, written in local time; -1: 01-01-1980 00:00
};

// Midnight Commander's extfs list, lines in the form of ls -l: the files
// that extract of every file writes, named and sized as it writes them (raw),
// and the same as Hobeta files in a directory hobeta/.
std::string ExtfsListing(const image::Disk& disk, const ExtfsStamp& stamp = {});

// "trovik: PATH: reason" and a line feed, for an image that cannot be read.
std::string ImageErrorLine(std::string_view path, const image::Error& error);

// The line that warns of a Hobeta file whose header checksum fails (raw code
// named .$C is common in collections, and its "header" is junk); empty for
// any other image.
std::string HobetaDoubtLine(std::string_view path, const image::Disk& disk);

}  // namespace cli
