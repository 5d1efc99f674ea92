// Opening the presenters' modules (see presenter_module.h) in the binary.
#pragma once

#include <string>

#include "host/presenter_module.h"

namespace taviren::host {

// Opens the module of this file name from the binary's own folder, else from
// its installed folder relative to the binary (TAVIREN_MODULE_DIR, e.g.
// ../lib/taviren); nothing from outside input chooses the path. Returns its
// table, or nullptr with error saying why (no such file, a library it needs
// is missing, a module of another build). Safe from any thread; a module
// stays loaded.
const PresenterModule* open_presenter_module(const char* file, std::string& error);

}  // namespace taviren::host
