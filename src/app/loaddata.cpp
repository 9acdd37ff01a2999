#include "app/loaddata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/ausgabe.h"
#include "output/interrupt.h"
#include "output/memorylimit.h"

FileHandle OpenInputFile(const std::string& name, std::string& reason) {
  // Without waiting: opening a pipe would otherwise block until a writer comes.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return FileHandle();
  }
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    reason = !known                ? std::strerror(errno)
             : S_ISDIR(st.st_mode) ? "it is a folder, not a file"
                                   : "it is not a regular file (a device or a pipe)";
    close(fd);
    return FileHandle();
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    close(fd);
    return FileHandle();
  }
  return FileHandle(file, name);
}

std::unique_ptr<AnalyseDataObj> LoadDataSet(const std::string& name, const std::string& imName, FileHandle* imFile,
                                            std::string* imReason, const qvl::InputChoice& input,
                                            const std::string& resultParent, const LoadExtras& extras) {
  auto data = std::make_unique<AnalyseDataObj>();
  data->DataFileName = name;
  data->ResultParent = resultParent;
  data->QuietMarks = extras.quiet;

  std::string reason;
  FileHandle file = OpenInputFile(data->DataFileName, reason);
  if (!file) {
    std::printf("\nWrong Filename or Path!\n");
    std::printf("Can't open \"%s\": %s\n", ConsoleText(data->DataFileName).c_str(), reason.c_str());
    std::fflush(stdout);
    return nullptr;
  }
  // Opened here, before the result folder becomes the working folder, so
  // that a relative name resolves like the data file's.
  if (!imName.empty() && imFile != nullptr) {
    std::string imWhy;
    *imFile = OpenInputFile(imName, imWhy);
    if (imReason != nullptr) *imReason = imWhy;
  }

  // A Genepop or Structure file is checked and read as its converted text.
  qvl::LoadSource source;
  if (!source.Prepare(file.get(), data->DataFileName, input)) return nullptr;
  std::FILE* stream = source.Stream(file.get());

  data->SourceLines = source.SourceLines();
  const int check = data->CheckDataFile(stream);
  if (check != 0) {
    std::printf("\nThe data file %s can't be used (check result %d), nothing is analysed!\n",
                ConsoleText(data->DataFileName).c_str(), check);
    std::fflush(stdout);
    return nullptr;
  }
  if (extras.beforeRead && !extras.beforeRead(*data->DataSet)) return nullptr;
  data->Warnings.Print(data->DataFileName);
  for (const std::string& warning : extras.settingWarnings) data->Warnings.AddSetting(warning);
  const int read = ReadDataFile(*data, stream);
  if (read != 0) {
    if (read < 0)
      std::printf("\nThe data file %s can't be read, nothing is analysed!\n", ConsoleText(data->DataFileName).c_str());
    else
      std::printf("\nNo result folder for %s, nothing is analysed!\n", ConsoleText(data->DataFileName).c_str());
    std::fflush(stdout);
    return nullptr;
  }
  if (data->DataSet) data->DataSet->SetIndividualIds(source.Names());
  data->Warnings.Write(*data, data->DataFileName);
  return data;
}

// Makes the result folder and reads the data. 0 when both worked; 1 when no
// result folder was made (nothing was read), also when QVL_MEMORY_LIMIT_MB
// is not a valid limit, so that no run starts under a limit other than the
// one asked for; -1 when the data could not be read (the fresh result folder
// is removed again, so that no result folder is left without results). An
// interrupted read removes the fresh folder too.
int ReadDataFile(AnalyseDataObj& data, std::FILE* file) {
  if (!qvl::MemoryLimitSettingValid()) return 1;
  if (data.InitPath() != 0) return 1;
  auto removeFolder = [&data] {
    data.RunLog.Close();
    if (unlinkat(data.Results.root.get(), "QVL.log", 0) != 0 && errno != ENOENT)
      std::printf("\nCan't remove %s/QVL.log\n", data.ResultFolderPath.c_str());
    data.Results.root.Close();
    if (chdir(data.DataFolderPath.c_str()) == 0) rmdir(data.ResultFolderPath.c_str());
    data.ResultFolderPath.clear();
  };
  try {
    if (data.GetDataFile(file) == 0) return 0;
  } catch (const qvl::Interrupted&) {
    removeFolder();
    throw;
  }
  removeFolder();
  return -1;
}

// A new numbered result folder and run log for another run on the loaded
// data. 1 when no data are loaded or the new folder could not be made (the
// run must not go on then: it would write into the previous result folder).
int LinkResultNew(AnalyseDataObj& data) {
  if (!data.DataSet || data.DataFolderPath.empty()) return 1;
  if (chdir(data.DataFolderPath.c_str()) != 0) {
    std::printf("\nCan't change back into %s\n", data.DataFolderPath.c_str());
    std::fflush(stdout);
    return 1;
  }
  if (data.InitPath() != 0) return 1;
  data.Warnings.Write(data, data.DataFileName);
  return 0;
}

bool ParseLeadingInt(const char* text, int& value, const char** end) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    if (v < 10000000000LL) v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  value = static_cast<int>(v);
  if (end != nullptr) *end = p;
  return true;
}

bool ParseLeadingReal(const char* text, double& value, const char** end) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    ++p;
    digits = true;
  }
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      ++p;
      digits = true;
    }
  }
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (std::isdigit(static_cast<unsigned char>(*q))) {
      while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
      p = q;
    }
  }
  std::string number(start, p);
  value = std::strtod(number.c_str(), nullptr);
  if (end != nullptr) *end = p;
  return true;
}

int DoubleToCopies(double x) {
  const double copies = std::trunc(x + x);
  if (std::isnan(copies)) return 0;
  if (copies >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (copies <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(copies);
}
