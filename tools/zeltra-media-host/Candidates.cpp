#include "Candidates.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <conf/KnownFormatNames.h>

namespace Zeltra {
namespace MediaHost {
namespace {

bool IsKind(const AVCodec& codec, CodecKind kind) {
  return kind == CodecKind::kDecoder ? av_codec_is_decoder(&codec) != 0
                                     : av_codec_is_encoder(&codec) != 0;
}

// The codec of `kind` called `name` with libavcodec's id `id`, or null.
const AVCodec* FindCodec(CodecKind kind, const char* name, AVCodecID id) {
  const AVCodec* codec = kind == CodecKind::kDecoder ? avcodec_find_decoder_by_name(name)
                                                     : avcodec_find_encoder_by_name(name);
  return codec != nullptr && codec->id == id ? codec : nullptr;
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
  std::vector<const char*> mappedNames;
  for (const CodecMapping& row : CodecMappings()) {
    if (row.m_kind != kind || *row.m_codecId != codecId) {
      continue;
    }
    mappedNames.push_back(row.m_libavcodecName);
    const AVCodec* codec = FindCodec(kind, row.m_libavcodecName, id);
    if (codec == nullptr) {
      continue;
    }
    Candidate* candidate = nullptr;
    const auto found =
        std::find_if(set.m_candidates.begin(), set.m_candidates.end(),
                     [&row](const Candidate& c) { return c.m_name == *row.m_implementation; });
    if (found == set.m_candidates.end()) {
      candidate = &set.m_candidates.emplace_back(Candidate{*row.m_implementation, {}});
    } else {
      candidate = &*found;
    }
    candidate->m_codecs.push_back(codec);
  }

  void* iteration = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iteration)) {
    if (codec->id != id || !IsKind(*codec, kind)) {
      continue;
    }
    const bool mapped =
        std::any_of(mappedNames.begin(), mappedNames.end(),
                    [codec](const char* name) { return std::strcmp(name, codec->name) == 0; });
    if (!mapped) {
      set.m_unmapped.push_back(codec);
    }
  }
  return set;
}

std::vector<std::string> NamesWithoutCodec(CodecKind kind) {
  const std::vector<std::string>& known =
      kind == CodecKind::kDecoder ? Conf::KnownDecoderNames() : Conf::KnownEncoderNames();
  std::vector<std::string> names;
  std::copy_if(known.begin(), known.end(), std::back_inserter(names),
               [kind](const std::string& name) {
                 const std::vector<CodecMapping>& rows = CodecMappings();
                 return std::none_of(rows.begin(), rows.end(), [&](const CodecMapping& row) {
                   return row.m_kind == kind && *row.m_implementation == name;
                 });
               });
  return names;
}

}  // namespace MediaHost
}  // namespace Zeltra
