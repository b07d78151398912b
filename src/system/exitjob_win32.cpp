// A job object made once and held for the program's whole life. The system
// closes the last handle to it when the program ends, however it ends, and
// the job's limit then ends every process still in it.
#include "system/exitjob_win32.h"

namespace vorelda {
namespace {

HANDLE MakeExitJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;

  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
  ZeroMemory(&limits, sizeof(limits));
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

}  // namespace

bool EndWithThisProgram(HANDLE process) {
  // Never closed by the program itself: closing it would end the children.
  static const HANDLE job = MakeExitJob();
  if (!job) return false;
  // Fails where this program already runs in a job that allows no nested job
  // (Windows 7): the encoder then runs as it always did.
  return AssignProcessToJobObject(job, process) != FALSE;
}

}  // namespace vorelda
