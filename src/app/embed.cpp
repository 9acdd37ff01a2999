/*
 * Runs the command line inside a host process and packs the outcome into a plain struct. The
 * argument words become an argv array, and scope objects hold the working folder, descriptors 1
 * and 2 and the signal handling while Analyse works. The result folder and data summary are copied
 * out before the command line object, which owns the data, is destroyed. Console text is collected
 * last, once the descriptors are back.
 */
#include "app/embed.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>

#include "app/cczqvl.h"
#include "output/interrupt.h"

namespace qvl {

namespace {

// While it exists, descriptors 1 and 2 write into an anonymous temporary
// file; Text() reads what was written. The previous descriptors come back
// on destruction (and by Restore), after the C streams are flushed.
class ConsoleCapture {
 public:
  ConsoleCapture() : file_(std::tmpfile()) {
    // Flushing first sends text the host had already buffered to its own console instead of into
    // the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    if (file_ == nullptr) return;
    savedOut_ = dup(STDOUT_FILENO);
    savedErr_ = dup(STDERR_FILENO);
    // A stream is redirected only if its old descriptor was saved, as it could not be put back
    // otherwise.
    if (savedOut_ >= 0) dup2(fileno(file_), STDOUT_FILENO);
    if (savedErr_ >= 0) dup2(fileno(file_), STDERR_FILENO);
  }
  ~ConsoleCapture() {
    Restore();
    if (file_ != nullptr) std::fclose(file_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // The flush comes before the switch so that buffered run output still lands in the file.
  // Resetting the saved descriptors to -1 lets the destructor call this again harmlessly.
  void Restore() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (savedOut_ >= 0) {
      dup2(savedOut_, STDOUT_FILENO);
      close(savedOut_);
      savedOut_ = -1;
    }
    if (savedErr_ >= 0) {
      dup2(savedErr_, STDERR_FILENO);
      close(savedErr_);
      savedErr_ = -1;
    }
  }

  // Everything written so far (after Restore).
  std::string Text() const {
    std::string text;
    if (file_ == nullptr) return text;
    std::fseek(file_, 0, SEEK_SET);
    char buffer[8192];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
  int savedOut_ = -1;
  int savedErr_ = -1;
};

// The working folder at construction is the working folder again on destruction.
class WorkingFolderKeeper {
 public:
  // An open descriptor, unlike a path, still leads back if the folder is renamed meanwhile.
  WorkingFolderKeeper() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~WorkingFolderKeeper() {
    if (fd_ < 0) return;
    if (fchdir(fd_) != 0) {
      // Nothing to do: the folder has gone; the host keeps the current one.
    }
    close(fd_);
  }
  WorkingFolderKeeper(const WorkingFolderKeeper&) = delete;
  WorkingFolderKeeper& operator=(const WorkingFolderKeeper&) = delete;

 private:
  int fd_;
};

EmbeddedData DataOf(const AnalyseDataObj& run) {
  EmbeddedData out;
  if (!run.DataSet) return out;
  const Datensatz& data = *run.DataSet;
  out.loaded = true;
  const int loci = data.GetLociAnzahl();
  for (int i = 1; i <= loci; ++i) out.loci.push_back(data.GetLociName(i));
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) {
    out.populations.push_back(data.GetPopName(p));
    // Two chromosomes make one individual: 6 chromosomes give 3 individuals, with j = 0, 1, 2
    // reading chromosomes 0, 2, 4.
    const int individuals = data.GetAnzDatenChromosome(p) / 2;
    out.individuals.push_back(individuals);
    for (int j = 0; j < individuals; ++j) {
      out.individualNames.push_back(data.IndividualName(p, j));
      for (int i = 1; i <= loci; ++i) {
        int size = 0;
        ++out.genotypes;
        if (data.GetChromosomDaten(i, p, 2 * j, size) == 0 && size < 0) ++out.missing;
      }
    }
  }
  return out;
}

}  // namespace

EmbeddedRun RunEmbedded(const std::vector<std::string>& arguments) {
  EmbeddedRun run;
  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back("qvl");
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers refer into words, which must not change from here on. Two arguments give four
  // entries with the closing null, so argc is 3.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  WorkingFolderKeeper folder;
  ConsoleCapture capture;
  std::string failure;
  {
    InterruptGuard interrupts(InterruptGuard::Caller::Embedded);
    try {
      CCommandZeileQVL commandLine;
      // The inner try keeps commandLine alive after an interrupt, so data already loaded is still
      // reported.
      try {
        run.status = commandLine.Analyse(static_cast<int>(argv.size()) - 1, argv.data());
      } catch (const Interrupted& stop) {
        run.signal = stop.signal;
        run.status = -1;
      }
      if (const AnalyseDataObj* data = commandLine.Data()) {
        run.resultFolder = data->ResultFolderPath;
        run.data = DataOf(*data);
      }
    } catch (const Interrupted& stop) {
      run.signal = stop.signal;
      run.status = -1;
    } catch (const std::bad_alloc&) {
      failure = "\nNot enough memory for the run\n";
      run.status = -1;
    } catch (const std::exception& error) {
      failure = std::string("\n") + error.what() + "\n";
      run.status = -1;
    }
    // Catches a signal recorded after the last checkpoint, which threw nothing; status then keeps
    // its value.
    if (run.signal == 0) run.signal = PendingInterrupt();
  }
  capture.Restore();
  run.console = capture.Text() + failure;
  return run;
}

}  // namespace qvl
