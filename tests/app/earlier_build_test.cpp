// The resampling analyses keep the bits of an earlier build: for a fixed
// seed, every result file that build wrote on the bundled data sets is
// written again byte for byte. The manifests in tests/data/app/earlier
// (made by record.py there) name the data set, the command line and each
// file's FNV-1a digest and size; QVL.log is held to its recorded lines,
// which later lines may follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

struct RecordedFile {
  std::uint64_t digest = 0;
  std::size_t size = 0;
  std::string path;
};

struct Manifest {
  std::string data;
  std::vector<std::string> args;
  std::vector<RecordedFile> files;
};

std::string ManifestFolder() { return qvltest::DataPath("app/earlier"); }

std::vector<std::string> ManifestNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ManifestFolder()))
    if (entry.path().extension() == ".sums") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Empty `data` when a line is not of the form record.py writes.
Manifest ReadManifest(const std::string& name) {
  Manifest m;
  std::istringstream in(qvltest::ReadFile(ManifestFolder() + "/" + name + ".sums"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "data") {
      words >> m.data;
    } else if (first == "args") {
      for (std::string w; words >> w;) m.args.push_back(w);
    } else {
      RecordedFile f;
      std::size_t used = 0;
      f.digest = std::stoull(first, &used, 16);
      words >> f.size >> std::ws;
      std::getline(words, f.path);
      if (used != first.size() || f.path.empty()) return Manifest{};
      m.files.push_back(f);
    }
  }
  return m;
}

std::uint64_t Fnv1a64(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

class EarlierBuild : public ::testing::TestWithParam<std::string> {};

TEST_P(EarlierBuild, SameResultFiles) {
  const Manifest m = ReadManifest(GetParam());
  ASSERT_FALSE(m.data.empty()) << GetParam() << ".sums cannot be read";
  ASSERT_FALSE(m.files.empty());
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file(m.data), qvltest::ReadFile(qvltest::ExamplePath(m.data)));
  std::vector<std::string> args = {"-i", m.data};
  args.insert(args.end(), m.args.begin(), m.args.end());
  const qvltest::RunResult r = qvltest::RunQvl(args, dir.path());
  ASSERT_EQ(r.status, 1) << r.output;
  const std::string folder = dir.file(m.data + "_QVLresult00") + "/";
  for (const RecordedFile& f : m.files) {
    SCOPED_TRACE(f.path);
    ASSERT_TRUE(qvltest::FileExists(folder + f.path));
    std::string content = qvltest::ReadFile(folder + f.path);
    if (f.path == "QVL.log") {
      ASSERT_GE(content.size(), f.size);
      content.resize(f.size);
    }
    EXPECT_EQ(content.size(), f.size);
    EXPECT_EQ(Fnv1a64(content), f.digest) << "the file differs from the earlier build's";
  }
}

INSTANTIATE_TEST_SUITE_P(BundledData, EarlierBuild, ::testing::ValuesIn(ManifestNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
