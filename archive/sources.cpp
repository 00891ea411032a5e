#include "archive/sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "archive/members.h"

namespace archives {

namespace {

// An archive on standard input is read whole into memory first; one of a
// thousand disks stays under this.
constexpr std::size_t standardInputLimit = 1024u << 20;
// Enough for every archive signature, tar's at 257 included.
constexpr std::size_t signatureBytes = 512;

// lstat does not follow links, so a link whose target is gone still counts as an existing name.
bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// stat follows links, so a link to an archive is accepted as the archive.
bool IsRegularFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// "A.zip//dir/x.trd" as the archive and the member, when no file has the
// whole name and a regular file (or standard input) has the part before.
std::optional<std::pair<std::string, std::string>> SplitMember(const std::string& argument) {
  if (Exists(argument)) return std::nullopt;
  // Splits are tried from the left: for "dir//A.zip//x.trd" the part "dir" is a directory and is
  // turned down, then "dir//A.zip" is a regular file and leaves "x.trd" as the member.
  for (std::size_t at = argument.find("//"); at != std::string::npos; at = argument.find("//", at + 1)) {
    std::string path = argument.substr(0, at);
    std::string member = argument.substr(at + 2);
    if (!member.empty() && (path == standardInput || IsRegularFile(path))) return std::make_pair(path, member);
  }
  return std::nullopt;
}

// Whether the regular file at path begins as an archive does; anything else
// (a directory, a pipe, a file that cannot be opened) is left to the image
// reader, which says what it is.
bool FileLooksLikeArchive(const std::string& path) {
  if (!IsRegularFile(path)) return false;
  // O_NONBLOCK keeps open from waiting should a pipe have taken the file's place since the check
  // above.
  int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file < 0) return false;
  uint8_t head[signatureBytes];
  std::size_t got = 0;
  // A read may bring fewer bytes than asked, so it repeats until the head is full or the file
  // ends. An error also ends it, and the bytes so far are judged.
  while (got < sizeof head) {
    ssize_t count = read(file, head + got, sizeof head - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  close(file);
  return LooksLikeArchive(std::span<const uint8_t>(head, got));
}

// The SHA-256 of the file's bytes, read to its end.
std::optional<image::Sha256Digest> FileSha256(const std::string& path) {
  int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (file < 0) return std::nullopt;
  image::Sha256 sha;
  std::vector<uint8_t> buffer(256 * 1024);
  for (;;) {
    ssize_t count = read(file, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      close(file);
      return std::nullopt;
    }
    if (count == 0) break;
    sha.Add(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
  }
  close(file);
  return sha.Finish();
}

Source Plain(const std::string& path, image::Opened opened) {
  Source source;
  source.path = path;
  source.opened = std::move(opened);
  return source;
}

std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string Source::Name() const {
  std::string shown = path == standardInput ? "standard input" : path;
  // Gives a member in the form SplitMember takes apart, such as "A.zip//dir/x.trd".
  return inArchive ? shown + "//" + member : shown;
}

namespace {

// Reads on from standard input into bytes until they hold at least upTo
// bytes or it ends.
image::Error ReadInputOn(std::vector<uint8_t>& bytes, std::size_t upTo) {
  constexpr std::size_t step = 256 * 1024;
  while (bytes.size() < upTo) {
    std::size_t at = bytes.size();
    bytes.resize(at + std::min(step, upTo - at));
    ssize_t count = read(STDIN_FILENO, bytes.data() + at, bytes.size() - at);
    if (count < 0) {
      int error = errno;
      bytes.resize(at);
      if (error == EINTR) continue;
      return image::Error{image::Problem::ReadFailed, std::strerror(error), -1, error};
    }
    bytes.resize(at + static_cast<std::size_t>(count));
    if (count == 0) break;
  }
  return {};
}

image::Error HoldsMore(std::size_t limit, std::string_view kind) {
  return image::Error{image::Problem::Malformed, "it holds more than " + std::to_string(limit >> 20) +
                                                     " MB, more than any " + std::string(kind) +
                                                     ": save it to a file first"};
}

}  // namespace

StandardInput ReadStandardInput(std::size_t limit) {
  StandardInput input;
  if (isatty(STDIN_FILENO) == 1) {
    input.error = image::Error{image::Problem::CannotOpen,
                               "it is a terminal: give an image through a pipe or a redirection (< IMAGE)"};
    return input;
  }
  input.error = ReadInputOn(input.bytes, limit + 1);
  if (input.error.what == image::Problem::None && input.bytes.size() > limit) {
    input.bytes.clear();
    input.error = image::Error{image::Problem::Malformed,
                               "it holds more than " + std::to_string(limit >> 20) + " MB: save it to a file first"};
  }
  return input;
}

StandardInput ReadStandardInputImage(bool archive) {
  StandardInput input;
  if (isatty(STDIN_FILENO) == 1) return ReadStandardInput(0);
  // The leading bytes tell an archive from an image, and an image's format,
  // whose bound is then what is read of it.
  std::size_t probe = std::max<std::size_t>(image::ContentProbeBytes(), 512);
  input.error = ReadInputOn(input.bytes, probe);
  if (input.error.what != image::Problem::None) return input;
  if (archive || LooksLikeArchive(input.bytes)) {
    input.error = ReadInputOn(input.bytes, standardInputLimit + 1);
    if (input.error.what == image::Problem::None && input.bytes.size() > standardInputLimit) {
      input.bytes.clear();
      input.error = HoldsMore(standardInputLimit, "archive Trovik reads");
    }
    return input;
  }
  std::optional<image::Format> format = image::FormatByContent(input.bytes);
  // A tape's first block may be longer than the probe: read on as far as
  // the largest bound, and ask again.
  std::size_t bound = format ? image::RowOf(*format).bound : image::LargestBound();
  input.error = ReadInputOn(input.bytes, bound + 1);
  if (input.error.what != image::Problem::None) return input;
  if (!format) format = image::FormatByContent(input.bytes);
  if (format) bound = image::RowOf(*format).bound;
  if (input.bytes.size() > bound) {
    input.bytes.clear();
    input.error = HoldsMore(bound, format ? image::RowOf(*format).kind : "disk image or tape");
  }
  return input;
}

Outcome EachImage(const std::string& argument, image::Reading reading, const std::function<void(Source&&)>& found,
                  bool hash, image::FetchBuffer* buffer) {
  Outcome outcome;
  auto emit = [&](Source&& source) {
    if (source.opened.Ok()) {
      ++outcome.images;
    } else {
      ++outcome.failed;
    }
    found(std::move(source));
  };
  std::string path = argument;
  std::string member;
  if (std::optional<std::pair<std::string, std::string>> split = SplitMember(argument)) {
    path = split->first;
    member = split->second;
  }
  bool fromInput = path == standardInput;
  std::vector<uint8_t> input;
  if (fromInput) {
    StandardInput read = ReadStandardInputImage(!member.empty());
    if (read.error.what != image::Problem::None) {
      image::Opened failed;
      failed.error = read.error;
      emit(Plain(path, std::move(failed)));
      return outcome;
    }
    input = std::move(read.bytes);
  }
  bool isArchive = !member.empty() || (fromInput ? LooksLikeArchive(input)
                                                 : !image::FormatFromExtension(path) && FileLooksLikeArchive(path));
  if (!isArchive) {
    Source source =
        Plain(path, fromInput ? image::ReadImage(input, "") : image::OpenImage(path.c_str(), reading, buffer, true));
    if (hash && source.opened.Ok()) source.sha256 = fromInput ? image::Sha256Of(input) : FileSha256(path);
    emit(std::move(source));
    return outcome;
  }
  outcome.archive = true;
  ArchiveSummary summary = EachMember(
      fromInput ? nullptr : path.c_str(), input, path, member, reading,
      [&](Member&& found) {
        Source source;
        source.path = path;
        // The one member of a compressed standard input is standard input.
        source.inArchive = !(fromInput && found.compressedFile);
        if (source.inArchive) source.member = std::move(found.name);
        source.opened = std::move(found.opened);
        source.sha256 = found.sha256;
        // The archive's own file stands for the image: nothing is written over it.
        if (!fromInput && source.opened.Ok()) {
          struct stat status;
          if (stat(path.c_str(), &status) == 0) {
            source.opened.disk.fileDevice = static_cast<uint64_t>(status.st_dev);
            source.opened.disk.fileInode = static_cast<uint64_t>(status.st_ino);
          }
        }
        emit(std::move(source));
      },
      hash);
  outcome.skipped = summary.skipped;
  if (summary.error.what != image::Problem::None) {
    image::Opened failed;
    failed.error = summary.error;
    emit(Plain(path, std::move(failed)));
  } else if (!member.empty() && summary.images + summary.refused == 0) {
    Source source;
    source.path = path;
    source.member = member;
    source.inArchive = true;
    source.opened = summary.skipped > 0 ? image::NoImageError()
                                        : image::Failed(image::Problem::CannotOpen, "the archive holds no such member");
    emit(std::move(source));
  } else if (summary.images + summary.refused == 0) {
    emit(Plain(path, image::Failed(image::Problem::Malformed, "the archive holds no disk image or tape (" +
                                                                  Plural(summary.skipped, "member is of another kind",
                                                                         "members are of other kinds") +
                                                                  ")")));
  }
  return outcome;
}

Source OneImage(const std::string& argument, image::Reading reading, bool byContent) {
  if (!byContent && image::FormatFromExtension(argument))
    return Plain(argument, image::OpenImage(argument.c_str(), reading));
  if (!byContent && !SplitMember(argument) && !FileLooksLikeArchive(argument)) {
    return Plain(argument, image::OpenImage(argument.c_str(), reading));
  }
  // Of the images past the first only the names are kept, five of them: an
  // archive of thousands is refused in the memory of one. An archive file
  // is first read for its catalogs alone, which tell the images from the
  // rest at a fraction of the cost, and its one image then read as asked.
  bool archiveFile = argument != standardInput && !SplitMember(argument) && !image::FormatFromExtension(argument) &&
                     FileLooksLikeArchive(argument);
  constexpr std::size_t namesShown = 5;
  std::optional<Source> first;
  std::optional<Source> firstFailure;
  std::vector<std::string> names;
  int count = 0;
  EachImage(argument, archiveFile ? image::Reading::CatalogOnly : reading, [&](Source&& source) {
    if (source.opened.Ok()) {
      if (++count == 1) first = std::move(source);
      if (names.size() < namesShown) names.push_back(count == 1 ? first->member : source.member);
    } else if (!firstFailure) {
      firstFailure = std::move(source);
    }
  });
  if (count == 1 && archiveFile && reading != image::Reading::CatalogOnly) {
    std::optional<Source> whole;
    EachImage(first->path + "//" + first->member, reading, [&](Source&& source) {
      if (!whole) whole = std::move(source);
    });
    if (whole) return std::move(*whole);
  }
  if (count == 1) return std::move(*first);
  if (count == 0 && firstFailure) return std::move(*firstFailure);
  if (count == 0) return Plain(argument, image::NoImageError());
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i) listed += (i == 0 ? "" : ", ") + names[i];
  if (count > static_cast<int>(namesShown)) listed += ", ...";
  Source archive = Plain(first->path, {});
  archive.opened =
      image::Failed(image::Problem::CannotOpen, "the archive holds " + std::to_string(count) + " images (" + listed +
                                                    "): name one as " + archive.Name() + "//MEMBER");
  return archive;
}

}  // namespace archives
