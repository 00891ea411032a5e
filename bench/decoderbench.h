// The key decoder's speed over a long input of keys as terminals send them,
// beside the least work any decoder must do on the same bytes.
#pragma once
#include <cstddef>
#include <string>

namespace bench {

struct DecoderSpeed {
  std::size_t inputBytes = 0;
  std::size_t keys = 0;         // keys in the input
  std::size_t keysDecoded = 0;  // keys the decoder gave in reads of 128 bytes
  std::size_t keysDecodedLargeReads = 0;
  // urxvt's Alt keys (Esc Esc CSI/SS3) that a read boundary cut right after
  // their Esc Esc, in reads of 128 and of 1024 bytes.
  std::size_t escEscCuts = 0;
  std::size_t escEscCutsLargeReads = 0;
  double keysPerSecond = 0;            // in reads of 128 bytes, as the terminal layer reads
  double keysPerSecondLargeReads = 0;  // in reads of 1024 bytes, the most one call may take
  double floorKeysPerSecond = 0;       // a bare splitter of the same bytes into keys
  std::string skippedForms;            // key forms left out of the input: the decoder gives no single key for them
};

// The recorded input: the browse keys of the benchmark in xterm's forms, then
// a long mixture of the forms that xterm, VTE, urxvt, the Linux console and
// the keypad send.
DecoderSpeed MeasureDecoder(const std::string& browseKeys);

}  // namespace bench
