// `vorn-host new NAME [DIR]`: writes a component project that builds against the installed package
// and passes its own tests as it is (the files of host/cli/templates, named after the component).
#ifndef VORN_HOST_CLI_NEW_COMMAND_H
#define VORN_HOST_CLI_NEW_COMMAND_H

#include "cli/exit_codes.h"
#include "cli/project_names.h"

namespace vorn_host {

// `argv[0]` is "new". Writes every file or none: 0 when written, 2 (bad input) when nothing was
// written (a bad name, a file that exists already, a directory that cannot be written).
int new_main(int argc, char **argv);

} // namespace vorn_host

#endif
