// The candidates this machine's libavcodec offers for one codec id: every
// implementation name that the codec table gives its codecs, in libavcodec's
// order (which is FFmpeg's own preference), each with its codecs.
//
//   const CandidateSet set = FindCandidates(CodecKind::kDecoder, "h264");
//   std::vector<std::string> names = set.Names();  // handed to the policy
//   for (const AVCodec* codec : set.Find(names.front())->m_codecs) { ... }
#ifndef ZELTRA_MEDIA_HOST_CANDIDATES_H
#define ZELTRA_MEDIA_HOST_CANDIDATES_H

#include <functional>
#include <string>
#include <vector>

#include "CodecKind.h"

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

// Whether `name` is an implementation name that both programs know
// (ImplementationNames.h) or one of a codec on this machine.
bool IsKnownName(const std::string& name);

// Gives the candidates for a codec id; FindCandidates unless a host has
// another table.
using CandidateFinder = std::function<CandidateSet(CodecKind kind, const std::string& codecId)>;

// Where a program looks its candidates and implementation names up: this
// machine's libavcodec, as zeltra-media-host does, or a table of a test
// program's own, so that what it prints does not depend on the machine.
struct CandidateLookup {
  CandidateFinder m_findCandidates = FindCandidates;
  std::function<bool(const std::string& name)> m_isKnownName = IsKnownName;
  std::function<std::vector<std::string>(CodecKind kind)> m_namesWithoutCodec = NamesWithoutCodec;
};

}  // namespace MediaHost
}  // namespace Zeltra

#endif  // ZELTRA_MEDIA_HOST_CANDIDATES_H
