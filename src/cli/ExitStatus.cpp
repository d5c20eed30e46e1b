/*
 * Turns the failure of a workflow into the process's exit status, printing its message on the way
 * if asked.
 */
#include "cli/ExitStatus.h"

#include "cli/CliConnection.h"

ExitStatus exitStatusOf(const Failure &failure)
{
    switch (failure.kind) {
    case Failure::Kind::None:
        return ExitStatus::Done;
    case Failure::Kind::DatabaseFailed:
        return ExitStatus::DatabaseFailed;
    case Failure::Kind::Refused:
        return ExitStatus::WrongInput;
    case Failure::Kind::NotWritten:
        return ExitStatus::NotWritten;
    }
    // Reached only if kind holds a value outside the enumerators.
    return ExitStatus::DatabaseFailed;
}

ExitStatus reportFailure(const Failure &failure)
{
    if (failure.failed())
        printCliError(failure.message);
    return exitStatusOf(failure);
}
