// Requests per second on one policy shared by 1, 2, 4, ... threads, in three
// forms: queries alone; queries while one more thread copies and drops
// intrusive pointers to the policy; every request taking a reference of its
// own. A fourth, the control, gives every thread a policy of its own. Prints
// one CSV line per measurement on stdout and a readable line per measurement
// on stderr; scripts/scaling-report.py turns the CSV into the table of
// medians and ratios to linear scaling.
//
//   zeltra_policy_scaling_bench --threads 1,4,8 --seconds 0.5 --repetitions 5
//   zeltra_policy_scaling_bench --check-forms --threads 4   each form's calls, counted
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "RequestFormCheck.h"
#include "SharedPolicyLoad.h"

namespace Zeltra {
namespace Bench {
namespace {

// 1, 2, 4, ... below `hardwareThreads`, then one less than it and itself:
// the last two are a full machine with and without a core left for another
// thread.
std::vector<int> DefaultThreadCounts(int hardwareThreads) {
  std::vector<int> counts;
  for (int count = 1; count < hardwareThreads - 1; count *= 2) {
    counts.push_back(count);
  }
  for (const int count : {hardwareThreads - 1, hardwareThreads}) {
    if (count >= 1 && (counts.empty() || count > counts.back())) {
      counts.push_back(count);
    }
  }
  return counts;
}

std::vector<std::string> FormNames() {
  std::vector<std::string> names;
  for (const RequestForm form : kRequestForms) {
    names.push_back(FormName(form));
  }
  return names;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items) {
    joined += (joined.empty() ? "" : ",") + item;
  }
  return joined;
}

}  // namespace
}  // namespace Bench
}  // namespace Zeltra

int main(int argc, char** argv) {
  using Zeltra::Bench::FormName;
  using Zeltra::Bench::RequestForm;

  const int hardwareThreads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  std::vector<int> threadCounts = Zeltra::Bench::DefaultThreadCounts(hardwareThreads);
  std::vector<std::string> formNames = Zeltra::Bench::FormNames();
  double seconds = 0.3;
  int repetitions = 3;

  CLI::App app{"Requests per second on one policy shared by several threads."};
  app.add_option("--threads", threadCounts, "numbers of query threads, comma-separated")
      ->delimiter(',')
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--forms", formNames, "request forms to measure, comma-separated")
      ->delimiter(',')
      ->check(CLI::IsMember(Zeltra::Bench::FormNames()))
      ->capture_default_str();
  app.add_option("--seconds", seconds, "length of one measurement")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--repetitions", repetitions, "measurements of each form and thread count")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  bool listThreads = false;
  app.add_flag("--list-threads", listThreads,
               "print the thread counts, comma-separated, and measure nothing");
  bool listForms = false;
  app.add_flag("--list-forms", listForms,
               "print the request forms, comma-separated, and measure nothing");
  bool checkForms = false;
  app.add_flag("--check-forms", checkForms,
               "check by counting calls that each form does what its name says, on the first "
               "of --threads query threads, and measure nothing");
  CLI11_PARSE(app, argc, argv);

  if (checkForms) {
    const int discrepancies = Zeltra::Bench::CheckRequestForms(threadCounts.front(), std::cout);
    if (discrepancies != 0) {
      std::cerr << "zeltra_policy_scaling_bench: " << discrepancies
                << " discrepancies between the forms and their names\n";
      return 1;
    }
    return 0;
  }

  if (listThreads || listForms) {
    std::vector<std::string> threadNames;
    for (const int threads : threadCounts) {
      threadNames.push_back(std::to_string(threads));
    }
    std::cout << Zeltra::Bench::Joined(listThreads ? threadNames : formNames) << "\n";
    return 0;
  }

  const Zeltra::Bench::SharedPolicyLoad load;
  const std::size_t objectSize = sizeof(Zeltra::Proc::PolicyDefault);
  const std::size_t objectAlignment = alignof(Zeltra::Proc::PolicyDefault);
  std::cerr << "policy object: " << objectSize << " bytes, aligned to " << objectAlignment << "; "
            << hardwareThreads << " hardware threads; " << seconds << " s per measurement\n";
  std::cout << "form,threads,repetition,requests_per_second,churns_per_second,object_size,"
               "object_alignment,hardware_threads\n";

  int failures = 0;
  // Repetitions outermost, so that a busy spell of the machine touches every
  // form and thread count alike rather than all the samples of one.
  for (int repetition = 1; repetition <= repetitions; ++repetition) {
    for (const int threads : threadCounts) {
      for (const std::string& name : formNames) {
        const RequestForm form = *Zeltra::Bench::FormNamed(name);
        const Zeltra::Bench::LoadResult result = load.Measure(form, threads, seconds);
        std::printf("%s,%d,%d,%.0f,%.0f,%zu,%zu,%d\n", name.c_str(), threads, repetition,
                    result.requestsPerSecond, result.churnsPerSecond, objectSize, objectAlignment,
                    hardwareThreads);
        std::fflush(stdout);
        std::fprintf(stderr, "%-22s %3d threads  run %d  %8.2f M requests/s", name.c_str(), threads,
                     repetition, result.requestsPerSecond / 1e6);
        if (form == RequestForm::kQueriesWithChurn) {
          std::fprintf(stderr, "  (%.1f M reference pairs/s)", result.churnsPerSecond / 1e6);
        }
        std::fprintf(stderr, "\n");
        if (result.wrongResults != 0) {
          std::fprintf(stderr,
                       "zeltra_policy_scaling_bench: %llu requests of %s on %d threads "
                       "gave another trial order than the policy's\n",
                       static_cast<unsigned long long>(result.wrongResults), name.c_str(), threads);
          ++failures;
        }
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
