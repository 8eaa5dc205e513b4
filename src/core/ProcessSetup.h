#pragma once

// What the process sets for itself before anything else runs (the application
// object, threads): the program, its tests and its benchmarks call it first.
namespace ProcessSetup {
void apply();
}
