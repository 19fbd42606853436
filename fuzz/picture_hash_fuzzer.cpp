// The media host's reader of HEVC picture hashes (PictureHash), on any
// packet: the first byte chooses how the NAL units are delimited (its low
// two bits: start codes, or length prefixes of 1, 2 or 4 bytes), the rest
// is the packet. Every length in it is checked against the bytes there are;
// a malformed packet says what is wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PictureHash.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  constexpr int kLengthSizes[] = {0, 1, 2, 4};
  const Zeltra::MediaHost::NalLayout layout{kLengthSizes[data[0] & 3]};
  const Zeltra::MediaHost::HashSearch found =
      Zeltra::MediaHost::FindPictureHash(data + 1, size - 1, layout);
  if (found.m_status == Zeltra::MediaHost::HashSearch::kMalformed && found.m_problem.empty()) {
    std::abort();  // a refusal always says why
  }
  if (found.m_status == Zeltra::MediaHost::HashSearch::kFound && found.m_hash.m_components != 1 &&
      found.m_hash.m_components != 3) {
    std::abort();
  }
  return 0;
}
