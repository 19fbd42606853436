#include "TranscodeCommand.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DecodedFrameSource.h"
#include "MediaOutput.h"

namespace Zeltra {
namespace MediaHost {
namespace {

// Decoded frames whose failures are the decoding half's. The muxer's
// failure to take a copied packet while the input is read (`copyError`)
// is not: it ends the transcode with the next frame, as the output's.
class DecodingHalf final : public FrameSource {
 public:
  DecodingHalf(DecodedFrameSource& frames, Job& job, const std::string& copyError)
      : m_frames(frames), m_job(job), m_copyError(copyError) {}

  FrameShape Shape() const override { return m_frames.Shape(); }
  FramePtr Next() override {
    FramePtr frame = Blamed([&] { return m_frames.Next(); });
    if (!m_copyError.empty()) {
      throw MediaError(m_copyError);
    }
    return frame;
  }
  void Rewind() override { m_frames.Rewind(); }
  void StopKeeping() noexcept override { m_frames.StopKeeping(); }
  void NextPass() override {
    Blamed([&] { m_frames.NextPass(); });
  }
  bool ReadsAgain() const noexcept override { return m_frames.ReadsAgain(); }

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

  DecodedFrameSource& m_frames;
  Job& m_job;
  const std::string& m_copyError;
};

// "#1 aac": the input's stream `index`, for the report.
std::string DescribeStream(const AVFormatContext& format, int index) {
  return "#" + std::to_string(index) + " " +
         avcodec_get_name(format.streams[index]->codecpar->codec_id);
}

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
    const std::string described = DescribeStream(format, static_cast<int>(index));
    if (!output.Takes(*stream.codecpar)) {
      job.m_warnings.push_back("audio stream " + described +
                               " left out: " + output.ContainerName() + " cannot hold it");
      continue;
    }
    copies.emplace(static_cast<int>(index), output.AddCopiedStream(stream, format.start_time));
    job.m_copied.push_back(described);
  }
  return copies;
}

// Every field of DecodeRequest, and where a transcode takes it, as
// DecodeCommand.cpp says for the decode command: a field added to
// DecodeRequest does not compile here until it is placed. m_input is the
// decoding job's file and, for a multi-pass transcode, read once a pass;
// the others go to DecodedFrameSource, which gives m_stream and m_maxPixels
// to MediaInput, m_autorotate to PictureRotation, m_strict to
// CheckUndamaged and the request to PrepareDecode and FallbackDecoder.
[[maybe_unused]] void PlaceEveryField(const DecodeRequest& decode) {
  [[maybe_unused]] const auto& [input, stream, threads, maxPixels, strict, autorotate,
                                fallbackBufferBytes, verifyHashes, verifyStart, verifyEvery,
                                injections, isolation, watchdogMs, workerMemoryMiB, verbose] =
      decode;
}

void Transcode(Proc::PolicyDefault& decoders, const Proc::PolicyDefault& encoders,
               const PolicyOptions& options, const TranscodeRequest& request,
               const CandidateFinder& findCandidates, TranscodeJobs& jobs) {
  std::unique_ptr<DecodedFrameSource> frames;
  try {
    frames = std::make_unique<DecodedFrameSource>(decoders, options, request.m_decode,
                                                  jobs.m_decode, findCandidates);
  } catch (const MediaError& error) {
    jobs.m_decode.m_error = error.what();
    return;
  }
  Job& encode = jobs.m_encode;
  const FrameShape shape = frames->Shape();
  encode.m_width = shape.m_width;
  encode.m_height = shape.m_height;
  const std::string unturned = frames->Rotation().UnturnedWarning();
  if (!unturned.empty()) {
    encode.m_warnings.push_back(unturned +
                                ", and the output keeps the matrix where the container "
                                "can hold it");
  }
  std::map<int, int> copies;
  // An output made again, when the encoding starts again, takes the same
  // streams as the first; the warnings and the streams copied are the
  // first one's to report.
  bool made = false;
  EncodingOutput output([&] {
    auto fresh = std::make_unique<MediaOutput>(request.m_encode.m_output);
    fresh->CopyPictureSideData(frames->Input().Stream(), frames->Rotation().Turns());
    if (request.m_audio) {
      Job again;
      copies = CopyAudio(frames->Input(), *fresh, made ? again : encode);
    }
    made = true;
    return fresh;
  });
  std::string copyError;  // the first packet the muxer refused
  if (request.m_audio) {
    std::vector<int> streams;
    std::transform(copies.begin(), copies.end(), std::back_inserter(streams),
                   [](const auto& copy) { return copy.first; });
    frames->CopyStreams(
        streams,
        [&output, &copies, &copyError](AVPacket& packet) {
          if (!copyError.empty()) {
            return;
          }
          try {
            output.Current().WriteCopied(packet, copies.at(packet.stream_index));
          } catch (const MediaError& error) {
            copyError = error.what();
          }
        },
        [&output] { output.Current().DiscardCopied(); });
  }
  EncodeRequest encodeRequest = request.m_encode;
  encodeRequest.m_expectedFrames = frames->ExpectedFrames();
  DecodingHalf source(*frames, jobs.m_decode, copyError);
  EncodeFrames(encoders, encodeRequest, source, output, encode, findCandidates);
  for (const auto& [index, copy] : copies) {
    const MediaOutput::Repairs repairs = output.Current().CopyRepairs(copy);
    const std::string stream = "audio stream " + DescribeStream(frames->Input().Format(), index);
    const auto packets = [](std::int64_t count) {
      return std::to_string(count) + (count == 1 ? " packet" : " packets");
    };
    if (repairs.m_moved > 0) {
      encode.m_warnings.push_back(stream + ": " + packets(repairs.m_moved) +
                                  " whose timestamps went back or jumped ahead (damage, or a "
                                  "discontinuity) moved to follow the packets before");
    }
    if (repairs.m_dropped > 0) {
      encode.m_warnings.push_back(stream + ": " + packets(repairs.m_dropped) +
                                  " left out: presented before they are decoded");
    }
  }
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
