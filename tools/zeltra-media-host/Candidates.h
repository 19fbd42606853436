// The candidates this machine's libavcodec offers for one codec id: each
// implementation name of the codec table whose codecs are present, with
// those codecs in the table's order.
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
  // In the order in which the table first names them.
  std::vector<Candidate> m_candidates;
  // The codecs for the codec id that have no row, in libavcodec's order.
  std::vector<const AVCodec*> m_unmapped;

  // The candidates' names, in order: the list the policy sorts and filters.
  std::vector<std::string> Names() const;
  // The candidate called `name`, or null.
  const Candidate* Find(const std::string& name) const;
};

// What libavcodec offers for `codecId` as a `kind`.
CandidateSet FindCandidates(CodecKind kind, const std::string& codecId);

// The policy's implementation names of `kind` that no row of the codec
// table names, in the order of the known names.
std::vector<std::string> NamesWithoutCodec(CodecKind kind);

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_CANDIDATES_H
