// The program on an image beside the same start-up run in this process.
#include "headless.h"
#include "session.h"

namespace e2e {

std::string StartOnImage(Session& session, const std::vector<uint8_t>& image, const std::string& fileName,
                         StartOptions options) {
  std::string directory = testsupport::StartHeadless(image, fileName);
  // Up to the first key wait; the Esc that ends this pass changes no cell.
  testsupport::RunKeys({});
  options.arguments = {fileName};
  options.directory = directory;
  Start(session, options);
  return directory;
}

bool WaitForVideo(Session& session, const uint8_t* video, bool blinkMode, int timeoutMs) {
  return WaitFor(session, [&] { return VideoDifferences(session, video, blinkMode, 1).empty(); }, timeoutMs);
}

}  // namespace e2e
