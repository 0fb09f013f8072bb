// The downgrade of each kind of data file, for downgradeFile (see downgraded_file.h for what each
// argument means).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "downgrade/downgraded_file.h"
#include "platform/data_file.h"

namespace zumgrade {

DowngradeOutcome downgradeConfigFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                     const LossSink& lost, const std::function<void()>& afterBlock);

DowngradeOutcome downgradeAreaFile(const InputFile& current, const InputFile* kept, std::FILE* out,
                                   const LossSink& lost, const std::function<void()>& afterBlock);

DowngradeOutcome downgradeNodeFile(const InputFile& current, const InputFile* kept, std::uint8_t flavour,
                                   std::FILE* out, const LossSink& lost, const std::function<void()>& afterBlock);

}  // namespace zumgrade
