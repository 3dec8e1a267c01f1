// The files of the component project `vorn-host new` writes, embedded at build time from
// host/cli/templates (embed_templates.cmake generates their definition). In each, the path and the
// text name the component NewComponent, its files new_component and its header guard NEW_COMPONENT.
#ifndef VORN_HOST_CLI_PROJECT_TEMPLATES_H
#define VORN_HOST_CLI_PROJECT_TEMPLATES_H

#include <cstddef>

namespace vorn_host {

struct project_template_file {
  const char *path; // relative to the project's directory, '/' between folders
  const char *text; // the bytes, `size` of them
  std::size_t size;
};

extern const project_template_file project_template_files[];
extern const unsigned project_template_file_count;

} // namespace vorn_host

#endif
