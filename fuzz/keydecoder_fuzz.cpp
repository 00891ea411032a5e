// Arbitrary terminal input and waits through the key decoder. Two decoders
// take the same reads and waits: one with room for every event, one that takes
// few events per call and drains the rest; both must give the same keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "platform/keydecoder.h"

namespace {

using platform::KeyDecoder;

constexpr int bigCapacity = 512;
constexpr int keptMax = 8192;

struct Run {
  KeyDecoder decoder;
  int keys[keptMax];
  int keyCount;
};

Run roomy;
Run narrow;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckDecoder(const KeyDecoder& decoder) {
  Check(decoder.pendingCount >= 0 && decoder.pendingCount <= platform::decoderPendingMax);
  Check(decoder.waitedMs >= 0 && decoder.waitedMs <= platform::escapeWaitMs);
  int wait = platform::KeyDecoderWaitMs(decoder);
  Check(wait >= -1 && wait <= platform::escapeWaitMs);
  if (wait == -1) Check(decoder.pendingCount == 0 && !decoder.discarding);
}

void Keep(Run& run, const int* events, int count, int capacity) {
  Check(count >= 0 && count <= capacity);
  for (int i = 0; i < count; ++i) {
    int event = events[i];
    Check((event >= 0 && event <= 0xFFFF) || event == platform::keyEventBreak || event == platform::keyEventSuspend);
    if (run.keyCount < keptMax) run.keys[run.keyCount++] = event;
  }
  CheckDecoder(run.decoder);
}

// The narrow run drains whatever its small capacity left, as a caller must.
void Drain(Run& run, int* events, int capacity, int count) {
  for (int rounds = 0; count == capacity; ++rounds) {
    Check(rounds <= platform::decoderPendingMax);
    count = platform::DecodeKeyTimeout(run.decoder, 0, events, capacity);
    Keep(run, events, count, capacity);
  }
  Check(platform::KeyDecoderWaitMs(run.decoder) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ResetKeyDecoder(roomy.decoder);
  platform::ResetKeyDecoder(narrow.decoder);
  roomy.keyCount = 0;
  narrow.keyCount = 0;
  int events[bigCapacity];
  size_t offset = 0;
  while (offset < size) {
    // Each chunk: a control byte, then up to 63 bytes of input. The control
    // byte's top bits pick the wait before the chunk, its low bits the narrow
    // run's capacity.
    uint8_t control = data[offset++];
    int length = control & 0x3F;
    if (offset + static_cast<size_t>(length) > size) length = static_cast<int>(size - offset);
    int waitMs = (control >> 6) * 200 + (length & 3) * 50;  // 0..750
    int capacity = 1 + (control & 7);

    if (waitMs > 0) {
      int count = platform::DecodeKeyTimeout(roomy.decoder, waitMs, events, bigCapacity);
      // After a drained call only one incomplete key is pending: at most an
      // Esc typed before it and what it is given up as.
      Check(count <= 2);
      Keep(roomy, events, count, bigCapacity);
      count = platform::DecodeKeyTimeout(narrow.decoder, waitMs, events, capacity);
      Keep(narrow, events, count, capacity);
      Drain(narrow, events, capacity, count);
    }

    int count = platform::DecodeKeyBytes(roomy.decoder, data + offset, length, events, bigCapacity);
    Check(count <= length + 1);
    Keep(roomy, events, count, bigCapacity);
    Check(platform::KeyDecoderWaitMs(roomy.decoder) != 0);
    count = platform::DecodeKeyBytes(narrow.decoder, data + offset, length, events, capacity);
    Keep(narrow, events, count, capacity);
    Drain(narrow, events, capacity, count);
    offset += static_cast<size_t>(length);
  }

  // A long wait leaves nothing pending.
  for (Run* run : {&roomy, &narrow}) {
    int count = platform::DecodeKeyTimeout(run->decoder, platform::escapeWaitMs, events, bigCapacity);
    Check(count <= 2);
    Keep(*run, events, count, bigCapacity);
    Check(run->decoder.pendingCount == 0 && !run->decoder.discarding);
    Check(platform::KeyDecoderWaitMs(run->decoder) == -1);
  }

  Check(roomy.keyCount == narrow.keyCount);
  for (int i = 0; i < roomy.keyCount; ++i) Check(roomy.keys[i] == narrow.keys[i]);
  return 0;
}
