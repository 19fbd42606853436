// Makes the files that the media host's tests feed it and checks what it
// leaves behind, so that the tests need no file from outside:
//
//   media_test_files random FILE BYTES SEED      bytes from a seeded generator
//   media_test_files truncate IN OUT PERCENT     the first PERCENT % of IN
//   media_test_files head IN OUT BYTES           the first BYTES bytes of IN
//   media_test_files damage IN OUT BYTES SEED    IN with BYTES seeded bytes in its middle
//   media_test_files flip IN OUT BYTES           a raw HEVC stream with BYTES bytes of one
//                                                picture's slice data inverted
//   media_test_files wav FILE                    one second of silence, no video
//   media_test_files y4m FILE                    raw video the policy has no codec id for
//   media_test_files order FILE CODEC NAME...    policy settings with a custom order
//   media_test_files only DIR NAME...            DIR holds exactly the NAMEs
//   media_test_files zero-packets IN OUT N       IN with the bytes of its last N video packets
//                                                zeroed, the container around them intact
//   media_test_files cut-packets IN OUT N        IN up to its last N video packets: a file
//                                                that ends N packets before its container says
//   media_test_files sps-size IN OUT W H         raw H.264 IN with every sequence parameter
//                                                set declaring pictures of WxH (multiples of 16)
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include <core/AtomicFileOutput.h>
#include <proc/PolicyDefault.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

void Save(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error("cannot write '" + path + "'");
  }
}

Bytes Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read '" + path + "'");
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AppendLittleEndian(Bytes& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

void Append(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

int Random(const std::vector<std::string>& args) {
  std::mt19937 generator(static_cast<std::mt19937::result_type>(std::stoul(args.at(2))));
  Bytes bytes(std::stoul(args.at(1)));
  std::generate(bytes.begin(), bytes.end(), [&] { return static_cast<char>(generator() & 0xff); });
  Save(args.at(0), bytes);
  return EXIT_SUCCESS;
}

int Truncate(const std::vector<std::string>& args) {
  Bytes bytes = Load(args.at(0));
  bytes.resize(bytes.size() * std::stoul(args.at(2)) / 100);
  Save(args.at(1), bytes);
  return EXIT_SUCCESS;
}

int Head(const std::vector<std::string>& args) {
  Bytes bytes = Load(args.at(0));
  bytes.resize(std::min<std::size_t>(bytes.size(), std::stoul(args.at(2))));
  Save(args.at(1), bytes);
  return EXIT_SUCCESS;
}

// 8 kHz, mono, 16 bits.
int Damage(const std::vector<std::string>& args) {
  Bytes bytes = Load(args.at(0));
  std::mt19937 generator(static_cast<std::mt19937::result_type>(std::stoul(args.at(3))));
  const std::size_t count = std::min<std::size_t>(bytes.size(), std::stoul(args.at(2)));
  const auto middle = bytes.begin() + static_cast<std::ptrdiff_t>((bytes.size() - count) / 2);
  std::generate_n(middle, count, [&] { return static_cast<char>(generator() & 0xff); });
  Save(args.at(1), bytes);
  return EXIT_SUCCESS;
}

// The largest slice NAL unit (types 0 to 31) after the stream's first gets
// BYTES bytes inverted, spread over its last three quarters, where its
// slice data is; none is one that could make or break a start code.
int Flip(const std::vector<std::string>& args) {
  Bytes bytes = Load(args.at(0));
  const std::size_t count = std::stoul(args.at(2));
  const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::vector<std::size_t> starts;  // of NAL units, after their start codes
  for (std::size_t i = 0; i + 3 < bytes.size(); ++i) {
    if (at(i) == 0 && at(i + 1) == 0 && at(i + 2) == 1) {
      starts.push_back(i + 3);
    }
  }
  std::size_t best = 0;
  std::size_t bestSize = 0;
  bool first = true;
  for (std::size_t n = 0; n < starts.size(); ++n) {
    const std::size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : bytes.size();
    if (((at(starts[n]) >> 1) & 0x3f) >= 32) {
      continue;
    }
    if (!first && end - starts[n] > bestSize) {
      best = starts[n];
      bestSize = end - starts[n];
    }
    first = false;
  }
  if (bestSize < 8 * count) {
    throw std::runtime_error("no slice of " + std::to_string(8 * count) + " bytes to damage");
  }
  const std::size_t from = best + bestSize / 4;
  const std::size_t step = (bestSize - bestSize / 4) / count;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t position = from + i * step;
    while (at(position) <= 3 || at(position) >= 0xFC || at(position - 1) <= 3 ||
           at(position + 1) <= 3) {
      ++position;
    }
    bytes[position] = static_cast<char>(~at(position));
  }
  Save(args.at(1), bytes);
  return EXIT_SUCCESS;
}

int Wav(const std::vector<std::string>& args) {
  const std::size_t samples = 8000;
  Bytes bytes;
  Append(bytes, "RIFF");
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(36 + samples * 2), 4);
  Append(bytes, "WAVEfmt ");
  AppendLittleEndian(bytes, 16, 4);
  AppendLittleEndian(bytes, 1, 2);  // PCM
  AppendLittleEndian(bytes, 1, 2);  // channels
  AppendLittleEndian(bytes, 8000, 4);
  AppendLittleEndian(bytes, 8000 * 2, 4);
  AppendLittleEndian(bytes, 2, 2);
  AppendLittleEndian(bytes, 16, 2);
  Append(bytes, "data");
  AppendLittleEndian(bytes, static_cast<std::uint32_t>(samples * 2), 4);
  bytes.resize(bytes.size() + samples * 2, 0);
  Save(args.at(0), bytes);
  return EXIT_SUCCESS;
}

