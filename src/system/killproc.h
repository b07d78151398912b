// Ending the encoder by its process name.
#pragma once

#include <string>

namespace vorelda {

// Ends the first running process whose image name equals exeName, compared
// without regard to case, among the processes this program started itself.
// Reports nothing, found or not.
void KillProc(const std::string& exeName);

}  // namespace vorelda
