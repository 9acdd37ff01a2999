// Timed run of the descriptive statistics on a large generated data set:
// 1,350 individuals in 79 populations at 678 loci, two columns per locus,
// every fifth population with haploid-marked individuals (random
// discarding with 200 replicates on those counters and on the pool).
// Runs allele counting, the overview sheet (with Gst), the error report,
// the tabular summary and the group results in a temporary result folder
// and prints the time of each step to standard error.
//
// Usage: stats_bench [repetitions [diploid]]
//   repetitions: default 3; the fastest run is reported.
//   diploid: no haploid-marked individuals, so no random discarding (to
//   see the cost of the tables alone).
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "core/analysedataobj.h"

namespace {

constexpr int kLoci = 678;
constexpr int kPops = 79;
constexpr int kIndividuals = 1350;

// A small deterministic generator for the synthetic genotypes (the
// program's own generator is left untouched for the discarding draws).
class Lcg {
 public:
  explicit Lcg(std::uint64_t seed) : state_(seed) {}
  double Uniform() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }

 private:
  std::uint64_t state_;
};

std::unique_ptr<Datensatz> Generate(bool withHaploid) {
  auto data = std::make_unique<Datensatz>();
  data->init(kLoci);
  for (int l = 1; l <= kLoci; ++l) {
    const std::string name = "Loc" + std::to_string(l);
    data->SetLociName(l, name.c_str());
    data->SetLociName2(l, (name + "b").c_str());
    data->SetLociRepeatMuster(l, 2 + l % 3);
    data->SetLociRepeatRest(l, 40);
  }
  Lcg rng(12345);
  // 72 populations of 17 and 7 of 18 individuals.
  for (int p = 1; p <= kPops; ++p) {
    const int individuals = p <= 7 ? 18 : 17;
    const std::string name = "Pop" + std::to_string(p);
    data->AddPopulation(name.c_str(), individuals * 2 + 2);
    const bool inbred = withHaploid && p % 5 == 0;
    const int group = p % 4 + 1;
    for (int i = 0; i < individuals; ++i) {
      const int info = group * 2 + (inbred && i % 2 == 0 ? 1 : 0);
      for (int l = 1; l <= kLoci; ++l) {
        const int kinds = 5 + l % 16;
        const int unit = 2 + l % 3;
        auto allele = [&]() {
          if (rng.Uniform() < 0.03) return -1;
          const double u = rng.Uniform();
          return 80 + unit * static_cast<int>(kinds * u * u);
        };
        const int a = allele();
        const int b = a < 0 ? -1 : allele();
        data->AddTier(l, p, a, b < 0 && a >= 0 ? a : b, info);
      }
    }
  }
  return data;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 3;
  const bool withHaploid = !(argc > 2 && std::string(argv[2]) == "diploid");
  char pattern[] = "/tmp/qvlstatsbench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string folder = pattern;
  const std::string start = std::filesystem::current_path();
  if (chdir(folder.c_str()) != 0) return 1;

  auto build = std::chrono::steady_clock::now();
  std::unique_ptr<Datensatz> data = Generate(withHaploid);
  const double buildTime = Seconds(build);
  int total = 0;
  for (int p = 1; p <= data->GetPopAnzahl(); ++p) total += data->GetAnzDatenChromosome(p) / 2;
  std::fprintf(stderr, "data set: %d individuals, %d populations, %d loci, %s (built in %.3f s)\n", total,
               data->GetPopAnzahl(), data->GetLociAnzahl(),
               withHaploid ? "haploid-marked individuals in every fifth population" : "all diploid", buildTime);

  auto obj = std::make_unique<AnalyseDataObj>();
  obj->ColumnFormat = 2;
  obj->LociCount = kLoci;
  obj->PopulationCount = kPops;
  obj->DataSet = std::move(data);
  obj->ResultFolderPath = folder;
  obj->RunLog = FileHandle::Open("QVL.log", "wb");

  const char* names[] = {"CountAllels", "Uebersicht", "GenErrorReport", "TABAusgabe", "GruppenAusgabe"};
  std::vector<double> best(5, 1e9);
  double bestTotal = 1e9;
  {
    // The progress marks go to the console; keep them out of the timing output.
    qvlbench::QuietStdout quiet;
    for (int r = 0; r < repetitions; ++r) {
      double step[5];
      auto t = std::chrono::steady_clock::now();
      obj->CountAllels();
      step[0] = Seconds(t);
      t = std::chrono::steady_clock::now();
      obj->Uebersicht();
      step[1] = Seconds(t);
      t = std::chrono::steady_clock::now();
      obj->GenErrorReport();
      step[2] = Seconds(t);
      t = std::chrono::steady_clock::now();
      obj->TABAusgabe();
      step[3] = Seconds(t);
      t = std::chrono::steady_clock::now();
      obj->GruppenAusgabe();
      step[4] = Seconds(t);
      double sum = 0;
      for (int i = 0; i < 5; ++i) {
        sum += step[i];
        if (step[i] < best[i]) best[i] = step[i];
      }
      if (sum < bestTotal) bestTotal = sum;
    }
  }

  for (int i = 0; i < 5; ++i) std::fprintf(stderr, "%-15s %8.3f s\n", names[i], best[i]);
  std::fprintf(stderr, "%-15s %8.3f s (fastest of %d runs)\n", "total", bestTotal, repetitions);

  obj.reset();
  if (chdir(start.c_str()) != 0) return 1;
  std::filesystem::remove_all(folder);
  return 0;
}