// Five 32x32 frames of 4:2:0 grey.
int Y4m(const std::vector<std::string>& args) {
  Bytes bytes;
  Append(bytes, "YUV4MPEG2 W32 H32 F25:1 Ip A1:1 C420jpeg\n");
  for (int frame = 0; frame < 5; ++frame) {
    Append(bytes, "FRAME\n");
    bytes.resize(bytes.size() + 32 * 32 * 3 / 2, static_cast<char>(128));
  }
  Save(args.at(0), bytes);
  return EXIT_SUCCESS;
}

int Order(const std::vector<std::string>& args) {
  const std::string& path = args.at(0);
  const std::string& codecId = args.at(1);
  std::vector<std::string> order(args.begin() + 2, args.end());
  const boost::intrusive_ptr<Zeltra::Proc::PolicyDefault> policy(new Zeltra::Proc::PolicyDefault);
  policy->SetImplementationListOrder(codecId, order);
  const boost::intrusive_ptr<Zeltra::Core::AtomicFileOutput> out(
      new Zeltra::Core::AtomicFileOutput(path));
  policy->Serialize(out);
  out->Commit();
  return EXIT_SUCCESS;
}

int Only(const std::vector<std::string>& args) {
  const std::string& directory = args.at(0);
  std::vector<std::string> expected(args.begin() + 1, args.end());
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  if (found == expected) {
    return EXIT_SUCCESS;
  }
  std::cerr << "media_test_files: " << directory << " holds:";
  for (const std::string& name : found) {
    std::cerr << " " << name;
  }
  std::cerr << "\n";
  return EXIT_FAILURE;
}

// Where the last `count` packets of IN's best video stream lie in the file:
// each packet's bytes and the offset where libavformat read it from.
struct PacketPlace {
  std::int64_t m_offset;
  Bytes m_data;
};

std::vector<PacketPlace> LastPackets(const std::string& path, std::size_t count) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    throw std::runtime_error("cannot open '" + path + "'");
  }
  std::vector<PacketPlace> places;
  AVPacket* packet = av_packet_alloc();
  const int stream = avformat_find_stream_info(format, nullptr) < 0
                         ? -1
                         : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  while (stream >= 0 && packet != nullptr && av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream && packet->pos >= 0) {
      places.push_back({packet->pos, Bytes(packet->data, packet->data + packet->size)});
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  if (places.size() < count) {
    throw std::runtime_error("'" + path + "' has fewer than " + std::to_string(count) +
                             " video packets with a position");
  }
  places.erase(places.begin(), places.end() - static_cast<std::ptrdiff_t>(count));
  return places;
}

// The packet's own bytes are found from the offset on (a container's header
// of the packet may come first) and zeroed.
int ZeroPackets(const std::vector<std::string>& args) {
  Bytes bytes = Load(args.at(0));
  for (const PacketPlace& place : LastPackets(args.at(0), std::stoul(args.at(2)))) {
    const auto from = bytes.begin() + place.m_offset;
    const auto found = std::search(from, bytes.end(), place.m_data.begin(), place.m_data.end());
    if (found == bytes.end() || place.m_data.empty()) {
      throw std::runtime_error("a packet at byte " + std::to_string(place.m_offset) +
                               " is not stored as it is read");
    }
    std::fill_n(found, place.m_data.size(), '\0');
  }
  Save(args.at(1), bytes);
  return EXIT_SUCCESS;
}

