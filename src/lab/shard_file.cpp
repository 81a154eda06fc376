#include "lab/shard_file.h"

#include <charconv>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

namespace mnemora::lab {

namespace {

constexpr const char* FirstLine = "# mnemora-lab capacity shard ";
constexpr const char* OptionsLine = "# options";
constexpr const char* Header =
    "neurons,patterns,setting,probes,recalled,overlap_sum,step_sum,fixed_points,two_cycles,"
    "step_limit,two_cycles_on_pattern,step_limit_on_pattern,offered,refused,learnings,"
    "sweep_sum,converged";

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream stream(text);
    while (std::getline(stream, item, separator)) {
        items.push_back(item);
    }
    if (!text.empty() && text.back() == separator) {
        items.push_back("");
    }
    return items;
}

bool Whole(const std::string& text, long& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && at == end && !text.empty();
}

// One shard's file as read.
struct ShardRead {
    std::filesystem::path Path;
    Shard Part;
    std::vector<std::string> Arguments;
    CapacityOptions Options;
    CapacityResult Result;
};

std::variant<ShardRead, std::string> ReadShard(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::ifstream in(path);
    if (!in) {
        return "cannot open " + name;
    }
    ShardRead shard;
    shard.Path = path;
    std::string line;
    long index = 0;
    long count = 0;
    if (!std::getline(in, line) || line.rfind(FirstLine, 0) != 0) {
        return name + " is no shard of mnemora-lab capacity (it does not start with \"" +
               FirstLine + "K of M\")";
    }
    const std::vector<std::string> words = Split(line.substr(std::string(FirstLine).size()), ' ');
    if (words.size() != 3 || words[1] != "of" || !Whole(words[0], index) ||
        !Whole(words[2], count) || index < 1 || index > count) {
        return name + ", line 1: \"" + line + "\" names no shard K of M";
    }
    shard.Part = {static_cast<int>(index), static_cast<int>(count)};
    if (!std::getline(in, line) || line.rfind(OptionsLine, 0) != 0) {
        return name + ", line 2: no \"# options\" line";
    }
    std::vector<std::string> arguments = Split(line, '\t');
    arguments.erase(arguments.begin());
    shard.Arguments = arguments;
    auto parsed = ParseCapacityOptions(arguments);
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        return name + ", line 2: the options cannot be read: " + *problem;
    }
    shard.Options = std::get<CapacityOptions>(parsed);
    if (!std::getline(in, line) || line != Header) {
        return name + ", line 3: not the header of a shard's counts";
    }
    shard.Result = EmptyResult(shard.Options);
    long number = 3;
    const std::size_t settings = shard.Options.Settings().size();
    for (NeuronTallies& tallies : shard.Result.PerNeurons) {
        for (std::size_t s = 0; s < settings; ++s) {
            for (std::size_t p = 0; p < tallies.Patterns.size(); ++p) {
                ++number;
                if (!std::getline(in, line)) {
                    return name + " ends after line " + std::to_string(number - 1) +
                           ", before the counts of N = " + std::to_string(tallies.Neurons) +
                           ", P = " + std::to_string(tallies.Patterns[p]);
                }
                const std::vector<std::string> fields = Split(line, ',');
                std::vector<long> values;
                for (const std::string& field : fields) {
                    long value = 0;
                    if (!Whole(field, value)) {
                        return name + ", line " + std::to_string(number) + ": \"" + field +
                               "\" is not a whole number";
                    }
                    values.push_back(value);
                }
                if (values.size() != 17 || values[0] != tallies.Neurons ||
                    values[1] != tallies.Patterns[p] || values[2] != static_cast<long>(s)) {
                    return name + ", line " + std::to_string(number) +
                           ": not the counts of N = " + std::to_string(tallies.Neurons) +
                           ", P = " + std::to_string(tallies.Patterns[p]) + ", setting " +
                           std::to_string(s);
                }
                TallyOf(std::vector<long>(values.begin() + 3, values.end()), tallies.Tallies[p][s]);
            }
        }
    }
    if (std::getline(in, line)) {
        return name + ", line " + std::to_string(number + 1) + ": more than the counts";
    }
    return shard;
}

std::string Listed(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        text +=
            (k == 0 ? "" : (k + 1 == numbers.size() ? " and " : ", ")) + std::to_string(numbers[k]);
    }
    return text;
}

}  // namespace

std::string ShardFileName(const Shard& part) {
    return "capacity-shard-" + std::to_string(part.Index) + "-of-" + std::to_string(part.Count) +
           ".csv";
}

void WriteShard(std::ostream& out, const CapacityOptions& options, const CapacityResult& result) {
    out << FirstLine << options.Part.Index << " of " << options.Part.Count << '\n' << OptionsLine;
    for (const std::string& argument : options.RecordArguments()) {
        out << '\t' << argument;
    }
    out << '\n' << Header << '\n';
    const std::size_t settings = options.Settings().size();
    for (const NeuronTallies& tallies : result.PerNeurons) {
        for (std::size_t s = 0; s < settings; ++s) {
            for (std::size_t p = 0; p < tallies.Patterns.size(); ++p) {
                out << tallies.Neurons << ',' << tallies.Patterns[p] << ',' << s;
                for (const long count : CountsOf(tallies.Tallies[p][s])) {
                    out << ',' << count;
                }
                out << '\n';
            }
        }
    }
}

std::variant<Merged, std::string> MergeShards(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) {
        return std::string("needs the shards' files to merge");
    }
    std::vector<ShardRead> shards;
    std::map<int, std::filesystem::path> seen;
    for (const std::filesystem::path& path : paths) {
        auto read = ReadShard(path);
        if (auto* problem = std::get_if<std::string>(&read)) {
            return std::move(*problem);
        }
        ShardRead& shard = std::get<ShardRead>(read);
        const ShardRead* first = shards.empty() ? &shard : &shards.front();
        if (shard.Arguments != first->Arguments) {
            return shard.Path.string() + " was made with other settings than " +
                   first->Path.string();
        }
        if (shard.Part.Count != first->Part.Count) {
            return shard.Path.string() + " is a shard of " + std::to_string(shard.Part.Count) +
                   ", " + first->Path.string() + " one of " + std::to_string(first->Part.Count);
        }
        if (const auto twice = seen.find(shard.Part.Index); twice != seen.end()) {
            return "shard " + std::to_string(shard.Part.Index) + " of " +
                   std::to_string(shard.Part.Count) + " is given twice: " + twice->second.string() +
                   " and " + shard.Path.string();
        }
        seen[shard.Part.Index] = shard.Path;
        shards.push_back(std::move(shard));
    }
    const int count = shards.front().Part.Count;
    std::vector<int> missing;
    for (int k = 1; k <= count; ++k) {
        if (seen.count(k) == 0) {
            missing.push_back(k);
        }
    }
    if (!missing.empty()) {
        return (missing.size() == 1 ? "shard " : "shards ") + Listed(missing) + " of " +
               std::to_string(count) + (missing.size() == 1 ? " is" : " are") + " missing";
    }
    Merged merged{shards.front().Options, EmptyResult(shards.front().Options)};
    for (const ShardRead& shard : shards) {
        for (std::size_t ni = 0; ni < merged.Result.PerNeurons.size(); ++ni) {
            auto& rows = merged.Result.PerNeurons[ni].Tallies;
            for (std::size_t p = 0; p < rows.size(); ++p) {
                for (std::size_t s = 0; s < rows[p].size(); ++s) {
                    rows[p][s] += shard.Result.PerNeurons[ni].Tallies[p][s];
                }
            }
        }
    }
    return merged;
}

}  // namespace mnemora::lab
