// CodecKind: a decoder or an encoder, the two kinds of codec that the policy
// orders. Apart from the codec table (CodecTable.h), so that what only tells
// the kinds apart does not depend on the table.
#ifndef ZELTRA_MEDIA_HOST_CODECKIND_H
#define ZELTRA_MEDIA_HOST_CODECKIND_H

namespace Zeltra {
namespace MediaHost {

enum class CodecKind { kDecoder, kEncoder };

// "decoder" or "encoder".
const char* KindName(CodecKind kind) noexcept;

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_CODECKIND_H
