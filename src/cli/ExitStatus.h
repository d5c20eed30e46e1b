#pragma once

#include "services/Failure.h"

// The exit status of every tuvary-cli command.
enum class ExitStatus {
    Done = 0,
    // The database failed, or no configuration file names it.
    DatabaseFailed = 1,
    // A wrong option, or a request the command refuses: a database init will
    // not touch, a producer that cannot be found or printed, a file that
    // cannot be taken, a target that exists, a file of the database's own.
    WrongInput = 2,
    // An output could not be written.
    NotWritten = 3,
};

// The status that answers a workflow's failure (Done for none).
ExitStatus exitStatusOf(const Failure &failure);

// Prints the failure's message, when there is one, and returns its status.
ExitStatus reportFailure(const Failure &failure);
