// zeltra_media_host_fixed_table: zeltra-media-host's command line on a fixed
// table of candidates instead of the one this machine's libavcodec gives, so
// that the transcripts of decoding, encoding and fallback print the same on
// every machine. Each candidate is a codec that Debian's libavcodec always
// has, all of them software codecs but the two VA-API encoders:
//
//   decoder h264         decoder.ffmpeg (h264), decoder.cuda.h264 (h264)
//   decoder mpeg2video   decoder.ffmpeg (mpeg2video), decoder.cuda.mpeg2 (mpeg2video)
//   decoder mpeg1video   decoder.ffmpeg (mpeg1video)
//   decoder vp9          decoder.ffmpeg (vp9), decoder.v4l2m2m.vp9 (vp9),
//                        decoder.libvpx.vp9 (libvpx-vp9)
//   decoder av1          decoder.libdav1d.av1 (libdav1d), decoder.libaom.av1 (libaom-av1)
//   decoder rawvideo     decoder.ffmpeg (rawvideo)
//   encoder h264         encoder.ffmpeg (libx264), encoder.libx264.h264 (libx264rgb),
//                        encoder.nvenc.h264 (h264_vaapi)
//   encoder mpeg2video   encoder.ffmpeg (mpeg2video), encoder.vaapi.mpeg2video (mpeg2_vaapi)
//   encoder mpeg1video   encoder.ffmpeg (mpeg1video)
//   encoder vp9          encoder.libvpx.vp9 (libvpx-vp9)
//
// decoder.cuda.h264, decoder.cuda.mpeg2 and decoder.v4l2m2m.vp9 stand for
// hardware decoders: they decode with the native codec, and a transcript
// disables them or makes them fail as a decoder without its device does,
// with --inject-failure NAME@open. encoder.nvenc.h264 and
// encoder.vaapi.mpeg2video are hardware encoders that fail to open on every
// machine: the VA-API encoders need a hardware frames context, which the
// host never gives. Other codec ids have no candidates. A codec of the table
// that this libavcodec lacks ends the program with exit status 1 before
// anything runs.
#include <algorithm>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include <conf/KnownFormatNames.h>
#include <core/RemovalOnSignal.h>

#include "Candidates.h"
#include "CommandLine.h"
#include "ImplementationNames.h"
#include "WorkerZygote.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using Zeltra::MediaHost::Candidate;
using Zeltra::MediaHost::CandidateSet;
using Zeltra::MediaHost::CodecKind;

struct Row {
  CodecKind m_kind;
  const char* m_codecId;
  const char* m_name;
  const char* m_libavcodecName;
};

const std::vector<Row>& Table() {
  static const std::vector<Row> table{
      {CodecKind::kDecoder, "h264", "decoder.ffmpeg", "h264"},
      {CodecKind::kDecoder, "h264", "decoder.cuda.h264", "h264"},
      {CodecKind::kDecoder, "mpeg2video", "decoder.ffmpeg", "mpeg2video"},
      {CodecKind::kDecoder, "mpeg2video", "decoder.cuda.mpeg2", "mpeg2video"},
      {CodecKind::kDecoder, "mpeg1video", "decoder.ffmpeg", "mpeg1video"},
      {CodecKind::kDecoder, "vp9", "decoder.ffmpeg", "vp9"},
      {CodecKind::kDecoder, "vp9", "decoder.v4l2m2m.vp9", "vp9"},
      {CodecKind::kDecoder, "vp9", "decoder.libvpx.vp9", "libvpx-vp9"},
      {CodecKind::kDecoder, "av1", "decoder.libdav1d.av1", "libdav1d"},
      {CodecKind::kDecoder, "av1", "decoder.libaom.av1", "libaom-av1"},
      {CodecKind::kDecoder, "rawvideo", "decoder.ffmpeg", "rawvideo"},
      {CodecKind::kEncoder, "h264", "encoder.ffmpeg", "libx264"},
      {CodecKind::kEncoder, "h264", "encoder.libx264.h264", "libx264rgb"},
      {CodecKind::kEncoder, "h264", "encoder.nvenc.h264", "h264_vaapi"},
      {CodecKind::kEncoder, "mpeg2video", "encoder.ffmpeg", "mpeg2video"},
      {CodecKind::kEncoder, "mpeg2video", "encoder.vaapi.mpeg2video", "mpeg2_vaapi"},
      {CodecKind::kEncoder, "mpeg1video", "encoder.ffmpeg", "mpeg1video"},
      {CodecKind::kEncoder, "vp9", "encoder.libvpx.vp9", "libvpx-vp9"},
  };
  return table;
}

const AVCodec* Codec(const Row& row) {
  return row.m_kind == CodecKind::kDecoder ? avcodec_find_decoder_by_name(row.m_libavcodecName)
                                           : avcodec_find_encoder_by_name(row.m_libavcodecName);
}

CandidateSet FindInTable(CodecKind kind, const std::string& codecId) {
  CandidateSet set;
  for (const Row& row : Table()) {
    if (row.m_kind == kind && row.m_codecId == codecId) {
      set.m_candidates.push_back(Candidate{row.m_name, {Codec(row)}});
    }
  }
  return set;
}

bool IsKnownInTable(const std::string& name) {
  return Zeltra::Tools::IsKnownImplementationName(name) ||
         std::any_of(Table().begin(), Table().end(),
                     [&name](const Row& row) { return row.m_name == name; });
}

std::vector<std::string> NamesWithoutCodecInTable(CodecKind kind) {
  std::vector<std::string> names = kind == CodecKind::kDecoder ? Zeltra::Conf::KnownDecoderNames()
                                                               : Zeltra::Conf::KnownEncoderNames();
  for (const Row& row : Table()) {
    if (row.m_kind == kind) {
      names.erase(std::remove(names.begin(), names.end(), row.m_name), names.end());
    }
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  // As zeltra-media-host's main: the decoder workers' zygote first, while
  // the program is one thread.
  Zeltra::MediaHost::StartWorkerZygote();
  for (const Row& row : Table()) {
    if (Codec(row) == nullptr) {
      std::cerr << "zeltra_media_host_fixed_table: this libavcodec has no " << row.m_libavcodecName
                << " codec of the fixed table\n";
      return 1;
    }
  }
  // As zeltra-media-host's main: writes past a file-size limit fail with
  // EFBIG, and SIGINT and SIGTERM remove the scratch files first.
  std::signal(SIGXFSZ, SIG_IGN);
  Zeltra::Core::InstallRemovalOnSignal();
  Zeltra::MediaHost::CandidateLookup lookup;
  lookup.m_findCandidates = FindInTable;
  lookup.m_isKnownName = IsKnownInTable;
  lookup.m_namesWithoutCodec = NamesWithoutCodecInTable;
  return Zeltra::MediaHost::RunCommandLine(argc, argv, std::cout, std::cerr, lookup);
}