int CutPackets(const std::vector<std::string>& args) {
  Bytes bytes = Load(args.at(0));
  const std::vector<PacketPlace> places = LastPackets(args.at(0), std::stoul(args.at(2)));
  std::int64_t end = static_cast<std::int64_t>(bytes.size());
  for (const PacketPlace& place : places) {
    end = std::min(end, place.m_offset);
  }
  bytes.resize(static_cast<std::size_t>(end));
  Save(args.at(1), bytes);
  return EXIT_SUCCESS;
}

// The bits of a NAL unit's payload (emulation prevention bytes removed),
// read and written as H.264 codes them.
class BitReader {
 public:
  explicit BitReader(const Bytes& bytes) : m_bytes(bytes) {}
  unsigned Bit() {
    if (m_position >= m_bytes.size() * 8) {
      throw std::runtime_error("the sequence parameter set ends early");
    }
    const unsigned bit =
        (static_cast<unsigned char>(m_bytes[m_position / 8]) >> (7 - m_position % 8)) & 1U;
    ++m_position;
    return bit;
  }
  unsigned Bits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      value = (value << 1) | Bit();
    }
    return value;
  }
  unsigned Golomb() {
    int zeros = 0;
    while (Bit() == 0) {
      if (++zeros > 31) {
        throw std::runtime_error("a code of the sequence parameter set is too long");
      }
    }
    return (1U << zeros) - 1 + Bits(zeros);
  }
  std::size_t Position() const { return m_position; }

 private:
  const Bytes& m_bytes;
  std::size_t m_position = 0;
};

class BitWriter {
 public:
  void Bit(unsigned bit) {
    if (m_count % 8 == 0) {
      m_bytes.push_back(0);
    }
    m_bytes.back() = static_cast<char>(m_bytes.back() | (bit << (7 - m_count % 8)));
    ++m_count;
  }
  void Golomb(unsigned value) {
    const unsigned coded = value + 1;
    int length = 0;
    while ((coded >> length) > 1) {
      ++length;
    }
    for (int i = 0; i < length; ++i) {
      Bit(0);
    }
    for (int i = length; i >= 0; --i) {
      Bit((coded >> i) & 1U);
    }
  }
  const Bytes& Data() const { return m_bytes; }

 private:
  Bytes m_bytes;
  std::size_t m_count = 0;
};

void SkipScalingList(BitReader& in, int size) {
  int last = 8;
  int next = 8;
  for (int i = 0; i < size && next != 0; ++i) {
    const unsigned code = in.Golomb();
    const int delta =
        (code & 1U) != 0 ? static_cast<int>((code + 1) / 2) : -static_cast<int>(code / 2);
    next = (last + delta + 256) % 256;
    last = next == 0 ? last : next;
  }
}

// The payload of a sequence parameter set with its picture size replaced:
// the fields before the size are read to find it, the bits after it are
// copied (the trailing bits with them).
Bytes ResizeSps(const Bytes& payload, unsigned widthInMbs, unsigned heightInMbs) {
  BitReader in(payload);
  const unsigned profile = in.Bits(8);
  in.Bits(16);  // constraint flags, level
  in.Golomb();  // seq_parameter_set_id
  static constexpr unsigned kHighProfiles[] = {100, 110, 122, 244, 44,  83, 86,
                                               118, 128, 138, 139, 134, 135};
  if (std::find(std::begin(kHighProfiles), std::end(kHighProfiles), profile) !=
      std::end(kHighProfiles)) {
    const unsigned chroma = in.Golomb();
    if (chroma == 3) {
      in.Bit();
    }
    in.Golomb();  // bit depths
    in.Golomb();
    in.Bit();
    if (in.Bit() != 0) {  // scaling matrices
      for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i) {
        if (in.Bit() != 0) {
          SkipScalingList(in, i < 6 ? 16 : 64);
        }
      }
    }
  }
  in.Golomb();  // log2_max_frame_num_minus4
  const unsigned orderType = in.Golomb();
  if (orderType == 0) {
    in.Golomb();
  } else if (orderType == 1) {
    in.Bit();
    in.Golomb();
    in.Golomb();
    const unsigned cycle = in.Golomb();
    for (unsigned i = 0; i < cycle; ++i) {
      in.Golomb();
    }
  }
  in.Golomb();  // max_num_ref_frames
  in.Bit();
  const std::size_t sizeAt = in.Position();
  in.Golomb();
  in.Golomb();
  const std::size_t sizeEnd = in.Position();
  // With fields (frame_mbs_only_flag 0) the height counts pairs of
  // macroblocks.
  const bool frames = in.Bit() != 0;
  if (!frames && heightInMbs % 2 != 0) {
    throw std::runtime_error("a stream of fields needs a height in multiples of 32");
  }
  // The bits up to the stop bit of the payload are copied, the size
  // replaced; the writer pads the last byte with zeros.
  BitReader copy(payload);
  std::vector<unsigned> bits;
  for (std::size_t i = 0; i < payload.size() * 8; ++i) {
    bits.push_back(copy.Bit());
  }
  std::size_t stopBit = bits.size();
  while (stopBit > sizeEnd && bits[stopBit - 1] == 0) {
    --stopBit;
  }
  BitWriter out;
  for (std::size_t i = 0; i < sizeAt; ++i) {
    out.Bit(bits[i]);
  }
  out.Golomb(widthInMbs - 1);
  out.Golomb((frames ? heightInMbs : heightInMbs / 2) - 1);
  for (std::size_t i = sizeEnd; i < stopBit; ++i) {
    out.Bit(bits[i]);
  }
  return out.Data();
}

