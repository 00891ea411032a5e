// The road every command that changes an image takes: the whole image
// read, checked (a fault check finds refuses the change unless forced), the
// change made in memory, the new bytes read back, then written beside the
// image and renamed over it, unless another program changed the image
// meanwhile. A refusal or a failure leaves the image as it was, byte for
// byte, and says why on standard error.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "image/edit.h"
#include "platform/replacefile.h"

namespace cli {

struct ImageToChange {
  std::string path;    // as given, for messages
  std::string target;  // the file itself, symbolic links followed
  std::vector<uint8_t> bytes;
  platform::FileStamp stamp;
  image::Disk disk;
  bool clean = true;  // check finds no fault
};

// The image read for a change, or none after the complaint (status 1):
// unreadable, of a format not written in place, read-only, or with a fault
// check finds when force is not set.
std::optional<ImageToChange> ReadImageToChange(const std::string& path, bool force);

// Writes the edited disk over the image; the exit status. Refused: the edit
// itself, a change that would leave a fault on a clean disk (unless force),
// bytes that do not read back as the edit meant, an image another program
// changed since it was read. A change that leaves every byte as it was
// writes nothing.
int WriteChangedImage(const ImageToChange& image, const image::Edited& edited, bool force);

// Whether the file at path is the image itself.
bool IsTheImage(const ImageToChange& image, const std::string& path);

// What the help of every command that changes an image says of the way it
// writes, and its exit status.
extern const char* const changeHelp;

// "trovik: PATH: not written: reason" and a line feed.
std::string NotWritten(const std::string& path, const std::string& reason);

}  // namespace cli
