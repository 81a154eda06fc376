// The file of one shard of a capacity experiment, and the merge of all of them into the
// experiment's result.
//
// A shard's file records the options that decide the results (CapacityOptions::
// RecordArguments), which shard of how many it is, and the raw counts of every N, setting and
// P. The counts of all shards added up are those of the unsplit run, so the merged CSV and plot
// are that run's, byte for byte.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "lab/capacity.h"
#include "lab/capacity_options.h"

namespace mnemora::lab {

/// "capacity-shard-K-of-M.csv", the name of shard options.Part's file.
std::string ShardFileName(const Shard& part);

/// Writes the shard's file: "# mnemora-lab capacity shard K of M", "# options" and the
/// recorded arguments separated by tabs, a header line, then one row per N, setting and P
/// (in the CSV's order): N, P, the setting's index, the 14 counts of its Tally.
void WriteShard(std::ostream& out, const CapacityOptions& options, const CapacityResult& result);

/// What merging shards gave: the options they were made with and their counts added up.
struct Merged {
    CapacityOptions Options;
    CapacityResult Result;
};

/// Reads the shard files `paths` and adds them up. Refuses, with a text naming the files:
/// a file that cannot be read or is no shard's, a shard made with other settings or split
/// another way than the first, a shard given twice, and the shards missing from 1 .. M.
std::variant<Merged, std::string> MergeShards(const std::vector<std::filesystem::path>& paths);

}  // namespace mnemora::lab
