#include "TranscodeTrials.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "DecodedFrames.h"
#include "MediaOutput.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// Decoded frames whose failures are the decoding half's.
class DecodingHalf final : public FrameSource {
 public:
  DecodingHalf(DecodedFrames& frames, Job& job) : m_frames(frames), m_job(job) {}

  FrameShape Shape() const override { return m_frames.Shape(); }
  FramePtr Next() override {
    return Blamed([&] { return m_frames.Next(); });
  }
  void Rewind() override { m_frames.Rewind(); }
  void StopKeeping() noexcept override { m_frames.StopKeeping(); }
  void NextPass() override {
    Blamed([&] { m_frames.NextPass(); });
  }

 private:
  template <typename Work>
  auto Blamed(Work work) -> decltype(work()) {
    try {
      return work();
    } catch (const MediaError& error) {
      m_job.m_error = error.what();
      throw;
    }
  }

  DecodedFrames& m_frames;
  Job& m_job;
};

// The audio streams of the input that go into the output, by input stream
// index and the number MediaOutput gave them; a warning in `job` for each
// one left out.
std::map<int, int> CopyAudio(const MediaInput& input, MediaOutput& output, Job& job) {
  std::map<int, int> copies;
  const AVFormatContext& format = input.Format();
  for (unsigned index = 0; index < format.nb_streams; ++index) {
    const AVStream& stream = *format.streams[index];
    if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
      continue;
    }
    const std::string described =
        "#" + std::to_string(index) + " " + avcodec_get_name(stream.codecpar->codec_id);
    if (!output.Takes(stream.codecpar->codec_id)) {
      job.m_warnings.push_back("audio stream " + described +
                               " left out: " + output.ContainerName() + " cannot hold it");
      continue;
    }
    copies.emplace(static_cast<int>(index), output.AddCopiedStream(stream, format.start_time));
    job.m_copied.push_back(described);
  }
  return copies;
}

void Transcode(Proc::PolicyDefault& decoders, const Proc::PolicyDefault& encoders,
               const PolicyOptions& options, const TranscodeRequest& request,
               const CandidateFinder& findCandidates, TranscodeJobs& jobs) {
  std::unique_ptr<DecodedFrames> frames;
  try {
    frames = std::make_unique<DecodedFrames>(decoders, options, request.m_decode, jobs.m_decode,
                                             findCandidates);
  } catch (const MediaError& error) {
    jobs.m_decode.m_error = error.what();
    return;
  }
  Job& encode = jobs.m_encode;
  const FrameShape shape = frames->Shape();
  encode.m_width = shape.m_width;
  encode.m_height = shape.m_height;
  MediaOutput output(request.m_encode.m_output);
  if (request.m_audio) {
    const std::map<int, int> copies = CopyAudio(frames->Input(), output, encode);
    std::vector<int> streams;
    std::transform(copies.begin(), copies.end(), std::back_inserter(streams),
                   [](const auto& copy) { return copy.first; });
    frames->CopyStreams(
        streams,
        [&output, copies](AVPacket& packet) {
          output.WriteCopied(packet, copies.at(packet.stream_index));
        },
        [&output] { output.DiscardCopied(); });
  }
  EncodeRequest encodeRequest = request.m_encode;
  encodeRequest.m_expectedFrames = frames->ExpectedFrames();
  DecodingHalf source(*frames, jobs.m_decode);
  EncodeFrames(encoders, encodeRequest, source, output, encode, findCandidates);
}

}  // namespace

TranscodeJobs TranscodeInput(Proc::PolicyDefault& decoders, const Proc::PolicyDefault& encoders,
                             const PolicyOptions& options, const TranscodeRequest& request,
                             const CandidateFinder& findCandidates) {
  TranscodeJobs jobs;
  jobs.m_decode.m_kind = CodecKind::kDecoder;
  jobs.m_decode.m_file =
      request.m_decode.m_input == "-" ? "standard input" : request.m_decode.m_input;
  Job& encode = jobs.m_encode;
  encode.m_kind = CodecKind::kEncoder;
  encode.m_file = request.m_encode.m_output;
  encode.m_codecId = request.m_encode.m_codecId;
  encode.m_bitrateKbits = request.m_encode.m_bitrateKbits;
  encode.m_multipass = request.m_encode.m_multipass;
  if (request.m_decode.m_input == "-" && request.m_encode.m_multipass) {
    jobs.m_decode.m_error =
        "standard input: a multi-pass transcode reads its input once for "
        "each pass, which a pipe cannot give; give a file";
    return jobs;
  }
  try {
    RefuseOutputThatIsInput(request.m_encode.m_output, request.m_decode.m_input);
  } catch (const MediaError& error) {
    jobs.m_decode.m_error = error.what();
    return jobs;
  }
  try {
    Transcode(decoders, encoders, options, request, findCandidates, jobs);
  } catch (const MediaError& error) {
    encode.m_error = jobs.m_decode.m_error.empty()
                         ? error.what()
                         : encode.m_file + ": not written: the input could not be decoded";
  }
  return jobs;
}

}  // namespace MediaHost
}  // namespace Zeltra
