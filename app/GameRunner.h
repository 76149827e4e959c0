#pragma once
#include "app/AppOptions.h"

// Runs the game as the options say; returns the process exit status.
int RunGame(const AppOptions& options);
