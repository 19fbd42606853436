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
  } catch (const std::exception& error) {
    std::cerr << "media_test_files " << command << ": " << error.what() << "\n";
    return EXIT_FAILURE;
  }
  std::cerr << "media_test_files: unknown command '" << command << "'\n";
  return 2;
}
