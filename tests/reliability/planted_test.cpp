// Nothing that someone else puts into a result folder is written through:
// a link, a file, a hard link, a FIFO or a folder in the place of a result
// file or sub-folder is refused with a message and left as it is, and the
// link's target is not touched. A freshly made result folder holds only what
// the run made itself, with modes of at most 0755 and 0644 whatever the
// umask (a stricter umask still applies).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/cczqvl.h"
#include "app/loaddata.h"
#include "core/analysedataobj.h"
#include "output/resultfiles.h"
#include "sandbox.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kVictimText = "private data of the user\n";

// Something put in the place of a result file or folder.
enum class Plant { kLinkToFile, kLinkToFolder, kDanglingLink, kFile, kHardLink, kFifo, kFolder };

const char* PlantName(Plant p) {
  switch (p) {
    case Plant::kLinkToFile: return "LinkToFile";
    case Plant::kLinkToFolder: return "LinkToFolder";
    case Plant::kDanglingLink: return "DanglingLink";
    case Plant::kFile: return "File";
    case Plant::kHardLink: return "HardLink";
    case Plant::kFifo: return "Fifo";
    case Plant::kFolder: return "Folder";
  }
  return "?";
}

// A folder holding the targets a planted link could point at: a 0600 file
// of the user and an empty folder; `Missing` does not exist.
class Targets {
 public:
  Targets() {
    qvltest::WriteFile(victim(), kVictimText);
    chmod(victim().c_str(), 0600);
    mkdir(elsewhere().c_str(), 0700);
  }
  std::string victim() const { return dir_.file("victim.txt"); }
  std::string elsewhere() const { return dir_.file("elsewhere"); }
  std::string missing() const { return dir_.file("missing"); }

