// The output path the window derives from the input path.
#pragma once

#include <string>

namespace vorelda {

// The output beside the input, as Browse sets it: the input's own name with
// ".mp3" appended.
std::string DefaultOutput(const std::string& input);

// The output once the input changes from `before` to `after`: the new
// input's default when the output is empty or still the old input's
// default, otherwise the output the user chose. An emptied input empties
// such an output too.
std::string FollowingOutput(const std::string& before, const std::string& after,
                            const std::string& output);

}  // namespace vorelda
