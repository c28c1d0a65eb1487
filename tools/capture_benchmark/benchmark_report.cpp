#include "benchmark_report.hpp"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "fixed_decimals.hpp"

namespace quillmere::benchmark {
namespace {

// The measures of a row, in the order both formats print them.
struct Measure {
    const char* key;    // CSV column prefix
    const char* title;  // table heading
    Spread ReportRow::*spread;
};
constexpr std::array<Measure, 3> SHARES{{
    {"frame", "frame time (ms)", &ReportRow::frame},
    {"cpu", "CPU: update+copy+record (ms)", &ReportRow::cpu},
    {"gpu", "GPU: render pass (ms)", &ReportRow::gpu},
}};
constexpr std::array<Measure, 3> CPU_STEPS{{
    {"update", "scene update (ms)", &ReportRow::update},
    {"copy", "copy into buffers (ms)", &ReportRow::copy},
    {"record", "recording+submit (ms)", &ReportRow::record},
}};

Spread spread_or_zero(const std::vector<double>& values) {
    return spread_of(values).value_or(Spread{});
}

ReportRow summarize(std::string label, std::span<const FrameSample* const> samples,
                    double capture_fps) {
    ReportRow row;
    row.label = std::move(label);
    row.frames = samples.size();
    if (samples.empty()) {
        return row;
    }
    std::vector<double> frame, cpu, update, copy, record, gpu;
    double total_ms = 0.0;
    for (const FrameSample* sample : samples) {
        frame.push_back(sample->frame_ms);
        cpu.push_back(sample->cpu_ms());
        update.push_back(sample->update_ms);
        copy.push_back(sample->copy_ms);
        record.push_back(sample->record_ms);
        gpu.push_back(sample->gpu_ms);
        total_ms += sample->frame_ms;
    }
    row.first_seconds = static_cast<double>(samples.front()->frame) / capture_fps;
    row.last_seconds = static_cast<double>(samples.back()->frame) / capture_fps;
    row.fps = frames_per_second(samples.size(), total_ms / 1000.0);
    row.frame = spread_or_zero(frame);
    row.cpu = spread_or_zero(cpu);
    row.update = spread_or_zero(update);
    row.copy = spread_or_zero(copy);
    row.record = spread_or_zero(record);
    row.gpu = spread_or_zero(gpu);
    return row;
}

// The label padded or cut to the table's first column.
std::string label_cell(const std::string& label, std::size_t width) {
    std::string cell = label.substr(0, width);
    cell.resize(width, ' ');
    return cell;
}

constexpr std::size_t LABEL_WIDTH = 18;
constexpr std::size_t SPREAD_WIDTH = 4 * 9;

std::string spread_cells(const Spread& spread) {
    std::string cells;
    for (const double value : {spread.min, spread.median, spread.p99, spread.max}) {
        cells += " " + fixed(value, 2, 8);
    }
    return cells;
}

// A heading centred over the four cells of a spread, after the separating space.
std::string spread_title(const char* title) {
    std::string text = title;
    if (text.size() >= SPREAD_WIDTH - 1) {
        return " " + text.substr(0, SPREAD_WIDTH - 1);
    }
    const std::size_t left = (SPREAD_WIDTH - 1 - text.size()) / 2;
    std::string cell(1 + left, ' ');
    cell += text;
    cell.resize(SPREAD_WIDTH, ' ');
    return cell;
}

const char* const SPREAD_HEADINGS = "      min   median      p99      max";

template <std::size_t N>
std::string table(const BenchmarkReport& report, const std::array<Measure, N>& measures,
                  bool with_timing_columns) {
    const std::string lead_blank =
        std::string(LABEL_WIDTH, ' ') + (with_timing_columns ? std::string(23, ' ') : "");
    std::string out = lead_blank;
    for (const Measure& measure : measures) {
        out += spread_title(measure.title);
    }
    out += "\n" + label_cell("section", LABEL_WIDTH);
    if (with_timing_columns) {
        out += " first s frames     fps";
    }
    for (std::size_t i = 0; i < N; ++i) {
        out += SPREAD_HEADINGS;
    }
    out += "\n";
    const auto line = [&](const ReportRow& row) {
        out += label_cell(row.label, LABEL_WIDTH);
        if (with_timing_columns) {
            out += " " + fixed(row.first_seconds, 3, 7);
            const std::string frames = std::to_string(row.frames);
            out += std::string(frames.size() < 7 ? 7 - frames.size() : 0, ' ') + frames;
            out += " " + fixed(row.fps, 2, 7);
        }
        for (const Measure& measure : measures) {
            out += spread_cells(row.*measure.spread);
        }
        out += "\n";
    };
    for (const ReportRow& row : report.sections) {
        line(row);
    }
    line(report.total);
    return out;
}

std::string csv_text(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

}  // namespace

BenchmarkReport build_report(std::span<const FrameSample> samples, double capture_fps,
                             std::span<const PieceSection> sections) {
    std::vector<std::vector<const FrameSample*>> by_section(sections.size());
    std::vector<const FrameSample*> all;
    all.reserve(samples.size());
    for (const FrameSample& sample : samples) {
        all.push_back(&sample);
        if (!sections.empty()) {
            by_section[section_of_frame(sample.frame, capture_fps, sections)].push_back(&sample);
        }
    }
    BenchmarkReport report;
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (!by_section[index].empty()) {
            report.sections.push_back(
                summarize(sections[index].name, by_section[index], capture_fps));
        }
    }
    report.total = summarize("total", all, capture_fps);
    return report;
}

std::string format_report_table(const BenchmarkReport& report) {
    return table(report, SHARES, true) + "\n" + table(report, CPU_STEPS, false);
}

std::string format_report_csv(const BenchmarkReport& report) {
    std::string out = "section,first_s,last_s,frames,fps";
    for (const auto* measures : {&SHARES, &CPU_STEPS}) {
        for (const Measure& measure : *measures) {
            for (const char* statistic : {"min", "median", "p99", "max"}) {
                out += std::string(",") + measure.key + "_" + statistic + "_ms";
            }
        }
    }
    out += "\n";
    const auto line = [&](const ReportRow& row) {
        out += csv_text(row.label);
        out += "," + fixed(row.first_seconds, 6) + "," + fixed(row.last_seconds, 6);
        out += "," + std::to_string(row.frames) + "," + fixed(row.fps, 3);
        for (const auto* measures : {&SHARES, &CPU_STEPS}) {
            for (const Measure& measure : *measures) {
                const Spread& spread = row.*measure.spread;
                for (const double value : {spread.min, spread.median, spread.p99, spread.max}) {
                    out += "," + fixed(value, 4);
                }
            }
        }
        out += "\n";
    };
    for (const ReportRow& row : report.sections) {
        line(row);
    }
    line(report.total);
    return out;
}

}  // namespace quillmere::benchmark
