// What every stage a test builds reads of a run: the viewer's default
// options, and an observer that prints the messages on standard output
// (where a test may capture them) and writes the files it is given.
#pragma once

#include "common/settings.h"
#include "taviren/viewer.h"

namespace taviren::test {

Settings viewer_defaults();
Observer& stdout_observer();

}  // namespace taviren::test
