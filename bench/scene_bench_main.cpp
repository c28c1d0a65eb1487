// Runs every scene benchmark, then sets each parallel variant beside the reference that ran on
// the same frame in the same run: the ratios are what the figures mean, since absolute times on
// a shared machine drift from run to run.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                real_ms_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "update_scene_frame/<frame>" is the reference of "parallel_scene_update_frame/<frame>/...".
    void print_ratios() const {
        const std::string parallel = "parallel_scene_update_frame/";
        std::printf("\n%-72s %9s %9s\n", "against the reference on the same frame", "ms",
                    "speed-up");
        for (const auto& [name, ms] : real_ms_) {
            if (name.rfind(parallel, 0) != 0) {
                continue;
            }
            const std::string rest = name.substr(parallel.size());
            const std::string frame = rest.substr(0, rest.find('/'));
            const auto reference = real_ms_.find("update_scene_frame/" + frame);
            if (reference == real_ms_.end() || ms <= 0.0) {
                continue;
            }
            std::printf("%-72s %9.3f %8.1fx\n", name.c_str(), ms, reference->second / ms);
        }
    }

  private:
    std::map<std::string, double> real_ms_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
