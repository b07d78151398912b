/*
 * Derives the output path from the input: a default beside it, kept in step with the input until
 * the user picks another.
 */
#include "window/output.h"

namespace vorelda {

std::string DefaultOutput(const std::string& input) { return input + ".mp3"; }

std::string FollowingOutput(const std::string& before, const std::string& after,
                            const std::string& output) {
  if (!output.empty() && output != DefaultOutput(before)) return output;
  return after.empty() ? std::string() : DefaultOutput(after);
}

}  // namespace vorelda