  // Plants `what` as `path`.
  void Put(Plant what, const std::string& path) const {
    switch (what) {
      case Plant::kLinkToFile: ASSERT_EQ(symlink(victim().c_str(), path.c_str()), 0); break;
      case Plant::kLinkToFolder: ASSERT_EQ(symlink(elsewhere().c_str(), path.c_str()), 0); break;
      case Plant::kDanglingLink: ASSERT_EQ(symlink(missing().c_str(), path.c_str()), 0); break;
      case Plant::kFile: qvltest::WriteFile(path, "planted\n"); break;
      case Plant::kHardLink: ASSERT_EQ(link(victim().c_str(), path.c_str()), 0) << std::strerror(errno); break;
      case Plant::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); break;
      case Plant::kFolder: ASSERT_EQ(mkdir(path.c_str(), 0777), 0); break;
    }
  }

  // Nothing was written through a planted link or into a planted file.
  void ExpectUntouched(Plant what, const std::string& path) const {
    EXPECT_EQ(qvltest::ReadFile(victim()), kVictimText);
    struct stat info {};
    ASSERT_EQ(stat(victim().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(qvlrel::ListFolder(elsewhere()).empty());
    EXPECT_FALSE(qvltest::FileExists(missing()));
    if (what == Plant::kFile) {
      EXPECT_EQ(qvltest::ReadFile(path), "planted\n");
    }
    if (what == Plant::kFolder) {
      EXPECT_TRUE(qvlrel::ListFolder(path).empty());
    }
  }

 private:
  qvltest::TempDir dir_;
};

// ---- the file and folder creation on a prepared folder ----

struct OpenCase {
  Plant plant;
  const char* mode;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << PlantName(c.plant) << " " << c.mode; }

class PlantedResultFile : public ::testing::TestWithParam<OpenCase> {};

TEST_P(PlantedResultFile, IsRefusedAndLeftAlone) {
  const OpenCase c = GetParam();
  Targets targets;
  qvltest::TempDir folder;
  const std::string path = folder.file("Summary.xls");
  targets.Put(c.plant, path);
  MadeHere made;
  errno = 0;
  FileHandle file = OpenResultFile(AT_FDCWD, path.c_str(), c.mode, made);
  EXPECT_FALSE(file) << c.mode;
  EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
  file.Close();
  targets.ExpectUntouched(c.plant, path);
}

std::vector<OpenCase> AllOpenCases() {
  std::vector<OpenCase> cases;
  for (Plant p : {Plant::kLinkToFile, Plant::kLinkToFolder, Plant::kDanglingLink, Plant::kFile, Plant::kHardLink,
                  Plant::kFifo, Plant::kFolder})
    for (const char* mode : {"wb", "wb+", "ab", "ab+", "rb+"}) cases.push_back({p, mode});
  return cases;
}

std::string OpenCaseName(const ::testing::TestParamInfo<OpenCase>& info) {
  std::string mode;
  for (const char* m = info.param.mode; *m != '\0'; ++m) mode += *m == '+' ? std::string("Plus") : std::string(1, *m);
  return std::string(PlantName(info.param.plant)) + "_" + mode;
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedResultFile, ::testing::ValuesIn(AllOpenCases()), OpenCaseName);

// A file this run made is opened again by every mode: "w" truncates it,
// "r+" keeps it, "a" appends.
TEST(OwnResultFile, IsReopenedByEveryMode) {
  qvltest::TempDir folder;
  const std::string path = folder.file("Own.xls");
  MadeHere made;
  struct Step {
    const char* mode;
    const char* write;
    const char* after;
  };
  const Step steps[] = {{"wb", "one\n", "one\n"},        {"ab", "two\n", "one\ntwo\n"}, {"rb+", "ONE", "ONE\ntwo\n"},
                        {"ab+", "3\n", "ONE\ntwo\n3\n"}, {"wb+", "new\n", "new\n"},     {"wb", "last\n", "last\n"}};
  for (const Step& s : steps) {
    FileHandle file = OpenResultFile(AT_FDCWD, path.c_str(), s.mode, made);
    ASSERT_TRUE(file) << s.mode << ": " << std::strerror(errno);
    std::fputs(s.write, file.get());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(qvltest::ReadFile(path), s.after) << s.mode;
  }
  // Another run's record does not hold it.
  MadeHere other;
  EXPECT_FALSE(OpenResultFile(AT_FDCWD, path.c_str(), "wb", other));
  EXPECT_EQ(qvltest::ReadFile(path), "last\n");
}

class PlantedResultFolder : public ::testing::TestWithParam<Plant> {};

TEST_P(PlantedResultFolder, IsRefusedAndLeftAlone) {
  const Plant plant = GetParam();
  Targets targets;
  qvltest::TempDir folder;
  const std::string path = folder.file("Allelecount");
  targets.Put(plant, path);
  MadeHere made;
  bool created = true;
  errno = 0;
  FolderHandle handle = MakeResultFolder(AT_FDCWD, path.c_str(), made, created);
  EXPECT_FALSE(handle);
  EXPECT_FALSE(created);
  EXPECT_EQ(errno, EEXIST) << std::strerror(errno);
  targets.ExpectUntouched(plant, path);
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedResultFolder,
                         ::testing::Values(Plant::kLinkToFile, Plant::kLinkToFolder, Plant::kDanglingLink, Plant::kFile,
                                           Plant::kFifo, Plant::kFolder),
                         [](const ::testing::TestParamInfo<Plant>& info) { return PlantName(info.param); });

// A folder this run made is entered again (the format folder serves three
// conversions); one made by another run is not.
TEST(OwnResultFolder, IsOpenedAgainOnlyByItsRun) {
  qvltest::TempDir folder;
  const std::string path = folder.file("Formats&Data");
  MadeHere made;
  bool created = false;
  EXPECT_TRUE(MakeResultFolder(AT_FDCWD, path.c_str(), made, created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(MakeResultFolder(AT_FDCWD, path.c_str(), made, created));
  EXPECT_FALSE(created);
  MadeHere other;
  EXPECT_FALSE(MakeResultFolder(AT_FDCWD, path.c_str(), other, created));
}

// ---- whole runs: planted things between the folder's creation and the analyses ----

// A command-line run stopped where the result folder has been made and the
// data read, before the first analysis: what someone planting things in the
// fresh folder meets. The data are tests/data/app/small.dat.
class SplitRun {
 public:
  explicit SplitRun(const std::vector<std::string>& options) {
    qvltest::WriteFile(dir_.file("small.dat"), qvltest::ReadFile(qvltest::DataPath("app/small.dat")));
    for (const std::string& option : options) EXPECT_EQ(commandLine_.AnalyseCommando(option.c_str()), 1) << option;
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
    data_ = LoadDataSet("small.dat", "", nullptr);
    EXPECT_TRUE(data_);
  }
  AnalyseDataObj& obj() { return *data_; }
  std::string folder(const std::string& name = "") const {
    return dir_.file("small.dat_QVLresult00") + (name.empty() ? "" : "/" + name);
  }
  // The analyses, as the command line runs them; its status (1 or -1) and console output.
  int Finish(std::string& console) {
    RunSettings settings = commandLine_.Settings();
    settings.IndDistFlags = settings.PopDistFlags;
    data_->Settings = settings;
    testing::internal::CaptureStdout();
    data_->WriteOutput(commandLine_.Bootstraps(), commandLine_.Permutations());
    data_->CloseResult(data_->RunLog);
    console = testing::internal::GetCapturedStdout();
    return data_->WriteFailed ? -1 : 1;
  }
  // The last line of the run log.
  std::string EndLine() const {
    const std::string log = qvltest::ReadFile(folder("QVL.log"));
    const std::size_t start = log.rfind('\n', log.size() - 2);
    return start == std::string::npos ? log : log.substr(start + 1);
  }

 private:
  qvltest::KeepCwd keepCwd_;
  qvltest::TempDir dir_;
  CCommandZeileQVL commandLine_;
  std::unique_ptr<AnalyseDataObj> data_;
};

const std::vector<std::string> kEveryAnalysis = {"-dist population individual POSA n=2",
                                                 "-fst global pairwise beta n=20", "-format msvar arlequin migrate im",
                                                 "-hetrange n=10", "-seed 7"};

// Links to a folder and to a file of the user, a hard link to that file and
// a planted file, all in the fresh result folder: each is refused with a
// message naming it, nothing is written through them, the other results
// are written, the run ends with 255 and the run log names what was not
// written.
TEST(PlantedInRun, IsRefusedAndNothingIsWrittenThroughIt) {
  Targets targets;
  SplitRun run(kEveryAnalysis);
  targets.Put(Plant::kLinkToFolder, run.folder("Allelecount"));
  targets.Put(Plant::kLinkToFile, run.folder("Summary.xls"));
  targets.Put(Plant::kHardLink, run.folder("Errorreport.txt"));
  targets.Put(Plant::kFile, run.folder("Group_data"));
  std::string console;
  EXPECT_EQ(run.Finish(console), -1);

  targets.ExpectUntouched(Plant::kFile, run.folder("Group_data"));
  for (const char* name : {"Allelecount", "Summary.xls", "Errorreport.txt", "Group_data"})
    EXPECT_NE(console.find(std::string(name) + " is already there and was not made by this run"), std::string::npos)
        << name << "\n"
        << console;
  EXPECT_NE(console.find("!! ERROR Can't create Subfolder Allelcount! ERROR !!"), std::string::npos) << console;
  EXPECT_NE(console.find("!! ERROR Can't create result file Summary.xls ERROR !!"), std::string::npos) << console;
  EXPECT_NE(console.find("!! ERROR Can't create result file Errorreport.txt ERROR !!"), std::string::npos) << console;
  // The other analyses wrote their files.
  EXPECT_FALSE(qvltest::ReadFile(run.folder("Single_data/Hetexp.xls")).empty());
  EXPECT_FALSE(qvltest::ReadFile(run.folder("Distance_data/POSA_Pop.txt")).empty());
  EXPECT_FALSE(qvltest::ReadFile(run.folder("F-Statistic/GlobFst.xls")).empty());
  EXPECT_EQ(run.EndLine(), "Run incomplete; not written: Allelecount/, Errorreport.txt, Summary.xls, Group_data/\n");
}

// Each sub-folder that cannot be made: its own message, naming it (never
// another folder's), the analysis skipped, the rest written, status 255 and
// the folder named in the run log's end line.
struct FolderCase {
  const char* folder;   // what is planted, relative to the result folder
  const char* message;  // the catalogue message printed
  const char* written;  // a file of another analysis that is still written
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.folder; }

class UnmakeableSubFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UnmakeableSubFolder, NamesItselfAndEndsWith255) {
  const FolderCase c = GetParam();
  Targets targets;
  SplitRun run(kEveryAnalysis);
  const std::string folder = c.folder;
  // The IM folder sits inside the format folder, which the run makes first.
  if (folder.find('/') != std::string::npos) {
    const qvl::SubFolder made(run.obj(), run.obj().ResultFolder(), "Formats&Data", 63, 64);
    ASSERT_EQ(made.status(), 0);
  }
  targets.Put(Plant::kFile, run.folder(folder));
  std::string console;
  EXPECT_EQ(run.Finish(console), -1);
  EXPECT_NE(console.find(c.message), std::string::npos) << console;
  EXPECT_NE(console.find(folder + " is already there and was not made by this run"), std::string::npos) << console;
  if (folder != "Distance_data") {
    EXPECT_EQ(console.find("Distance_data!"), std::string::npos) << console;
  }
  EXPECT_FALSE(qvltest::ReadFile(run.folder(c.written)).empty()) << c.written;
  targets.ExpectUntouched(Plant::kFile, run.folder(folder));
  EXPECT_EQ(run.EndLine(), "Run incomplete; not written: " + folder + "/\n");
}

const FolderCase kFolderCases[] = {
    {"Allelecount", "\n!! ERROR Can't create Subfolder Allelcount! ERROR !!\n", "Summary.xls"},
    {"Single_data", "\n!! ERROR Can't create Subfolder Single_data! ERROR !!\nErrorcode: 2-1\n", "Summary.xls"},
    {"Group_data", "\n!! ERROR Can't create Subfolder Group_data! ERROR !!\nErrorcode: 3-2\n", "Summary.xls"},
    {"Formats&Data", "\n!! ERROR Can't create Subfolder Formats&Data! ERROR !!\nErrorcode: 6-2\n", "Summary.xls"},
    {"Formats&Data/IM_Format", "\n!! ERROR Can't create Subfolder Formats&Data/IM_Format! ERROR !!\nErrorcode: 6-2\n",
     "Formats&Data/Genepop.gen"},
    {"Distance_data", "\n!! ERROR Can't create Subfolder Distance_data! ERROR !!\nErrorcode: 4-2\n",
     "F-Statistic/GlobFst.xls"},
    {"F-Statistic", "\n!! ERROR Can't create Subfolder F-Statistic! ERROR !!\nErrorcode: 4-2\n",
     "Distance_data/POSA_Pop.txt"},
    {"Resampling_data", "\n!! ERROR Can't create Subfolder Resampling_data! ERROR !!\nErrorcode: 7-2\n",
     "F-Statistic/GlobFst.xls"},
};

INSTANTIATE_TEST_SUITE_P(Folders, UnmakeableSubFolder, ::testing::ValuesIn(kFolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                           std::string name;
                           for (const char* p = info.param.folder; *p != '\0'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// ---- modes under the umask, in child processes ----

struct UmaskCase {
  mode_t umask;
  mode_t folders;
  mode_t files;
};

void PrintTo(const UmaskCase& c, std::ostream* os) { *os << "umask " << std::oct << c.umask; }

class ResultModes : public ::testing::TestWithParam<UmaskCase> {};

// Runs qvl under the umask (the child inherits it) and checks the mode of
// everything in the result folder.
TEST_P(ResultModes, FollowTheUmaskButAreNeverMoreOpen) {
  const UmaskCase c = GetParam();
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("small.dat"), qvltest::ReadFile(qvltest::DataPath("app/small.dat")));
  std::vector<std::string> args = {"-i", "small.dat"};
  for (const char* word : {"-dist", "population", "POSA", "n=2", "-fst", "global", "n=0", "-format", "msvar", "im",
                           "-hetrange", "n=2", "-seed", "7"})
    args.push_back(word);
  const mode_t old = umask(c.umask);
  const qvltest::RunResult run = qvltest::RunQvl(args, dir.path());
  umask(old);
  ASSERT_EQ(run.status, 1) << run.output;
  const std::string result = dir.file("small.dat_QVLresult00");
  struct stat info {};
  ASSERT_EQ(lstat(result.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, c.folders) << result;
  int folders = 0;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(result)) {
    ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
    if (S_ISDIR(info.st_mode)) {
      ++folders;
      EXPECT_EQ(info.st_mode & 07777, c.folders) << entry.path();
    } else {
      ++files;
      EXPECT_TRUE(S_ISREG(info.st_mode)) << entry.path();
      EXPECT_EQ(info.st_mode & 07777, c.files) << entry.path();
    }
  }
  // Every kind of result: sub-folders, the IM folder inside one, files in each.
  EXPECT_GE(folders, 6);
  EXPECT_GE(files, 20);
}

INSTANTIATE_TEST_SUITE_P(Umasks, ResultModes,
                         ::testing::Values(UmaskCase{0000, 0755, 0644}, UmaskCase{0002, 0755, 0644},
                                           UmaskCase{0022, 0755, 0644}, UmaskCase{0027, 0750, 0640},
                                           UmaskCase{0077, 0700, 0600}),
                         [](const ::testing::TestParamInfo<UmaskCase>& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "umask%03o", static_cast<unsigned>(info.param.umask));
                           return std::string(name);
                         });

}  // namespace