Bytes Unescape(const Bytes& nal) {
  Bytes out;
  int zeros = 0;
  for (const char byte : nal) {
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    out.push_back(byte);
  }
  return out;
}

Bytes Escape(const Bytes& payload) {
  Bytes out;
  int zeros = 0;
  for (const char byte : payload) {
    if (zeros >= 2 && static_cast<unsigned char>(byte) <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    out.push_back(byte);
  }
  return out;
}

int SpsSize(const std::vector<std::string>& args) {
  const Bytes bytes = Load(args.at(0));
  const unsigned width = static_cast<unsigned>(std::stoul(args.at(2)));
  const unsigned height = static_cast<unsigned>(std::stoul(args.at(3)));
  if (width == 0 || height == 0 || width % 16 != 0 || height % 16 != 0) {
    throw std::runtime_error("the size must be in whole macroblocks (multiples of 16)");
  }
  static const Bytes kStartCode = {0, 0, 1};
  Bytes out;
  std::size_t resized = 0;
  auto nal = std::search(bytes.begin(), bytes.end(), kStartCode.begin(), kStartCode.end());
  out.insert(out.end(), bytes.begin(), nal);
  while (nal != bytes.end()) {
    const auto begin = nal + 3;
    auto end = std::search(begin, bytes.end(), kStartCode.begin(), kStartCode.end());
    // A four-byte start code's leading zero belongs to the next unit.
    const auto payloadEnd = end != bytes.end() && *(end - 1) == 0 ? end - 1 : end;
    out.insert(out.end(), nal, begin);
    if (begin != payloadEnd && (*begin & 0x1f) == 7) {
      const Bytes payload = Unescape(Bytes(begin + 1, payloadEnd));
      out.push_back(*begin);
      const Bytes escaped = Escape(ResizeSps(payload, width / 16, height / 16));
      out.insert(out.end(), escaped.begin(), escaped.end());
      ++resized;
    } else {
      out.insert(out.end(), begin, payloadEnd);
    }
    out.insert(out.end(), payloadEnd, end);
    nal = end;
  }
  if (resized == 0) {
    throw std::runtime_error("'" + args.at(0) + "' has no sequence parameter set");
  }
  Save(args.at(1), out);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "random") {
      return Random(args);
    }
    if (command == "truncate") {
      return Truncate(args);
    }
    if (command == "head") {
      return Head(args);
    }
    if (command == "damage") {
      return Damage(args);
    }
    if (command == "flip") {
      return Flip(args);
    }
    if (command == "wav") {
      return Wav(args);
    }
    if (command == "y4m") {
      return Y4m(args);
    }
    if (command == "order") {
      return Order(args);
    }
    if (command == "only") {
      return Only(args);
    }
    if (command == "zero-packets") {
      return ZeroPackets(args);
    }
    if (command == "cut-packets") {
      return CutPackets(args);
    }
    if (command == "sps-size") {
      return SpsSize(args);
    }
  } catch (const std::exception& error) {
    std::cerr << "media_test_files " << command << ": " << error.what() << "\n";
    return EXIT_FAILURE;
  }
  std::cerr << "media_test_files: unknown command '" << command << "'\n";
  return 2;
}
