#pragma once
// Near names for an unknown name, so that an error can say what was probably meant.

#include <string>
#include <vector>

namespace scansim {

// Up to `count` names of `candidates` that are close to `wanted` (typing mistakes), the closest first.
std::vector<std::string> nearNames(const std::string& wanted, const std::vector<std::string>& candidates,
                                   std::size_t count = 3);

// " Did you mean: zeb, zeb_vask?", to append to an error; empty when nothing is near.
std::string suggestNames(const std::vector<std::string>& near);

} // namespace scansim
