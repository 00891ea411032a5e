/*
 * Builds TAP blocks in memory. TapFile joins a header block and a data block, and both get their
 * length word and checksum from TapBlock.
 */
#include "tools/tapbuilder.h"

namespace diskbuilder {

std::vector<uint8_t> TapBlock(uint8_t flag, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> block;
  // The length word also counts the flag and checksum, so a 17-byte header gives 19. At most 65533
  // bytes fit.
  std::size_t length = bytes.size() + 2;
  block.push_back(static_cast<uint8_t>(length & 0xFF));
  block.push_back(static_cast<uint8_t>(length >> 8));
  block.push_back(flag);
  // Starting from the flag makes the XOR of flag, bytes and checksum come out as 0.
  uint8_t sum = flag;
  for (uint8_t byte : bytes) {
    block.push_back(byte);
    sum ^= byte;
  }
  block.push_back(sum);
  return block;
}

std::vector<uint8_t> TapHeader(uint8_t type, const std::string& name, uint16_t length, uint16_t param1,
                               uint16_t param2) {
  std::vector<uint8_t> header{type};
  // Adding ten blanks before the cut gives exactly 10 bytes for short and long names alike.
  std::string padded = (name + "          ").substr(0, 10);
  header.insert(header.end(), padded.begin(), padded.end());
  for (uint16_t word : {length, param1, param2}) {
    header.push_back(static_cast<uint8_t>(word & 0xFF));
    header.push_back(static_cast<uint8_t>(word >> 8));
  }
  return TapBlock(0x00, header);
}

std::vector<uint8_t> TapFile(uint8_t type, const std::string& name, const std::vector<uint8_t>& data, uint16_t param1,
                             uint16_t param2) {
  std::vector<uint8_t> tape = TapHeader(type, name, static_cast<uint16_t>(data.size()), param1, param2);
  std::vector<uint8_t> block = TapBlock(0xFF, data);
  tape.insert(tape.end(), block.begin(), block.end());
  return tape;
}

}  // namespace diskbuilder
