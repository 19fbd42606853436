// The candidates this machine's libavcodec offers for one codec id: every
// implementation name that the codec table gives its codecs, in libavcodec's
// order (which is FFmpeg's own preference), each with its codecs.
//
//   const CandidateSet set = FindCandidates(CodecKind::kDecoder, "h264");
//   std::vector<std::string> names = set.Names();  // handed to the policy
//   for (const AVCodec* codec : set.Find(names.front())->m_codecs) { ... }
#ifndef ZELTRA_MEDIA_HOST_CANDIDATES_H
#define ZELTRA_MEDIA_HOST_CANDIDATES_H

#include <string>
#include <vector>

#include "CodecTable.h"

extern "C" {
#include <libavcodec/codec.h>
}

namespace Zeltra {
namespace MediaHost {

struct Candidate {
  std::string m_name;                    // the policy's implementation name
  std::vector<const AVCodec*> m_codecs;  // never empty, in trial order
};

struct CandidateSet {
  // In the order in which libavcodec first lists their codecs.
  std::vector<Candidate> m_candidates;

  // The candidates' names, in order: the list the policy sorts and filters.
  std::vector<std::string> Names() const;
  // The candidate called `name`, or null.
  const Candidate* Find(const std::string& name) const;
};

// What libavcodec offers for `codecId` as a `kind`.
CandidateSet FindCandidates(CodecKind kind, const std::string& codecId);

// The policy's implementation names of `kind` that no codec of this
// machine's libavcodec has, in the order of the known names.
std::vector<std::string> NamesWithoutCodec(CodecKind kind);

// Whether `name` is an implementation name of the library's or of a codec
// on this machine.
bool IsKnownName(const std::string& name);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_CANDIDATES_H
