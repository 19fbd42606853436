#include "Candidates.h"

#include <algorithm>
#include <iterator>

#include <conf/KnownFormatNames.h>

#include "CodecTable.h"
#include "ImplementationNames.h"

namespace Zeltra {
namespace MediaHost {
namespace {

bool IsKind(const AVCodec& codec, CodecKind kind) {
  return kind == CodecKind::kDecoder ? av_codec_is_decoder(&codec) != 0
                                     : av_codec_is_encoder(&codec) != 0;
}

// Calls `visit(kind, codec)` for every video decoder and encoder here.
template <typename Visit>
void ForEachVideoCodec(Visit visit) {
  void* iteration = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iteration)) {
    if (codec->type != AVMEDIA_TYPE_VIDEO) {
      continue;
    }
    for (const CodecKind kind : {CodecKind::kDecoder, CodecKind::kEncoder}) {
      if (IsKind(*codec, kind)) {
        visit(kind, *codec);
      }
    }
  }
}

}  // namespace

std::vector<std::string> CandidateSet::Names() const {
  std::vector<std::string> names;
  names.reserve(m_candidates.size());
  std::transform(m_candidates.begin(), m_candidates.end(), std::back_inserter(names),
                 [](const Candidate& candidate) { return candidate.m_name; });
  return names;
}

const Candidate* CandidateSet::Find(const std::string& name) const {
  const auto found = std::find_if(m_candidates.begin(), m_candidates.end(),
                                  [&name](const Candidate& c) { return c.m_name == name; });
  return found == m_candidates.end() ? nullptr : &*found;
}

CandidateSet FindCandidates(CodecKind kind, const std::string& codecId) {
  CandidateSet set;
  const AVCodecID id = LibavcodecId(codecId);
  if (id == AV_CODEC_ID_NONE) {
    return set;
  }
  ForEachVideoCodec([&](CodecKind codecKind, const AVCodec& codec) {
    if (codecKind != kind || codec.id != id) {
      return;
    }
    std::string name = ImplementationName(kind, codec);
    const auto found =
        std::find_if(set.m_candidates.begin(), set.m_candidates.end(),
                     [&name](const Candidate& candidate) { return candidate.m_name == name; });
    if (found == set.m_candidates.end()) {
      set.m_candidates.push_back(Candidate{std::move(name), {&codec}});
    } else {
      found->m_codecs.push_back(&codec);
    }
  });
  return set;
}

std::vector<std::string> NamesWithoutCodec(CodecKind kind) {
  std::vector<std::string> names =
      kind == CodecKind::kDecoder ? Conf::KnownDecoderNames() : Conf::KnownEncoderNames();
  ForEachVideoCodec([&](CodecKind codecKind, const AVCodec& codec) {
    if (codecKind == kind) {
      names.erase(std::remove(names.begin(), names.end(), ImplementationName(kind, codec)),
                  names.end());
    }
  });
  return names;
}

bool IsKnownName(const std::string& name) {
  if (Tools::IsKnownImplementationName(name)) {
    return true;
  }
  bool known = false;
  ForEachVideoCodec([&](CodecKind kind, const AVCodec& codec) {
    known = known || ImplementationName(kind, codec) == name;
  });
  return known;
}

}  // namespace MediaHost
}  // namespace Zeltra
