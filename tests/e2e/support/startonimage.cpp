// The program on an image, and what it should show there.
#include <cstring>
#include <stdexcept>

#include "browser/fileview.h"
#include "headless.h"
#include "imagebuilder.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "session.h"

namespace e2e {

static_assert(sizeof(Video::cells) == platform::videoBytes);

std::string StartOnImage(Session& session, const std::vector<uint8_t>& image, const std::string& fileName,
                         StartOptions options) {
  std::string directory = testsupport::MakeTempDir();
  diskbuilder::WriteFileBytes(directory + "/" + fileName, image);
  options.arguments = {fileName};
  options.directory = directory;
  Start(session, options);
  return directory;
}

Video CurrentVideo() {
  Video video;
  std::memcpy(video.cells, platform::videoMemory, sizeof video.cells);
  video.blinkMode = platform::blinkMode;
  video.cursorShown = platform::cursorShown;
  video.cursorColumn = platform::cursorColumn;
  video.cursorRow = platform::cursorRow;
  return video;
}

Video ExpectedVideo(const std::vector<uint8_t>& image, const std::string& fileName, const std::vector<uint16_t>& keys) {
  // The keys wait in the key queue all at once, the closing Esc with them; a
  // full queue would push the first ones out unseen and give another screen.
  if (keys.size() >= static_cast<std::size_t>(platform::keyQueueSize)) {
    throw std::length_error("ExpectedVideo: more keys than the key queue holds");
  }
  testsupport::StartHeadless(image, fileName);
  // The Esc that ends the loop here changes no cell: the screen is the one
  // the program shows while it waits for the key after the last.
  testsupport::RunKeys(keys);
  return CurrentVideo();
}

Video ExpectedFileView(const std::vector<uint8_t>& image, const std::string& fileName,
                       const std::vector<uint16_t>& listKeys, int catalogIndex, const std::vector<uint16_t>& viewKeys) {
  ExpectedVideo(image, fileName, listKeys);  // the list the view opens over
  browser::OpenFileView(catalogIndex);
  for (uint16_t key : viewKeys) browser::FileViewKey(key);
  Video view = CurrentVideo();
  browser::CloseFileView();
  return view;
}

std::string VideoDifferences(const Session& session, const Video& video, int maxReported) {
  std::string report = VideoDifferences(session, video.cells, video.blinkMode, maxReported);
  Position cursor = CursorAt(session);
  if (session.cursorVisible != video.cursorShown) {
    report += std::string("the cursor is ") + (session.cursorVisible ? "shown" : "hidden") + ", expected " +
              (video.cursorShown ? "shown" : "hidden") + "\n";
  } else if (Position want = WindowPosition(session, video.cursorColumn, video.cursorRow);
             video.cursorShown && (cursor.column != want.column || cursor.row != want.row)) {
    report += "the cursor stands at (" + std::to_string(cursor.column) + ", " + std::to_string(cursor.row) +
              "), expected (" + std::to_string(want.column) + ", " + std::to_string(want.row) + ")\n";
  }
  return report;
}

bool WaitForVideo(Session& session, const Video& video, int timeoutMs) {
  return WaitFor(
      session, [&] { return VideoDifferences(session, video, 1).empty(); }, timeoutMs);
}

}  // namespace e2e
