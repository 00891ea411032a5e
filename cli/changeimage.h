// The road every command that changes an image takes: the image locked
// against other writers (platform/filelock.h), read whole, checked (a fault
// check finds refuses the change unless forced), the change made in
// memory, the new bytes read back, then written beside the image and renamed
// over it (platform/filewriter.h) unless a program that takes no lock
// changed the image meanwhile; the lock goes once the new image is in place.
// A refusal or a failure leaves the image as it was, byte for byte, and says
// why on standard error.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/edit.h"
#include "platform/filelock.h"
#include "platform/wholefile.h"

namespace cli {

struct ImageToChange {
  std::string path;    // as given, for messages
  std::string target;  // the file itself, symbolic links followed
  std::vector<uint8_t> bytes;
  platform::FileStamp stamp;
  platform::FileLock lock;  // held from before the read until the new image is in place
  image::Disk disk;
  bool clean = true;  // check finds no fault
};

// How long a writer waits for another that holds the image's lock.
inline constexpr int lockWaitSeconds = 30;

// The image locked and read for a change, or none after the complaint
// (status 1): locked by another writer for lockWaitSeconds, unreadable, of a
// format not written in place, read-only, in a directory that cannot be
// written, or with a fault check finds when force is not set.
std::optional<ImageToChange> ReadImageToChange(const std::string& path, bool force);

// Writes the edited disk over the image and lets the lock go; the exit
// status. An image with other names (hard links) is said to keep the old
// image under them. Refused: the edit
// itself, a change that would leave a fault on a clean disk (unless force),
// bytes that do not read back as the edit meant, an image another program
// changed since it was read. A change that leaves every byte as it was
// writes nothing.
int WriteChangedImage(ImageToChange& image, const image::Edited& edited, bool force);

// Whether the file at path is the image itself.
bool IsTheImage(const ImageToChange& image, const std::string& path);

// What the help of every command that changes an image says of the way it
// writes, and its exit status.
extern const char* const changeHelp;

// "trovik: PATH: not written: reason" and a line feed.
std::string NotWritten(const std::string& path, const std::string& reason);

// Locks the image file at target for a writer, waiting for another; none
// after the complaint naming path.
std::optional<platform::FileLock> LockImage(const std::string& path, const std::string& target);

// Why a write beside the image failed, as NotWritten's reason: an
// unwritable directory named as such.
std::string WriteFailure(const std::string& path, const std::string& target, std::string_view operation,
                         int errnoValue);

// Whether the directory the file at target is in can be written; when not,
// the complaint naming path is made.
bool DirectoryWritable(const std::string& path, const std::string& target);

// On standard error when the image has other names than the one written.
void NoteOtherLinks(const std::string& path, const platform::FileStamp& stamp);

}  // namespace cli
